// Where a form's keyboard focus goes: to the first tab stop when the
// control that had it is hidden, and back to the control that had it when
// the form is activated again.
#include "program/windows/native_form.h"

namespace tavirel::win32 {

namespace {

bool CanTakeFocus(ControlKind kind) {
  return kind == ControlKind::CommandButton || kind == ControlKind::TextBox;
}

}  // namespace

// The visible, enabled control that can take the focus with the lowest tab index.
HWND NativeForm::FirstTabStop() const {
  const NativeControl* best = nullptr;
  for (const NativeControl& native : controls_) {
    const int tab = native.control->design().tabIndex;
    if (!native.window || tab < 0 || !CanTakeFocus(native.control->Kind())) continue;
    if (!::IsWindowVisible(native.window) || !::IsWindowEnabled(native.window)) continue;
    if (!best || tab < best->control->design().tabIndex) best = &native;
  }
  return best ? best->window : nullptr;
}

void NativeForm::FixFocus() {
  if (!hwnd_ || ::GetActiveWindow() != hwnd_) return;  // activation sets it later
  const HWND focus = ::GetFocus();
  const bool lost = !focus || focus == hwnd_ || !::IsWindowVisible(focus);
  if (!lost) return;
  if (HWND next = FirstTabStop()) ::SetFocus(next);
}

// A plain window gives the focus to itself when activated; a form gives it
// back to the control that had it, or to its first tab stop.
void NativeForm::OnActivate(WPARAM wParam) {
  if (LOWORD(wParam) == WA_INACTIVE) {
    const HWND focus = ::GetFocus();
    if (focus && ::IsChild(hwnd_, focus)) lastFocus_ = focus;
    return;
  }
  if (HIWORD(wParam) != 0) return;  // activated while minimized
  HWND target = lastFocus_;
  if (!target || !::IsWindow(target) || !::IsChild(hwnd_, target) || !::IsWindowVisible(target) ||
      !::IsWindowEnabled(target)) {
    target = FirstTabStop();
  }
  ::SetFocus(target ? target : hwnd_);
}
}  // namespace tavirel::win32
