// The fonts and brushes of one window, made once each and kept while the
// window is loaded; the window's unload frees them all.
#pragma once

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "forms/design.h"
#include "program/system/handles.h"
#include "program/windows/pixel_scale.h"

namespace tavirel::win32 {

class GdiCache {
 public:
  // `fallback`: the font of controls whose design names none; not owned.
  GdiCache(const PixelScale& scale, HFONT fallback) : scale_(scale), fallback_(fallback) {}

  // The design's font at the screen's resolution; the fallback when it names
  // none or the font cannot be made.
  HFONT FontFor(const std::optional<Font>& font);
  // A solid brush of the colour, or null when none can be made.
  HBRUSH BrushFor(COLORREF color);

 private:
  const PixelScale& scale_;
  HFONT fallback_;
  std::vector<std::pair<Font, UniqueFont>> fonts_;
  std::map<COLORREF, UniqueBrush> brushes_;
};

}  // namespace tavirel::win32
