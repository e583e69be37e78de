// A form's child controls: made from the design, found again by control,
// window, id or name, and kept up to date with what the runtime changes.
#include <algorithm>
#include <climits>

#include "program/windows/native_form.h"

namespace tavirel::win32 {

namespace {

bool IsWindowed(ControlKind kind) {
  return kind == ControlKind::CommandButton || kind == ControlKind::TextBox ||
         kind == ControlKind::PictureBox || kind == ControlKind::Label;
}

}  // namespace

// --- Creation ---

// Creates the controls placed on `container` (empty: the form) as children of
// `parent`, then the controls of each picture box among them. The children
// are stacked explicitly, top first: controls that have a window of their own
// in tab order (the dialog manager's Tab key walks this same order), then the
// labels in design order, so that a text box is never covered by a label that
// overlaps it, and the first label in the design lies over later ones.
void NativeForm::CreateChildren(std::string_view container, HWND parent) {
  std::vector<NativeControl*> children;
  for (NativeControl& native : controls_) {
    if (native.control->design().container == container && IsWindowed(native.control->Kind()))
      children.push_back(&native);
  }
  const auto layer = [](const NativeControl* native) {
    return native->control->Kind() == ControlKind::Label ? 1 : 0;
  };
  const auto tabOrder = [](const NativeControl* native) {
    const int tab = native->control->design().tabIndex;
    return tab < 0 ? INT_MAX : tab;
  };
  std::stable_sort(children.begin(), children.end(),
                   [&](const NativeControl* a, const NativeControl* b) {
                     if (layer(a) != layer(b)) return layer(a) < layer(b);
                     if (layer(a) == 1) return false;  // labels keep their design order
                     return tabOrder(a) < tabOrder(b);
                   });
  for (NativeControl* native : children) {
    native->window = CreateControl(*native, parent);
    if (native->window) {
      ::SetWindowPos(native->window, HWND_BOTTOM, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
    }
  }
  for (NativeControl* native : children) {
    if (native->window && native->control->Kind() == ControlKind::PictureBox)
      CreateChildren(native->control->Name(), native->window);
  }
}

HWND NativeForm::CreateControl(NativeControl& native, HWND parent) {
  const Control& control = *native.control;
  const ControlDesign& design = control.design();
  const wchar_t* windowClass = nullptr;
  DWORD style = WS_CHILD | WS_CLIPSIBLINGS;
  DWORD exStyle = 0;
  switch (control.Kind()) {
    case ControlKind::CommandButton:
      windowClass = L"BUTTON";
      style |= WS_TABSTOP | BS_PUSHBUTTON;
      break;
    case ControlKind::Label:
      windowClass = L"STATIC";
      style |= SS_LEFT;
      break;
    case ControlKind::TextBox:
      windowClass = L"EDIT";
      style |= WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL;
      if (design.passwordChar != 0) style |= ES_PASSWORD;
      exStyle |= WS_EX_CLIENTEDGE;
      break;
    case ControlKind::PictureBox:
      windowClass = kPanelClass;
      style |= WS_CLIPCHILDREN;
      // The dialog manager's Tab key goes into the controls of the box.
      exStyle |= WS_EX_CONTROLPARENT;
      break;
    case ControlKind::Image:
    case ControlKind::Timer:
      return nullptr;
  }
  if (control.Visible()) style |= WS_VISIBLE;  // the form is still hidden: nothing shows yet
  const RECT r = context_.scale.PixelRect(control);
  const std::wstring text =
      control.Kind() == ControlKind::PictureBox ? std::wstring() : Wide(control.GetText());
  HWND window = ::CreateWindowExW(
      exStyle, windowClass, text.c_str(), style, r.left, r.top, r.right - r.left, r.bottom - r.top,
      parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(native.id)), context_.module, this);
  if (!window) return nullptr;
  ::SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(gdi_.FontFor(design.font)), FALSE);
  if (control.Kind() == ControlKind::TextBox && design.passwordChar != 0) {
    // Set explicitly: common controls 6 would otherwise show its own dot.
    ::SendMessageW(window, EM_SETPASSWORDCHAR, static_cast<WPARAM>(design.passwordChar), 0);
  }
  if (control.Kind() != ControlKind::PictureBox) GuardStandardControl(window);
  return window;
}

// --- Lookups ---

NativeForm::NativeControl* NativeForm::Find(const Control& control) {
  for (NativeControl& native : controls_) {
    if (native.control == &control) return &native;
  }
  return nullptr;
}

NativeForm::NativeControl* NativeForm::ByWindow(HWND window) {
  if (!window) return nullptr;
  for (NativeControl& native : controls_) {
    if (native.window == window) return &native;
  }
  return nullptr;
}

NativeForm::NativeControl* NativeForm::ById(UINT_PTR id) {
  for (NativeControl& native : controls_) {
    if (static_cast<UINT_PTR>(native.id) == id) return &native;
  }
  return nullptr;
}

NativeForm::NativeControl* NativeForm::ByName(std::string_view name) {
  for (NativeControl& native : controls_) {
    if (native.control->Name() == name) return &native;
  }
  return nullptr;
}

HWND NativeForm::SurfaceWindow(std::string_view container) {
  if (container.empty()) return hwnd_;
  const NativeControl* box = ByName(container);
  return box ? box->window : nullptr;
}

// --- Controls ---

void NativeForm::ControlChanged(Control& control, ControlProperty property) {
  NativeControl* native = Find(control);
  if (!native || !hwnd_ || muted_) return;
  const ControlKind kind = control.Kind();
  if (kind == ControlKind::Image) {
    if (property == ControlProperty::Text) return;
    if (HWND surface = SurfaceWindow(control.design().container)) {
      painter_.ImageChanged(control, surface);
    }
    return;
  }
  if (!native->window) return;
  switch (property) {
    case ControlProperty::Text: {
      if (kind == ControlKind::PictureBox) return;
      // The control's own text, which ends in a NUL: no copy, no allocation.
      const wchar_t* text = reinterpret_cast<const wchar_t*>(control.GetText().c_str());
      settingText_ = true;
      ::SetWindowTextW(native->window, text);
      settingText_ = false;
      break;
    }
    case ControlProperty::Visible: {
      // In a hidden picture box a control cannot be seen either way (and
      // IsWindowVisible is false for it all the same): its window follows
      // when the box is shown. A timer may blink a control inside a hidden
      // box many times a second, and a ShowWindow is among the costliest
      // calls a tick can make.
      if (const NativeControl* box = ByName(control.design().container);
          box && !box->control->Visible()) {
        native->visibilityPending = true;
        return;
      }
      if (kind == ControlKind::PictureBox && control.Visible()) ApplyPendingVisibility(*native);
      const HWND focus = ::GetFocus();
      const bool hadFocus = focus && (focus == native->window || ::IsChild(native->window, focus));
      ::ShowWindow(native->window, control.Visible() ? SW_SHOWNA : SW_HIDE);
      if (hadFocus && !control.Visible()) {
        // A hidden control would keep the keyboard: hand it on now if
        // another control can take it, else once this change is complete
        // (a form that swaps one picture box for another hides the first
        // and shows the second in the same handler).
        if (HWND next = FirstTabStop()) {
          ::SetFocus(next);
        } else {
          ::SetFocus(hwnd_);
          ::PostMessageW(hwnd_, kFixFocusMessage, 0, 0);
        }
      } else if (control.Visible() && focus == hwnd_) {
        ::PostMessageW(hwnd_, kFixFocusMessage, 0, 0);
      }
      break;
    }
    case ControlProperty::Geometry: {
      const RECT r = context_.scale.PixelRect(control);
      ::SetWindowPos(native->window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      break;
    }
  }
}

void NativeForm::StartTimer(Control& timer) {
  NativeControl* native = Find(timer);
  if (!native) return;
  if (!made_) {
    native->timerPending = true;
    return;
  }
  if (!hwnd_ || muted_) return;
  // Windows 8 and later may deliver a tick that allows it a little late,
  // together with other timers; where the call is missing, it is on time.
  using SetCoalescable = UINT_PTR(WINAPI*)(HWND, UINT_PTR, UINT, TIMERPROC, ULONG);
  static const auto setCoalescable = reinterpret_cast<SetCoalescable>(reinterpret_cast<void (*)()>(
      ::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "SetCoalescableTimer")));
  const unsigned tolerance = timer.design().tolerance;
  if (tolerance > 0 && setCoalescable) {
    setCoalescable(hwnd_, native->id, timer.Interval(), nullptr, tolerance);
  } else {
    ::SetTimer(hwnd_, native->id, timer.Interval(), nullptr);
  }
}

void NativeForm::StopTimer(Control& timer) {
  NativeControl* native = Find(timer);
  if (!native) return;
  native->timerPending = false;
  if (hwnd_) ::KillTimer(hwnd_, native->id);
}

// Shows or hides the controls of a picture box as they stand now, where that
// was put off while the box was hidden.
void NativeForm::ApplyPendingVisibility(const NativeControl& box) {
  for (NativeControl& native : controls_) {
    if (!native.visibilityPending || native.control->design().container != box.control->Name())
      continue;
    native.visibilityPending = false;
    if (native.window) ::ShowWindow(native.window, native.control->Visible() ? SW_SHOWNA : SW_HIDE);
  }
}

}  // namespace tavirel::win32
