/*
 * Builds probes from the lock picture and checks the screen against them. PictureProbes decodes
 * the JPEG with WIC, converts it to 32-bit BGR, scales it to the screen size and samples four
 * points away from the middle. ScreenShowsPicture and ScreenShowsNoPicture compare live screen
 * pixels at those points, allowing a tolerance on each channel.
 */
#include "bench/picture.h"

// After <windows.h>, which it needs.
#include <wincodec.h>

#include <cstdint>
#include <cstdlib>
#include <utility>

#include "bench/output.h"

namespace tavirel::bench {

namespace {

// Red, green and blue may each differ by up to 8: 100,50,20 is near 108,42,20 but not 109,50,20.
bool Near(COLORREF a, COLORREF b) {
  constexpr int kTolerance = 8;  // per channel; the same decoder gives the same pixels
  return std::abs(GetRValue(a) - GetRValue(b)) <= kTolerance &&
         std::abs(GetGValue(a) - GetGValue(b)) <= kTolerance &&
         std::abs(GetBValue(a) - GetBValue(b)) <= kTolerance;
}

}  // namespace

std::vector<Probe> PictureProbes(const std::wstring& jpeg) {
  const int width = ::GetSystemMetrics(SM_CXSCREEN);
  const int height = ::GetSystemMetrics(SM_CYSCREEN);
  IWICImagingFactory* factory = nullptr;
  IWICBitmapDecoder* decoder = nullptr;
  IWICBitmapFrameDecode* frame = nullptr;
  IWICFormatConverter* converter = nullptr;
  IWICBitmapScaler* scaler = nullptr;
  // One 32-bit pixel per screen point, row after row, matching the stride of width*4 bytes given
  // to CopyPixels.
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
  // The chain stops at the first failed step and Fail exits, so the Release calls below run only
  // when every object was made.
  if (FAILED(::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&factory))) ||
      FAILED(factory->CreateDecoderFromFilename(jpeg.c_str(), nullptr, GENERIC_READ,
                                                WICDecodeMetadataCacheOnDemand, &decoder)) ||
      FAILED(decoder->GetFrame(0, &frame)) || FAILED(factory->CreateFormatConverter(&converter)) ||
      FAILED(converter->Initialize(frame, GUID_WICPixelFormat32bppBGR, WICBitmapDitherTypeNone,
                                   nullptr, 0, WICBitmapPaletteTypeCustom)) ||
      FAILED(factory->CreateBitmapScaler(&scaler)) ||
      FAILED(scaler->Initialize(converter, width, height, WICBitmapInterpolationModeFant)) ||
      FAILED(scaler->CopyPixels(nullptr, width * 4, width * 4 * height,
                                reinterpret_cast<BYTE*>(pixels.data())))) {
    Fail("cannot decode the picture");
  }
  scaler->Release();
  converter->Release();
  frame->Release();
  decoder->Release();
  factory->Release();
  std::vector<Probe> probes;
  // Fractions of the screen: on 1920x1080 the first probe is at x 115, y 972.
  for (const auto& [fx, fy] : {std::pair{0.06, 0.90}, {0.94, 0.08}, {0.20, 0.25}, {0.85, 0.70}}) {
    const int x = static_cast<int>(fx * width);
    const int y = static_cast<int>(fy * height);
    const std::uint32_t bgr = pixels[static_cast<std::size_t>(y) * width + x];
    // The BGR format keeps blue in the low byte and red in bits 16 to 23; the shifts rebuild an
    // RGB COLORREF.
    probes.push_back({{x, y}, RGB((bgr >> 16) & 0xFF, (bgr >> 8) & 0xFF, bgr & 0xFF)});
  }
  return probes;
}

bool ScreenShowsPicture(const std::vector<Probe>& probes) {
  HDC screen = ::GetDC(nullptr);
  bool all = true;
  for (const Probe& probe : probes) {
    // Stops at the first probe that differs.
    if (!Near(::GetPixel(screen, probe.at.x, probe.at.y), probe.colour)) {
      all = false;
      break;
    }
  }
  ::ReleaseDC(nullptr, screen);
  return all;
}

bool ScreenShowsNoPicture(const std::vector<Probe>& probes) {
  HDC screen = ::GetDC(nullptr);
  bool none = true;
  for (const Probe& probe : probes) {
    // Every probe is checked and any near one makes the answer false, so a partly drawn picture
    // counts as shown; between states neither function need be true.
    if (Near(::GetPixel(screen, probe.at.x, probe.at.y), probe.colour)) none = false;
  }
  ::ReleaseDC(nullptr, screen);
  return none;
}

}  // namespace tavirel::bench
