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

tavirel::bench::Picture* picture = nullptr;

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_GETMINMAXINFO:
      tavirel::bench::MaximizeOverMonitor(window, *reinterpret_cast<MINMAXINFO*>(lParam));
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      picture->Paint(window);
      return 0;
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
  IWICImagingFactory* factory = nullptr;
  ::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                     IID_PPV_ARGS(&factory));
  if (!factory) return 1;
  tavirel::bench::Picture lockPicture(factory);
  picture = &lockPicture;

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
