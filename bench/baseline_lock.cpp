// Baseline (a) of the benchmarks: the least program that covers the screen the
// way Tavirel's lock window does. One maximized, topmost, borderless window
// covering the whole monitor, with the same 1920x1200 JPEG decoded once with
// WIC, scaled once to the window's size and copied on each paint; nothing more.
// The benchmark driver ends it.
#include <windows.h>
// After <windows.h>, which it needs.
#include <wincodec.h>

#include "bench/baseline_picture.h"

namespace {

IWICImagingFactory* factory = nullptr;
IWICBitmapSource* decoded = nullptr;  // the whole picture, decoded at start
HBITMAP scaled = nullptr;             // the picture at the window's size
int scaledWidth = 0;
int scaledHeight = 0;

void Scale(int width, int height) {
  if (scaled) ::DeleteObject(scaled);
  scaled = tavirel::bench::ScalePicture(factory, decoded, width, height);
  scaledWidth = width;
  scaledHeight = height;
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_GETMINMAXINFO:
      tavirel::bench::MaximizeOverMonitor(window, *reinterpret_cast<MINMAXINFO*>(lParam));
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = ::BeginPaint(window, &paint);
      RECT client;
      ::GetClientRect(window, &client);
      if (client.right != scaledWidth || client.bottom != scaledHeight) {
        Scale(client.right, client.bottom);
      }
      HDC memory = ::CreateCompatibleDC(dc);
      HGDIOBJ old = ::SelectObject(memory, scaled);
      ::BitBlt(dc, 0, 0, scaledWidth, scaledHeight, memory, 0, 0, SRCCOPY);
      ::SelectObject(memory, old);
      ::DeleteDC(memory);
      ::EndPaint(window, &paint);
      return 0;
    }
    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
    default:
      return ::DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  ::SetProcessDPIAware();
  ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  ::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                     IID_PPV_ARGS(&factory));
  if (!factory) return 1;
  decoded = tavirel::bench::DecodePicture(factory);

  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = &WindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = L"BaselineLock";
  ::RegisterClassExW(&windowClass);
  HWND window = ::CreateWindowExW(WS_EX_TOPMOST, windowClass.lpszClassName, L"Baseline", WS_POPUP,
                                  0, 0, 640, 480, nullptr, nullptr, instance, nullptr);
  ::ShowWindow(window, SW_SHOWMAXIMIZED);
  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return 0;
}
