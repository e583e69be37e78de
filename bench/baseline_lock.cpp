// Baseline (a) of the benchmarks: the least program that covers the screen the
// way Tavirel's lock window does. One maximized, topmost, borderless window
// covering the whole monitor, with the same 1920x1200 JPEG decoded once with
// WIC, scaled once to the window's size and copied on each paint; nothing more.
// The benchmark driver ends it.
#include <windows.h>
// After <windows.h>, which it needs.
#include <wincodec.h>

namespace {

constexpr int kPictureId = 1;

IWICImagingFactory* factory = nullptr;
IWICBitmapSource* decoded = nullptr;  // the whole picture, decoded at start
HBITMAP scaled = nullptr;             // the picture at the window's size
int scaledWidth = 0;
int scaledHeight = 0;

IWICBitmapSource* Decode() {
  HRSRC found = ::FindResourceW(nullptr, MAKEINTRESOURCEW(kPictureId), MAKEINTRESOURCEW(10));
  if (!found) return nullptr;
  void* bytes = ::LockResource(::LoadResource(nullptr, found));
  const DWORD size = ::SizeofResource(nullptr, found);
  IWICStream* stream = nullptr;
  IWICBitmapDecoder* decoder = nullptr;
  IWICBitmapFrameDecode* frame = nullptr;
  IWICFormatConverter* converter = nullptr;
  IWICBitmap* bitmap = nullptr;
  if (SUCCEEDED(factory->CreateStream(&stream)) &&
      SUCCEEDED(stream->InitializeFromMemory(static_cast<BYTE*>(bytes), size)) &&
      SUCCEEDED(factory->CreateDecoderFromStream(stream, nullptr, WICDecodeMetadataCacheOnDemand,
                                                 &decoder)) &&
      SUCCEEDED(decoder->GetFrame(0, &frame)) &&
      SUCCEEDED(factory->CreateFormatConverter(&converter)) &&
      SUCCEEDED(converter->Initialize(frame, GUID_WICPixelFormat32bppBGR, WICBitmapDitherTypeNone,
                                      nullptr, 0, WICBitmapPaletteTypeCustom))) {
    factory->CreateBitmapFromSource(converter, WICBitmapCacheOnLoad, &bitmap);
  }
  if (converter) converter->Release();
  if (frame) frame->Release();
  if (decoder) decoder->Release();
  if (stream) stream->Release();
  return bitmap;
}

void Scale(int width, int height) {
  if (scaled) ::DeleteObject(scaled);
  scaled = nullptr;
  scaledWidth = width;
  scaledHeight = height;
  IWICBitmapScaler* scaler = nullptr;
  if (decoded && width > 0 && height > 0 && SUCCEEDED(factory->CreateBitmapScaler(&scaler)) &&
      SUCCEEDED(scaler->Initialize(decoded, width, height, WICBitmapInterpolationModeFant))) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    scaled = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (scaled) {
      scaler->CopyPixels(nullptr, width * 4, width * 4 * height, static_cast<BYTE*>(bits));
      ::GdiFlush();
    }
  }
  if (scaler) scaler->Release();
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_GETMINMAXINFO: {
      // Maximized, a borderless window covers the whole monitor, taskbar included.
      MONITORINFO monitor{};
      monitor.cbSize = sizeof monitor;
      ::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      const RECT& r = monitor.rcMonitor;
      info->ptMaxPosition = {0, 0};
      info->ptMaxSize = {r.right - r.left, r.bottom - r.top};
      info->ptMaxTrackSize = info->ptMaxSize;
      return 0;
    }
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
  decoded = Decode();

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
