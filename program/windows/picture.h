// Pictures stored as resources: decoded once, then scaled to the size they
// are shown at into a bitmap that painting only copies. A picture needed
// first thing can be decoded and scaled on the background thread while the
// windows are being made.
#pragma once

#include <wrl/client.h>

#include <map>
#include <memory>
#include <optional>

#include "forms/design.h"
#include "program/system/background_thread.h"
#include "program/system/handles.h"

namespace tavirel::win32 {

// Decoded pixels, 24 bits each (blue, green, red), rows top-down and packed:
// the decoder's own format, three quarters of the memory of 32-bit pixels,
// kept for as long as the window may need the picture at another size.
// Plain memory, so that any thread can use them.
struct DecodedPicture {
  UINT width = 0;
  UINT height = 0;
  std::unique_ptr<BYTE[]> pixels;  // empty when the picture could not be decoded

  explicit operator bool() const { return pixels != nullptr; }
};

// A picture decoded and scaled ahead of its first paint.
struct PreparedPicture {
  DecodedPicture decoded;
  UniqueBitmap scaled;  // at the size it was prepared for; empty on failure
  int width = 0;
  int height = 0;
};

// Used by one thread, which has initialised COM.
class PictureCodec {
 public:
  PictureCodec();
  ~PictureCodec();
  PictureCodec(const PictureCodec&) = delete;
  PictureCodec& operator=(const PictureCodec&) = delete;

  // The picture resource `id` (RCDATA, any format WIC reads) decoded; empty
  // when it cannot be found or decoded.
  DecodedPicture Decode(HINSTANCE module, int id);

  // A device-independent bitmap of `width` x `height` pixels holding
  // `picture` scaled with a filter that averages the source pixels; empty on failure.
  UniqueBitmap Scale(const DecodedPicture& picture, int width, int height);

  // Starts decoding the pictures of a window that shows first thing on the
  // background thread, while the rest of the start-up runs. A maximized
  // window's pictures are also scaled to the size of the screen, the size a
  // background stretched over it has; one painted at another size is scaled
  // again from the decoded pixels.
  // When `runner` cannot take the job, nothing is prepared, and a picture
  // is decoded by the window thread when it is first needed.
  void PrepareFor(HINSTANCE module, const FormDesign& design, JobRunner& runner);
  // What PrepareFor made of the picture, once its job is done (this waits
  // for it); nothing when the picture was not prepared or was taken already.
  std::optional<PreparedPicture> TakePrepared(int id);

 private:
  struct Preparation;

  IWICImagingFactory* Factory();
  void Prepare(JobRunner& runner, HINSTANCE module, int id, int width, int height);

  Microsoft::WRL::ComPtr<IWICImagingFactory> factory_;
  std::map<int, std::shared_ptr<Preparation>> preparing_;  // by resource id
};

}  // namespace tavirel::win32
