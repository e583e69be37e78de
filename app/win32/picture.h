// Pictures stored as resources: decoded once with WIC, then scaled to the
// size they are shown at into a bitmap that painting only copies.
#pragma once

#include <wrl/client.h>

#include "app/win32/handles.h"

namespace tavirel::win32 {

class PictureCodec {
 public:
  // The decoded pixels of the picture resource `id` (RCDATA, any format WIC
  // reads), held in memory; nullptr when it cannot be found or decoded.
  Microsoft::WRL::ComPtr<IWICBitmapSource> Decode(HINSTANCE module, int id);

  // A device-independent bitmap of `width` x `height` pixels holding
  // `picture` scaled with a filter that averages the source pixels; empty on failure.
  UniqueBitmap Scale(IWICBitmapSource* picture, int width, int height);

 private:
  IWICImagingFactory* Factory();

  Microsoft::WRL::ComPtr<IWICImagingFactory> factory_;
};

}  // namespace tavirel::win32
