#include "program/windows/gdi_cache.h"

#include <cmath>
#include <cwchar>

namespace tavirel::win32 {

HFONT GdiCache::FontFor(const std::optional<Font>& font) {
  if (!font) return fallback_;
  for (const auto& [key, handle] : fonts_) {
    if (key.face == font->face && key.points == font->points && key.weight == font->weight &&
        key.charset == font->charset) {
      return handle.get();
    }
  }
  LOGFONTW log{};
  log.lfHeight = -static_cast<LONG>(std::lround(font->points * scale_.DpiY() / 72.0));
  log.lfWeight = font->weight;
  log.lfCharSet = static_cast<BYTE>(font->charset);
  log.lfOutPrecision = OUT_DEFAULT_PRECIS;
  log.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  log.lfQuality = DEFAULT_QUALITY;
  log.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
  const std::wstring face = Wide(font->face.substr(0, LF_FACESIZE - 1));
  std::wcsncpy(log.lfFaceName, face.c_str(), LF_FACESIZE - 1);
  UniqueFont created(::CreateFontIndirectW(&log));
  if (!created) return fallback_;
  HFONT handle = created.get();
  fonts_.emplace_back(*font, std::move(created));
  return handle;
}

HBRUSH GdiCache::BrushFor(COLORREF color) {
  UniqueBrush& brush = brushes_[color];
  if (!brush) brush.reset(::CreateSolidBrush(color));
  return brush.get();
}

}  // namespace tavirel::win32
