#include "program/windows/form_painter.h"

namespace tavirel::win32 {

FormPainter::FormPainter(Form& form, const WindowContext& context, GdiCache& gdi)
    : form_(form), context_(context), gdi_(gdi) {}

void FormPainter::PlaceImages() {
  for (const Control& control : form_.Controls()) {
    if (control.Kind() == ControlKind::Image) {
      images_[&control].placed = context_.scale.PixelRect(control);
    }
  }
}

void FormPainter::ImageChanged(const Control& image, HWND surface) {
  Image& state = images_[&image];
  ::InvalidateRect(surface, &state.placed, TRUE);
  state.placed = context_.scale.PixelRect(image);
  ::InvalidateRect(surface, &state.placed, TRUE);
}

bool FormPainter::Release() {
  holding_ = false;
  const bool due = held_;
  held_ = false;
  return due;
}

void FormPainter::PaintSurface(HDC dc, std::string_view container, HWND surface) {
  if (holding_) {
    held_ = true;
    return;
  }
  RECT client;
  ::GetClientRect(surface, &client);
  const SavedDcState saved(dc);
  UniqueMemoryDc memory;
  for (const Control& control : form_.Controls()) {
    if (control.Kind() != ControlKind::Image || control.design().container != container ||
        !control.Visible() || control.design().picture == 0) {
      continue;
    }
    Image& state = images_[&control];
    const RECT& r = state.placed;
    RECT visible;
    if (!::IntersectRect(&visible, &r, &client)) continue;
    HBITMAP bitmap = ScaledPicture(control, state, r.right - r.left, r.bottom - r.top);
    if (!bitmap) continue;
    if (!memory) memory.reset(::CreateCompatibleDC(dc));
    if (!memory) break;
    {
      SelectedObject selected(memory.get(), bitmap);
      ::BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, memory.get(), 0, 0, SRCCOPY);
    }
    // The first image in the design lies over later ones; the colour goes around them all.
    ::ExcludeClipRect(dc, r.left, r.top, r.right, r.bottom);
  }
  ::FillRect(dc, &client, gdi_.BrushFor(SurfaceColor(container)));
}

std::optional<HBRUSH> FormPainter::ControlColors(HDC dc, const Control& control) {
  const ControlDesign& design = control.design();
  switch (control.Kind()) {
    case ControlKind::Label: {
      const COLORREF back = design.backColor.value_or(SurfaceColor(design.container));
      ::SetTextColor(dc, design.foreColor.value_or(::GetSysColor(COLOR_BTNTEXT)));
      ::SetBkColor(dc, back);
      ::SetBkMode(dc, OPAQUE);
      return gdi_.BrushFor(back);
    }
    case ControlKind::TextBox: {
      if (!design.foreColor && !design.backColor) return std::nullopt;
      const COLORREF back = design.backColor.value_or(::GetSysColor(COLOR_WINDOW));
      ::SetTextColor(dc, design.foreColor.value_or(::GetSysColor(COLOR_WINDOWTEXT)));
      ::SetBkColor(dc, back);
      return gdi_.BrushFor(back);
    }
    case ControlKind::CommandButton:
      // What shows around the button's face: the surface it stands on.
      return gdi_.BrushFor(SurfaceColor(design.container));
    default:
      return std::nullopt;
  }
}

COLORREF FormPainter::SurfaceColor(std::string_view container) {
  if (!container.empty()) {
    const std::optional<Color>& back = form_.ControlNamed(container).design().backColor;
    if (back) return *back;
  }
  return ::GetSysColor(COLOR_BTNFACE);
}

HBITMAP FormPainter::ScaledPicture(const Control& image, Image& state, int width, int height) {
  if (width <= 0 || height <= 0 || !context_.pictures) return nullptr;
  ScaledBitmap& scaled = state.scaled;
  if (scaled.width == width && scaled.height == height) return scaled.bitmap.get();
  scaled.width = width;
  scaled.height = height;
  const DecodedPicture& decoded = Decoded(image.design().picture);
  if (prepared_.bitmap && prepared_.width == width && prepared_.height == height) {
    scaled.bitmap = std::move(prepared_.bitmap);
  } else {
    scaled.bitmap = decoded ? context_.pictures->Scale(decoded, width, height) : UniqueBitmap();
  }
  return scaled.bitmap.get();
}

const DecodedPicture& FormPainter::Decoded(int id) {
  if (const auto found = decoded_.find(id); found != decoded_.end()) return found->second;
  std::optional<PreparedPicture> prepared = context_.pictures->TakePrepared(id);
  if (prepared && prepared->decoded) {
    prepared_ = {std::move(prepared->scaled), prepared->width, prepared->height};
    return decoded_.emplace(id, std::move(prepared->decoded)).first->second;
  }
  return decoded_.emplace(id, context_.pictures->Decode(context_.module, id)).first->second;
}

UniqueBitmap FormPainter::PictureAt(int width, int height) {
  if (!context_.pictures || width <= 0 || height <= 0) return {};
  for (const Control& control : form_.Controls()) {
    if (control.Kind() != ControlKind::Image || control.design().picture == 0) continue;
    const DecodedPicture& decoded = Decoded(control.design().picture);
    return decoded ? context_.pictures->Scale(decoded, width, height) : UniqueBitmap();
  }
  return {};
}

}  // namespace tavirel::win32
