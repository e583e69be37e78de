// The lock window's picture as the baselines that show it decode and scale
// it: once each, with WIC, from the program's RCDATA resource 1 (the same
// JPEG as Tavirel's); and the size of the window that shows it.
#pragma once

#include <windows.h>
// After <windows.h>, which it needs.
#include <wincodec.h>

namespace tavirel::bench {

// The picture as a baseline's window shows it: decoded once, scaled again
// only when the window's client size changes, copied on each paint.
class Picture {
 public:
  // Decodes it; a picture that cannot be decoded paints nothing.
  explicit Picture(IWICImagingFactory* factory);
  ~Picture();
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  // The answer to the window's WM_PAINT.
  void Paint(HWND window);

 private:
  IWICImagingFactory* factory_;
  IWICBitmapSource* decoded_;  // the whole picture, decoded at start
  HBITMAP scaled_ = nullptr;   // the picture at the window's size
  int scaledWidth_ = 0;
  int scaledHeight_ = 0;
};

// Maximized, a borderless window covers its whole monitor, taskbar
// included, as Tavirel's lock window does: the answer to WM_GETMINMAXINFO.
void MaximizeOverMonitor(HWND window, MINMAXINFO& info);

}  // namespace tavirel::bench
