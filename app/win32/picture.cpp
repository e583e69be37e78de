#include "app/win32/picture.h"

#include <cstdint>

namespace tavirel::win32 {

using Microsoft::WRL::ComPtr;

IWICImagingFactory* PictureCodec::Factory() {
  if (!factory_) {
    ::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                       IID_PPV_ARGS(factory_.ReleaseAndGetAddressOf()));
  }
  return factory_.Get();
}

ComPtr<IWICBitmapSource> PictureCodec::Decode(HINSTANCE module, int id) {
  IWICImagingFactory* factory = Factory();
  if (!factory) return nullptr;
  // Resources stay mapped for the life of the module: no unlocking or freeing.
  HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10) /*RCDATA*/);
  if (!found) return nullptr;
  HGLOBAL loaded = ::LoadResource(module, found);
  const DWORD size = ::SizeofResource(module, found);
  void* bytes = loaded ? ::LockResource(loaded) : nullptr;
  if (!bytes || size == 0) return nullptr;

  ComPtr<IWICStream> stream;
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
  ComPtr<IWICFormatConverter> converter;
  ComPtr<IWICBitmap> decoded;
  if (FAILED(factory->CreateStream(&stream)) ||
      FAILED(stream->InitializeFromMemory(static_cast<BYTE*>(bytes), size)) ||
      FAILED(factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                              &decoder)) ||
      FAILED(decoder->GetFrame(0, &frame)) || FAILED(factory->CreateFormatConverter(&converter)) ||
      FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGR,
                                   WICBitmapDitherTypeNone, nullptr, 0,
                                   WICBitmapPaletteTypeCustom)) ||
      // CacheOnLoad decodes the whole picture now, once; later scaling reads memory.
      FAILED(factory->CreateBitmapFromSource(converter.Get(), WICBitmapCacheOnLoad, &decoded))) {
    return nullptr;
  }
  return decoded;
}

UniqueBitmap PictureCodec::Scale(IWICBitmapSource* picture, int width, int height) {
  IWICImagingFactory* factory = Factory();
  if (!factory || !picture || width <= 0 || height <= 0) return {};
  ComPtr<IWICBitmapScaler> scaler;
  if (FAILED(factory->CreateBitmapScaler(&scaler)) ||
      FAILED(scaler->Initialize(picture, static_cast<UINT>(width), static_cast<UINT>(height),
                                WICBitmapInterpolationModeFant))) {
    return {};
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down, as WIC writes rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  UniqueBitmap bitmap(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap || !bits) return {};
  const UINT stride = static_cast<UINT>(width) * 4;
  const std::uint64_t total = static_cast<std::uint64_t>(stride) * static_cast<UINT>(height);
  if (total > UINT32_MAX || FAILED(scaler->CopyPixels(nullptr, stride, static_cast<UINT>(total),
                                                      static_cast<BYTE*>(bits)))) {
    return {};
  }
  ::GdiFlush();
  return bitmap;
}

}  // namespace tavirel::win32
