// How a window's surfaces look (the form itself and its picture boxes):
// their colours, the colours of the controls standing on them, and their
// pictures, decoded once per load, scaled once per size and only copied at
// each paint. The blinking labels and the frequent topmost call never repaint
// a picture.
#pragma once

#include <map>
#include <optional>
#include <string_view>

#include "forms/form.h"
#include "program/system/handles.h"
#include "program/windows/gdi_cache.h"
#include "program/windows/window_context.h"

namespace tavirel::win32 {

class FormPainter {
 public:
  FormPainter(Form& form, const WindowContext& context, GdiCache& gdi);
  FormPainter(const FormPainter&) = delete;
  FormPainter& operator=(const FormPainter&) = delete;

  // Notes where each image lies, when the window is made.
  void PlaceImages();
  // The image moved, changed its size or was shown or hidden: its surface
  // repaints where it was and where it is now, scaling the picture again at
  // the next paint if its size changed.
  void ImageChanged(const Control& image, HWND surface);

  // While a window is first shown the system paints it before it reports
  // its new size; painting then would scale the pictures for a layout about
  // to change. Held, such a paint waits: Release says whether one is due.
  void Hold() { holding_ = true; }
  bool Release();

  // Paints a surface's own pixels: the pictures of its images and its colour
  // everywhere else. Child windows are clipped out and paint themselves.
  void PaintSurface(HDC dc, std::string_view container, HWND surface);
  // Sets the text colours of a control into `dc` and gives the brush of its
  // background; nothing where the system's own colours serve.
  std::optional<HBRUSH> ControlColors(HDC dc, const Control& control);
  // The picture of the form's first image scaled to `width` x `height`, for
  // a cover of another monitor; none when there is none or it cannot be
  // decoded.
  UniqueBitmap PictureAt(int width, int height);

 private:
  struct ScaledBitmap {
    UniqueBitmap bitmap;
    int width = 0;
    int height = 0;
  };
  struct Image {
    RECT placed{};  // where the picture was last painted
    ScaledBitmap scaled;
  };

  // A picture box's back colour, else the button face of forms and boxes.
  COLORREF SurfaceColor(std::string_view container);
  HBITMAP ScaledPicture(const Control& image, Image& state, int width, int height);
  // The picture resource decoded: what was prepared ahead if that worked,
  // else decoded here. Remembered even when decoding fails, so that a bad
  // picture is tried once.
  const DecodedPicture& Decoded(int id);

  Form& form_;
  const WindowContext& context_;
  GdiCache& gdi_;
  std::map<const Control*, Image> images_;
  std::map<int, DecodedPicture> decoded_;  // by resource id, once per load
  ScaledBitmap prepared_;  // scaled ahead to the screen's size, until a paint takes it
  bool holding_ = false;
  bool held_ = false;
};

}  // namespace tavirel::win32
