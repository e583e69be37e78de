/*
 * Holds the lock picture for the baseline windows. The constructor decodes resource 1 of the
 * executable into an in-memory WIC bitmap once. Each Paint, between BeginPaint and EndPaint,
 * rescales that bitmap to the client size into a top-down 32-bit DIB section, but only when the
 * size differs from the last one, and then BitBlts the DIB to the window. MaximizeOverMonitor
 * answers WM_GETMINMAXINFO with the size of the window's nearest monitor. The factory pointer is
 * kept and used again for every rescale, so it has to outlive the Picture.
 */
#include "bench/baseline_picture.h"

namespace tavirel::bench {
namespace {

// The whole picture, decoded to 32-bit BGR pixels; null when it cannot be.
IWICBitmapSource* DecodePicture(IWICImagingFactory* factory) {
  HRSRC found = ::FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(10));
  if (!found) return nullptr;
  void* bytes = ::LockResource(::LoadResource(nullptr, found));
  const DWORD size = ::SizeofResource(nullptr, found);
  IWICStream* stream = nullptr;
  IWICBitmapDecoder* decoder = nullptr;
  IWICBitmapFrameDecode* frame = nullptr;
  IWICFormatConverter* converter = nullptr;
  IWICBitmap* bitmap = nullptr;
  // The chain stops at the first failed call. Whatever was created up to that point is released
  // below, so on any failure the result stays null.
  if (SUCCEEDED(factory->CreateStream(&stream)) &&
      SUCCEEDED(stream->InitializeFromMemory(static_cast<BYTE*>(bytes), size)) &&
      SUCCEEDED(factory->CreateDecoderFromStream(stream, nullptr, WICDecodeMetadataCacheOnDemand,
                                                 &decoder)) &&
      SUCCEEDED(decoder->GetFrame(0, &frame)) &&
      SUCCEEDED(factory->CreateFormatConverter(&converter)) &&
      SUCCEEDED(converter->Initialize(frame, GUID_WICPixelFormat32bppBGR, WICBitmapDitherTypeNone,
                                      nullptr, 0, WICBitmapPaletteTypeCustom))) {
    // WICBitmapCacheOnLoad decodes every pixel now, so the converter, frame, decoder and stream
    // can all be released right after, and later rescales never go back to the JPEG.
    factory->CreateBitmapFromSource(converter, WICBitmapCacheOnLoad, &bitmap);
  }
  if (converter) converter->Release();
  if (frame) frame->Release();
  if (decoder) decoder->Release();
  if (stream) stream->Release();
  return bitmap;
}

// The picture scaled to `width` x `height` into a DIB section that a paint
// copies; null when it cannot be.
HBITMAP ScalePicture(IWICImagingFactory* factory, IWICBitmapSource* decoded, int width,
                     int height) {
  HBITMAP scaled = nullptr;
  IWICBitmapScaler* scaler = nullptr;
  if (decoded && width > 0 && height > 0 && SUCCEEDED(factory->CreateBitmapScaler(&scaler)) &&
      SUCCEEDED(scaler->Initialize(decoded, width, height, WICBitmapInterpolationModeFant))) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height makes the DIB top-down, matching the row order CopyPixels writes. With 32
    // bits a pixel the stride is width * 4: a 1920 x 1200 client gives 7680 bytes a row and
    // 9216000 in all.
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
  return scaled;
}

}  // namespace

Picture::Picture(IWICImagingFactory* factory)
    : factory_(factory), decoded_(DecodePicture(factory)) {}

Picture::~Picture() {
  if (scaled_) ::DeleteObject(scaled_);
  if (decoded_) decoded_->Release();
}

void Picture::Paint(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = ::BeginPaint(window, &paint);
  RECT client;
  ::GetClientRect(window, &client);
  // The first paint always rescales, because the stored size starts at 0 x 0. The new size is
  // recorded even when scaling failed, so a failed size is not tried again until the client size
  // changes.
  if (client.right != scaledWidth_ || client.bottom != scaledHeight_) {
    if (scaled_) ::DeleteObject(scaled_);
    scaled_ = ScalePicture(factory_, decoded_, client.right, client.bottom);
    scaledWidth_ = client.right;
    scaledHeight_ = client.bottom;
  }
  HDC memory = ::CreateCompatibleDC(dc);
  HGDIOBJ old = ::SelectObject(memory, scaled_);
  ::BitBlt(dc, 0, 0, scaledWidth_, scaledHeight_, memory, 0, 0, SRCCOPY);
  ::SelectObject(memory, old);
  ::DeleteDC(memory);
  ::EndPaint(window, &paint);
}

void MaximizeOverMonitor(HWND window, MINMAXINFO& info) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  ::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT& r = monitor.rcMonitor;
  // For a 1920 x 1200 monitor the maximized window is 1920 x 1200. The largest tracking size is
  // raised to the same value, so the maximized size is not clamped below the monitor's.
  info.ptMaxPosition = {0, 0};
  info.ptMaxSize = {r.right - r.left, r.bottom - r.top};
  info.ptMaxTrackSize = info.ptMaxSize;
}

}  // namespace tavirel::bench
