// Twips, the unit of the designs (1440 an inch), and pixels of the screen at
// its real resolution (the manifest makes the process DPI-aware, so this is
// not the virtualised 96).
#pragma once

#include <algorithm>
#include <cmath>

#include "forms/form.h"
#include "program/system/windows_api.h"

namespace tavirel::win32 {

class PixelScale {
 public:
  PixelScale() = default;
  // Pixels per inch across and down; a value the system did not give is 96.
  PixelScale(int dpiX, int dpiY) : dpiX_(dpiX > 0 ? dpiX : 96), dpiY_(dpiY > 0 ? dpiY : 96) {}

  int DpiY() const { return dpiY_; }

  int PixelsX(float twips) const { return static_cast<int>(std::lround(twips * dpiX_ / 1440.0)); }
  int PixelsY(float twips) const { return static_cast<int>(std::lround(twips * dpiY_ / 1440.0)); }
  float TwipsX(int pixels) const { return static_cast<float>(pixels) * 1440.0f / dpiX_; }
  float TwipsY(int pixels) const { return static_cast<float>(pixels) * 1440.0f / dpiY_; }

  // Where a control lies in its container, in pixels; never a negative size.
  RECT PixelRect(const Control& control) const {
    RECT r;
    r.left = PixelsX(control.Left());
    r.top = PixelsY(control.Top());
    r.right = r.left + std::max(0, PixelsX(control.Width()));
    r.bottom = r.top + std::max(0, PixelsY(control.Height()));
    return r;
  }

 private:
  int dpiX_ = 96;
  int dpiY_ = 96;
};

}  // namespace tavirel::win32
