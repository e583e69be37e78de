#include "program/windows/native_form.h"

#include <algorithm>
#include <utility>

#include "program/windows/standby_notice.h"

namespace tavirel::win32 {

namespace {

// Child ids start above IDOK and IDCANCEL, which the dialog manager sends for
// Enter and Esc and which must match no control.
constexpr int kFirstControlId = 100;

// The owner of the forms is never closed by a message: DefWindowProc would
// destroy it, and the forms it owns with it.
LRESULT CALLBACK OwnerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return message == WM_CLOSE ? 0 : ::DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

bool NativeForm::RegisterClasses(HINSTANCE module) {
  return RegisterWindowClass(module, kFormClass, &NativeForm::WindowProc) &&
         RegisterWindowClass(module, kPanelClass, &NativeForm::WindowProc) &&
         RegisterWindowClass(module, kOwnerClass, &OwnerWindowProc);
}

// Windows gives no taskbar button to a WS_EX_TOOLWINDOW window, but Wine's
// taskbar shows one for every visible unowned top-level window. A window that
// has an owner gets no button on either, so such forms are owned by this
// window, which is never shown.
HWND NativeForm::CreateButtonlessOwner(HINSTANCE module) {
  return ::CreateWindowExW(WS_EX_TOOLWINDOW, kOwnerClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                           nullptr, module, nullptr);
}

NativeForm::NativeForm(Form& form, Runtime& runtime, const WindowContext& context)
    : form_(form),
      runtime_(runtime),
      context_(context),
      gdi_(context.scale, context.guiFont),
      painter_(form, context, gdi_) {
  int id = kFirstControlId;
  for (Control& control : form_.Controls()) controls_.push_back({&control, id++});
}

NativeForm::~NativeForm() {
  muted_ = true;
  destroying_ = true;
  window_.reset();
}

// --- Creation ---

bool NativeForm::Create() {
  const FormDesign& design = form_.design();
  DWORD style = WS_CLIPCHILDREN;
  DWORD exStyle = 0;
  HWND owner = nullptr;
  switch (design.frame) {
    case FrameStyle::Dialog:
      style |= WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
      break;
    case FrameStyle::ToolWindow:
      style |= WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
      exStyle |= WS_EX_TOOLWINDOW;
      owner = context_.buttonlessOwner();
      break;
    case FrameStyle::None:
      style |= WS_POPUP;
      exStyle |= WS_EX_TOOLWINDOW;
      owner = context_.buttonlessOwner();
      break;
  }
  if (design.topmost) exStyle |= WS_EX_TOPMOST;
  held_ = {owner, WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_NOACTIVATE};

  const PixelScale& scale = context_.scale;
  RECT frame{scale.PixelsX(design.clientLeft), scale.PixelsY(design.clientTop), 0, 0};
  frame.right = frame.left + scale.PixelsX(design.clientWidth);
  frame.bottom = frame.top + scale.PixelsY(design.clientHeight);
  ::AdjustWindowRectEx(&frame, style, FALSE, exStyle);

  made_ = true;
  muted_ = true;  // creation reports nothing: the runtime is still loading the form
  const std::wstring caption = Wide(design.caption);
  HWND created = ::CreateWindowExW(exStyle, kFormClass, caption.c_str(), style, frame.left,
                                   frame.top, frame.right - frame.left, frame.bottom - frame.top,
                                   owner, nullptr, context_.module, this);
  window_.reset(created);
  if (!created) return false;

  if (design.icon != 0) {
    const auto load = [&](int cx, int cy) {
      return static_cast<HICON>(
          ::LoadImageW(context_.module, MAKEINTRESOURCEW(design.icon), IMAGE_ICON, cx, cy, 0));
    };
    bigIcon_.reset(load(::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON)));
    smallIcon_.reset(load(::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON)));
    ::SendMessageW(created, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_.get()));
    ::SendMessageW(created, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_.get()));
  }

  displayNotices_ = ListenForTheDisplay(created);
  painter_.PlaceImages();
  CreateChildren({}, created);
  muted_ = false;
  for (NativeControl& native : controls_) {
    if (std::exchange(native.timerPending, false)) StartTimer(*native.control);
  }
  return true;
}
// --- Showing ---

void NativeForm::Show(bool activate) {
  if (!hwnd_ || muted_) return;
  if (!shownOnce_) {
    shownOnce_ = true;
    // Without activating, a window keeps its place in the z-order (a lock
    // window that comes up behind another lock): it comes up in its normal
    // state, since one shown maximized or minimized is put in front.
    int command = activate ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE;
    if (activate && form_.design().windowState == WindowState::Maximized) {
      command = SW_SHOWMAXIMIZED;
    }
    if (activate && form_.design().windowState == WindowState::Minimized) {
      command = SW_SHOWMINIMIZED;
    }
    painter_.Hold();
    ::ShowWindow(hwnd_, command);
    // A window shown at the size it was created with gets no WM_SIZE.
    if (!sizeReported_) ReportCurrentSize();
    if (painter_.Release() && hwnd_ && !muted_) {
      // Painted now rather than when the message loop next runs: the lock
      // window covers the screen before the rest of the start-up (the
      // monitor, the notification icon) is done.
      ::RedrawWindow(hwnd_, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    }
  } else if (activate) {
    ::ShowWindow(hwnd_, SW_SHOW);
  } else if (!::IsWindowVisible(hwnd_)) {
    // Not SW_SHOWNA, which puts the window in front of the others.
    ::ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
  }
  if (activate && hwnd_ && !muted_) ::SetForegroundWindow(hwnd_);
}

void NativeForm::Hide() {
  if (hwnd_ && !muted_) ::ShowWindow(hwnd_, SW_HIDE);
}

void NativeForm::Restore() {
  if (!hwnd_ || muted_) return;
  shownOnce_ = true;
  ::ShowWindow(hwnd_, SW_RESTORE);
  if (!sizeReported_) ReportCurrentSize();
  if (hwnd_ && !muted_) ::SetForegroundWindow(hwnd_);
}

bool NativeForm::Holds(HWND window) const {
  if (window == hwnd_) return form_.design().locksScreen;
  for (const auto& cover : covers_) {
    if (cover->Window() == window) return true;
  }
  return false;
}

SeenWindow NativeForm::LookAt(std::size_t index, bool thorough) {
  if (index > 0) return covers_.at(index - 1)->LookAt(thorough);
  const FormDesign& design = form_.design();
  SeenWindow seen;
  seen.role = HoldRole::Front;
  seen.held = form_.Visible();
  seen.maximizes = design.windowState == WindowState::Maximized;
  if (!hwnd_ || muted_) {
    seen.exists = false;
    return seen;
  }
  seen.active = ::GetForegroundWindow() == hwnd_;
  seen.first = ::GetTopWindow(nullptr) == hwnd_;
  if (held_.owner) held_.owner = context_.buttonlessOwner();
  LookAtWindow(hwnd_, held_, thorough, seen);
  // A control disabled by another program shuts the user out as surely:
  // the program disables none.
  for (const NativeControl& native : controls_) {
    if (native.window && (::GetWindowLongPtrW(native.window, GWL_STYLE) & WS_DISABLED) != 0) {
      seen.disabled = true;
    }
  }
  if (monitorStale_ && WholeMonitor(hwnd_, monitor_)) monitorStale_ = false;
  if (seen.maximizes && design.frame == FrameStyle::None) {
    // A maximized window without a frame covers its whole monitor.
    RECT now{};
    ::GetWindowRect(hwnd_, &now);
    seen.place = ToScreenRect(now);
    seen.monitor = ToScreenRect(monitor_);
  }
  if (design.locksScreen) LookAround(hwnd_, monitor_, context_.standsInFor, seen);
  return seen;
}

Outcome NativeForm::Fix(std::size_t index, const WindowFixes& fixes) {
  if (index == 0) {
    if (!hwnd_ || muted_) return Outcome::Success();
    if (fixes.enable) {
      for (const NativeControl& native : controls_) {
        if (native.window) ::EnableWindow(native.window, TRUE);
      }
    }
    FixWindow(hwnd_, held_, fixes);
    return Outcome::Success();
  }
  std::unique_ptr<CoverWindow>& cover = covers_.at(index - 1);
  if (!fixes.remake) {
    cover->Fix(fixes);
    return Outcome::Success();
  }
  cover = MakeCover(cover->Monitor());
  return cover->Made() ? Outcome::Success() : Outcome::Failure(SystemMessage(::GetLastError()));
}

std::unique_ptr<CoverWindow> NativeForm::MakeCover(const ScreenRect& monitor) {
  return std::make_unique<CoverWindow>(
      context_, monitor,
      painter_.PictureAt(monitor.right - monitor.left, monitor.bottom - monitor.top));
}

void NativeForm::SetCovers(const std::vector<ScreenRect>& monitors) {
  std::erase_if(covers_, [&](const std::unique_ptr<CoverWindow>& cover) {
    return std::find(monitors.begin(), monitors.end(), cover->Monitor()) == monitors.end();
  });
  for (const ScreenRect& monitor : monitors) {
    const bool covered = std::any_of(
        covers_.begin(), covers_.end(),
        [&](const std::unique_ptr<CoverWindow>& cover) { return cover->Monitor() == monitor; });
    // One that cannot be made is kept all the same: the next ticks try again.
    if (!covered) covers_.push_back(MakeCover(monitor));
  }
}

void NativeForm::Mute() {
  muted_ = true;
}

void NativeForm::Destroy() {
  muted_ = true;
  destroying_ = true;
  covers_.clear();
  window_.reset();
}

void NativeForm::Abandon() {
  muted_ = true;
  hwnd_ = nullptr;
  window_.release();
}

void NativeForm::ReportSize(WindowState state) {
  if (muted_ || !hwnd_) return;
  sizeReported_ = true;
  FormMetrics metrics = form_.Metrics();
  metrics.windowState = state;
  if (state != WindowState::Minimized) {
    RECT client;
    RECT outer;
    ::GetClientRect(hwnd_, &client);
    ::GetWindowRect(hwnd_, &outer);
    metrics.scaleWidth = context_.scale.TwipsX(client.right - client.left);
    metrics.scaleHeight = context_.scale.TwipsY(client.bottom - client.top);
    metrics.width = context_.scale.TwipsX(outer.right - outer.left);
    metrics.height = context_.scale.TwipsY(outer.bottom - outer.top);
  }
  runtime_.Resized(form_, metrics);
}

void NativeForm::ReportCurrentSize() {
  if (!hwnd_ || muted_) return;
  WindowState state = WindowState::Normal;
  if (::IsIconic(hwnd_)) state = WindowState::Minimized;
  if (::IsZoomed(hwnd_)) state = WindowState::Maximized;
  ReportSize(state);
}
// --- Messages ---

LRESULT CALLBACK NativeForm::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return AtTheEdge(
      u"a message to a form", [&] { return Receive(window, message, wParam, lParam); },
      [&] { return message == WM_CLOSE ? 0 : ::DefWindowProcW(window, message, wParam, lParam); });
}

LRESULT NativeForm::Receive(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = static_cast<NativeForm*>(WindowObject(window, message, lParam));
  if (!self) return ::DefWindowProcW(window, message, wParam, lParam);
  // The form's window is made first; its picture boxes come after it.
  if (message == WM_NCCREATE && !self->hwnd_) self->hwnd_ = window;
  // Empty only while the object is being destroyed, which then outlasts this message.
  const std::shared_ptr<NativeForm> keep = self->weak_from_this().lock();
  const bool isForm = window == self->hwnd_;
  if (message == WM_DESTROY || message == WM_NCDESTROY) {
    if (!self->destroying_) {
      // Not the program's own DestroyWindow. Sent by another program, it
      // changes nothing. Should it be the system destroying the window
      // behind the program's back (its parent, given by another program,
      // destroyed), the host finds the window gone once this returns.
      if (isForm && message == WM_NCDESTROY && self->context_.windowMayBeLost) {
        self->context_.windowMayBeLost();
      }
      return 0;
    }
    if (isForm && message == WM_NCDESTROY) {
      self->hwnd_ = nullptr;
      self->muted_ = true;
      self->window_.release();  // gone already
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
  }
  // WM_SETREDRAW sets or clears a window's visibility behind the program's
  // back (a hidden panel shown over the unlock panel, or that one hidden);
  // the program never sends it.
  if (message == WM_SETREDRAW) return 0;
  // Being created or destroyed: the form may be gone (at exit) or not yet
  // loaded, so nothing touches it. A close request is still refused.
  if (self->muted_)
    return message == WM_CLOSE ? 0 : ::DefWindowProcW(window, message, wParam, lParam);
  return isForm ? self->OnFormMessage(message, wParam, lParam)
                : self->OnPanelMessage(window, message, wParam, lParam);
}

bool NativeForm::OnParentMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                 LRESULT& result) {
  switch (message) {
    case WM_COMMAND: {
      result = 0;
      // Commands without a control (menus, and the dialog manager's IDOK and
      // IDCANCEL for Enter and Esc) confirm nothing.
      NativeControl* native = ByWindow(reinterpret_cast<HWND>(lParam));
      if (!native) return true;
      const WORD code = HIWORD(wParam);
      if (native->control->Kind() == ControlKind::CommandButton && code == BN_CLICKED) {
        runtime_.Clicked(*native->control);
      } else if (native->control->Kind() == ControlKind::TextBox && code == EN_CHANGE &&
                 !settingText_) {
        runtime_.TextEdited(*native->control, WindowText(native->window));
      }
      return true;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN: {
      const HDC dc = reinterpret_cast<HDC>(wParam);
      const NativeControl* native = ByWindow(reinterpret_cast<HWND>(lParam));
      const std::optional<HBRUSH> brush =
          native ? painter_.ControlColors(dc, *native->control) : std::nullopt;
      result = brush ? reinterpret_cast<LRESULT>(*brush)
                     : ::DefWindowProcW(window, message, wParam, lParam);
      return true;
    }
    default:
      return false;
  }
}

bool NativeForm::OnSurfaceMessage(HWND surface, std::string_view container, UINT message,
                                  WPARAM wParam, LRESULT& result) {
  switch (message) {
    case WM_ERASEBKGND:
      painter_.PaintSurface(reinterpret_cast<HDC>(wParam), container, surface);
      result = 1;
      return true;
    case WM_PRINTCLIENT:
      painter_.PaintSurface(reinterpret_cast<HDC>(wParam), container, surface);
      result = 0;
      return true;
    case WM_PAINT: {
      const PaintDc paint(surface);
      if (paint.Erase()) painter_.PaintSurface(paint.get(), container, surface);
      result = 0;
      return true;
    }
    default:
      return false;
  }
}

LRESULT NativeForm::OnPanelMessage(HWND panel, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // A picture box closes only with its form (DefWindowProc would destroy it
  // and the controls on it), and shows no system menu.
  if (message == WM_CLOSE || message == WM_SYSCOMMAND || message == kPopUpSystemMenu) return 0;
  if (OnParentMessage(panel, message, wParam, lParam, result)) return result;
  if (const NativeControl* box = ByWindow(panel);
      box && OnSurfaceMessage(panel, box->control->Name(), message, wParam, result)) {
    return result;
  }
  return ::DefWindowProcW(panel, message, wParam, lParam);
}

bool NativeForm::TakesSystemCommand(WPARAM command) const {
  // While another window locks the screen, this one is neither restored,
  // moved, sized, minimized nor closed through its system menu: only
  // another program could ask that of it then.
  if (!runtime_.Acts(form_)) return false;
  // A lock window has no system menu, and nothing of it is to be moved,
  // sized, minimized, restored or closed. Besides the system's own requests
  // for the screen saver and the display's power, a command comes from
  // another program: SC_HOTKEY would activate the window it names, SC_MOVE
  // and SC_SIZE would start a loop that waits for the mouse, SC_TASKLIST
  // would open the Start menu.
  if (form_.design().locksScreen) return command == SC_SCREENSAVE || command == SC_MONITORPOWER;
  return true;
}

LRESULT NativeForm::OnFormMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (OnParentMessage(hwnd_, message, wParam, lParam, result) ||
      OnSurfaceMessage(hwnd_, {}, message, wParam, result)) {
    return result;
  }
  if (const auto change = HeardChange(message);
      change && form_.design().locksScreen && context_.heldWindowChanged) {
    context_.heldWindowChanged(*change);
  }
  switch (message) {
    case WM_TIMER:
      if (NativeControl* native = ById(wParam)) runtime_.TimerTicked(*native->control);
      return 0;
    case WM_MOVE:
      monitorStale_ = true;
      // The monitor a lock window is on may be another now.
      if (form_.design().locksScreen) runtime_.ScreenChanged();
      return 0;
    case WM_DISPLAYCHANGE:
      monitorStale_ = true;
      runtime_.ScreenChanged();
      return 0;
    case WM_SIZE:
      monitorStale_ = true;
      // Sizes count from the first show on, as the runtime expects them.
      if (shownOnce_) {
        WindowState state = WindowState::Normal;
        if (wParam == SIZE_MINIMIZED) state = WindowState::Minimized;
        if (wParam == SIZE_MAXIMIZED) state = WindowState::Maximized;
        ReportSize(state);
      }
      return 0;
    case WM_GETMINMAXINFO:
      if (form_.design().frame == FrameStyle::None) {
        // A window without a frame covers its whole monitor when maximized,
        // the taskbar included, not only the work area.
        RECT monitor{};
        if (WholeMonitor(hwnd_, monitor)) {
          auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
          const LONG width = monitor.right - monitor.left;
          const LONG height = monitor.bottom - monitor.top;
          info->ptMaxPosition = {0, 0};
          info->ptMaxSize = {width, height};
          info->ptMaxTrackSize.x = std::max(info->ptMaxTrackSize.x, width);
          info->ptMaxTrackSize.y = std::max(info->ptMaxTrackSize.y, height);
          return 0;
        }
      }
      break;
    case WM_CLOSE:
      // The close box, Alt+F4, or another program: the runtime decides. Never
      // DefWindowProc, which would destroy the window behind its back.
      runtime_.CloseRequested(form_, UnloadMode::CloseRequest);
      return 0;
    case WM_SYSCOMMAND:
      if (!TakesSystemCommand(wParam & 0xFFF0)) return 0;
      break;
    case WM_CONTEXTMENU:
    case kPopUpSystemMenu:
      // The system menu that DefWindowProc shows runs a loop that keeps
      // every key until it closes: never over a lock window, which has no
      // system menu, nor while another window locks the screen.
      if (form_.design().locksScreen || !runtime_.Acts(form_)) return 0;
      break;
    case WM_QUERYENDSESSION:
      return TRUE;  // never stand in the way of logging off or shutting down
    case WM_POWERBROADCAST:
      if (SaysStandby(wParam, lParam)) runtime_.Standby(form_);
      return TRUE;
    case WM_MOUSEMOVE:
      // Also the notification icon's callback, which carries the mouse
      // message that happened over the icon in lParam.
      runtime_.MouseMoved(form_, LOWORD(lParam));
      return 0;
    case WM_ACTIVATE:
      OnActivate(wParam);
      return 0;
    case kFixFocusMessage:
      FixFocus();
      return 0;
    default:
      if (message == context_.taskbarCreated && message != 0) {
        runtime_.TaskbarCreated(form_);
        return 0;
      }
      if (message == context_.holdBeatsMessage && message != 0) {
        // Another lock window asks whether this one's hold runs.
        return form_.design().locksScreen && context_.holdBeats ? context_.holdBeats() : 0;
      }
      break;
  }
  return ::DefWindowProcW(hwnd_, message, wParam, lParam);
}

}  // namespace tavirel::win32
