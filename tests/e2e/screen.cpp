#include "tests/e2e/screen.h"

#include <wincodec.h>
#include <wrl/client.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "tests/e2e/handles.h"

namespace tavirel::e2e {

ScreenImage ScreenImage::Capture(const RECT& area) {
  ScreenImage image;
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  if (width <= 0 || height <= 0) return image;

  const UniqueScreenDc screen(::GetDC(nullptr));
  if (!screen) return image;
  const UniqueMemoryDc memory(::CreateCompatibleDC(screen.get()));
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const UniqueBitmap bitmap(
      ::CreateDIBSection(screen.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (memory && bitmap && bits) {
    const HGDIOBJ previous = ::SelectObject(memory.get(), bitmap.get());
    if (::BitBlt(memory.get(), 0, 0, width, height, screen.get(), area.left, area.top,
                 SRCCOPY | CAPTUREBLT)) {
      ::GdiFlush();
      image.width_ = width;
      image.height_ = height;
      const auto* first = static_cast<const std::uint8_t*>(bits);
      image.pixels_.assign(first, first + image.Stride() * static_cast<std::size_t>(height));
    }
    ::SelectObject(memory.get(), previous);
  }
  return image;
}

ScreenImage ScreenImage::CaptureScreen() {
  const int left = ::GetSystemMetrics(SM_XVIRTUALSCREEN);
  const int top = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
  const RECT all{left, top, left + ::GetSystemMetrics(SM_CXVIRTUALSCREEN),
                 top + ::GetSystemMetrics(SM_CYVIRTUALSCREEN)};
  return Capture(all);
}

ScreenImage ScreenImage::FromProgramResource(const std::wstring& program, int id) {
  ScreenImage image;
  const UniqueModule module(::LoadLibraryExW(
      program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
  if (!module) return image;
  HRSRC found =
      ::FindResourceW(module.get(), MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10) /*RCDATA*/);
  HGLOBAL loaded = found ? ::LoadResource(module.get(), found) : nullptr;
  void* bytes = loaded ? ::LockResource(loaded) : nullptr;
  const DWORD size = found ? ::SizeofResource(module.get(), found) : 0;

  const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  {
    Microsoft::WRL::ComPtr<IWICImagingFactory> factory;
    Microsoft::WRL::ComPtr<IWICStream> stream;
    Microsoft::WRL::ComPtr<IWICBitmapDecoder> decoder;
    Microsoft::WRL::ComPtr<IWICBitmapFrameDecode> frame;
    Microsoft::WRL::ComPtr<IWICFormatConverter> converter;
    UINT width = 0;
    UINT height = 0;
    if (bytes && size > 0 &&
        SUCCEEDED(::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_PPV_ARGS(&factory))) &&
        SUCCEEDED(factory->CreateStream(&stream)) &&
        SUCCEEDED(stream->InitializeFromMemory(static_cast<BYTE*>(bytes), size)) &&
        SUCCEEDED(factory->CreateDecoderFromStream(stream.Get(), nullptr,
                                                   WICDecodeMetadataCacheOnDemand, &decoder)) &&
        SUCCEEDED(decoder->GetFrame(0, &frame)) && SUCCEEDED(frame->GetSize(&width, &height)) &&
        SUCCEEDED(factory->CreateFormatConverter(&converter)) &&
        SUCCEEDED(converter->Initialize(frame.Get(), GUID_WICPixelFormat24bppBGR,
                                        WICBitmapDitherTypeNone, nullptr, 0,
                                        WICBitmapPaletteTypeCustom))) {
      image.width_ = static_cast<int>(width);
      image.height_ = static_cast<int>(height);
      image.pixels_.resize(image.Stride() * height);
      if (FAILED(converter->CopyPixels(nullptr, static_cast<UINT>(image.Stride()),
                                       static_cast<UINT>(image.pixels_.size()),
                                       image.pixels_.data()))) {
        image = ScreenImage();
      }
    }
  }
  if (SUCCEEDED(com)) ::CoUninitialize();
  return image;
}

COLORREF ScreenImage::MeanColour(const RECT& area) const {
  if (area.left < 0 || area.top < 0 || area.right > width_ || area.bottom > height_ ||
      area.left >= area.right || area.top >= area.bottom) {
    return CLR_INVALID;
  }
  std::uint64_t sums[3] = {};
  for (int y = area.top; y < area.bottom; ++y) {
    const std::uint8_t* pixel = pixels_.data() + Stride() * static_cast<std::size_t>(y) +
                                static_cast<std::size_t>(area.left) * 3;
    for (int x = area.left; x < area.right; ++x, pixel += 3) {
      for (int channel = 0; channel < 3; ++channel) sums[channel] += pixel[channel];
    }
  }
  const std::uint64_t count = static_cast<std::uint64_t>(area.right - area.left) *
                              static_cast<std::uint64_t>(area.bottom - area.top);
  const auto mean = [&](int channel) { return static_cast<BYTE>(sums[channel] / count); };
  return RGB(mean(2), mean(1), mean(0));
}

COLORREF ScreenImage::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return CLR_INVALID;
  const std::uint8_t* pixel =
      pixels_.data() + Stride() * static_cast<std::size_t>(y) + static_cast<std::size_t>(x) * 3;
  return RGB(pixel[2], pixel[1], pixel[0]);
}

bool ScreenImage::SaveBmp(const std::wstring& path) const {
  if (Empty()) return false;
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = width_;
  header.biHeight = height_;  // bottom-up, as every viewer reads it
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  header.biSizeImage = static_cast<DWORD>(pixels_.size());
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;  // "BM"
  file.bfOffBits = sizeof file + sizeof header;
  file.bfSize = file.bfOffBits + header.biSizeImage;

  UniqueFile out(ValidOrNull(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                           FILE_ATTRIBUTE_NORMAL, nullptr)));
  if (!out) return false;
  DWORD written = 0;
  bool ok = ::WriteFile(out.get(), &file, sizeof file, &written, nullptr) &&
            ::WriteFile(out.get(), &header, sizeof header, &written, nullptr);
  for (int row = height_ - 1; ok && row >= 0; --row) {
    ok = ::WriteFile(out.get(), pixels_.data() + Stride() * static_cast<std::size_t>(row),
                     static_cast<DWORD>(Stride()), &written, nullptr) &&
         written == Stride();
  }
  // Closing is where a write can still fail: its result counts.
  return ::CloseHandle(out.release()) && ok;
}

COLORREF PixelAt(POINT point) {
  const ScreenImage one = ScreenImage::Capture({point.x, point.y, point.x + 1, point.y + 1});
  return one.At(0, 0);
}

std::string DescribeColour(COLORREF colour) {
  if (colour == CLR_INVALID) return "no colour (outside the screen)";
  char text[40];
  std::snprintf(text, sizeof text, "RGB(%u,%u,%u)", GetRValue(colour), GetGValue(colour),
                GetBValue(colour));
  return text;
}

std::vector<std::string> CellsUnlikePicture(const ScreenImage& shot, const RECT& area,
                                            const ScreenImage& picture, const RECT& leaveOut) {
  constexpr int kColumns = 8;
  constexpr int kRows = 5;
  constexpr int kTolerance = 6;  // per channel, of 255
  std::vector<std::string> unlike;
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const RECT cell{width * column / kColumns, height * row / kRows,
                      width * (column + 1) / kColumns, height * (row + 1) / kRows};
      RECT onScreen = cell;
      ::OffsetRect(&onScreen, area.left, area.top);
      RECT covered;
      if (::IntersectRect(&covered, &onScreen, &leaveOut)) continue;
      const RECT share{picture.Width() * cell.left / width, picture.Height() * cell.top / height,
                       picture.Width() * cell.right / width,
                       picture.Height() * cell.bottom / height};
      const COLORREF shown = shot.MeanColour(cell);
      const COLORREF expected = picture.MeanColour(share);
      const int difference = std::max({std::abs(GetRValue(shown) - GetRValue(expected)),
                                       std::abs(GetGValue(shown) - GetGValue(expected)),
                                       std::abs(GetBValue(shown) - GetBValue(expected))});
      if (difference > kTolerance) {
        unlike.push_back("cell " + std::to_string(column) + "," + std::to_string(row) + ": shown " +
                         DescribeColour(shown) + ", the picture has " + DescribeColour(expected));
      }
    }
  }
  return unlike;
}

}  // namespace tavirel::e2e
