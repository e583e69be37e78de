#include "app/win32/native_form.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cwchar>

namespace tavirel::win32 {

namespace {

constexpr wchar_t kFormClass[] = L"TavirelForm";
constexpr wchar_t kPanelClass[] = L"TavirelPanel";
constexpr wchar_t kOwnerClass[] = L"TavirelOwner";
// Child ids start above IDOK and IDCANCEL, which the dialog manager sends for
// Enter and Esc and which must match no control.
constexpr int kFirstControlId = 100;
// Posted to a form whose focused control was hidden: focus the first visible
// tab stop once the current change is complete.
constexpr UINT kFixFocusMessage = WM_APP + 1;

bool IsWindowed(ControlKind kind) {
  return kind == ControlKind::CommandButton || kind == ControlKind::TextBox ||
         kind == ControlKind::PictureBox || kind == ControlKind::Label;
}

// When a process started, as a count of 100 ns intervals; 0 when unknown.
std::uint64_t StartTime(HANDLE process) {
  FILETIME created{}, exited{}, kernel{}, user{};
  if (!::GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
  return static_cast<std::uint64_t>(created.dwHighDateTime) << 32 | created.dwLowDateTime;
}

// Whether `window` is a topmost window of this program in a process started
// after this one, such as the lock window of a second instance.
bool IsNewerInstancesTopmostWindow(HWND window) {
  DWORD processId = 0;
  if (!window || !::GetWindowThreadProcessId(window, &processId) ||
      processId == ::GetCurrentProcessId()) {
    return false;
  }
  wchar_t windowClass[32] = {};
  ::GetClassNameW(window, windowClass, 32);
  if (std::wcscmp(windowClass, kFormClass) != 0 ||
      (::GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) == 0) {
    return false;
  }
  const UniqueKernelObject process(
      ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
  static const std::uint64_t ownStart = StartTime(::GetCurrentProcess());
  return process && StartTime(process.get()) > ownStart;
}

// The rectangle of the whole monitor the window is on, which a maximized
// window without a frame covers, the taskbar included.
bool WholeMonitor(HWND window, RECT& rect) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (!::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) {
    return false;
  }
  rect = monitor.rcMonitor;
  return true;
}

bool CanTakeFocus(ControlKind kind) {
  return kind == ControlKind::CommandButton || kind == ControlKind::TextBox;
}

// Which surface a control sits on: the form itself or a picture box.
std::string_view ContainerOf(const Control& control) {
  return control.design().container;
}

}  // namespace

bool NativeForm::RegisterClasses(HINSTANCE module) {
  WNDCLASSEXW form{};
  form.cbSize = sizeof form;
  form.lpfnWndProc = &NativeForm::FormProc;
  form.hInstance = module;
  form.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  form.lpszClassName = kFormClass;
  // Forms and picture boxes paint their whole background themselves (no
  // class brush), so nothing is filled first and then painted over.
  WNDCLASSEXW panel = form;
  panel.lpfnWndProc = &NativeForm::PanelProc;
  panel.lpszClassName = kPanelClass;
  WNDCLASSEXW owner = form;
  owner.lpfnWndProc = &::DefWindowProcW;
  owner.lpszClassName = kOwnerClass;
  return ::RegisterClassExW(&form) != 0 && ::RegisterClassExW(&panel) != 0 &&
         ::RegisterClassExW(&owner) != 0;
}

// Windows gives no taskbar button to a WS_EX_TOOLWINDOW window, but Wine's
// taskbar shows one for every visible unowned top-level window. A window that
// has an owner gets no button on either, so such forms are owned by this
// window, which is never shown.
HWND NativeForm::CreateButtonlessOwner(HINSTANCE module) {
  return ::CreateWindowExW(WS_EX_TOOLWINDOW, kOwnerClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                           nullptr, module, nullptr);
}

NativeForm::NativeForm(Form& form, Runtime& runtime, const Desktop& desktop)
    : form_(form), runtime_(runtime), desktop_(desktop) {
  int id = kFirstControlId;
  for (Control& control : form_.Controls()) controls_.push_back({&control, id++});
}

NativeForm::~NativeForm() {
  muted_ = true;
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
      owner = desktop_.buttonlessOwner;
      break;
    case FrameStyle::None:
      style |= WS_POPUP;
      exStyle |= WS_EX_TOOLWINDOW;
      owner = desktop_.buttonlessOwner;
      break;
  }
  if (design.topmost) exStyle |= WS_EX_TOPMOST;

  RECT frame{PixelsX(design.clientLeft), PixelsY(design.clientTop), 0, 0};
  frame.right = frame.left + PixelsX(design.clientWidth);
  frame.bottom = frame.top + PixelsY(design.clientHeight);
  ::AdjustWindowRectEx(&frame, style, FALSE, exStyle);

  muted_ = true;  // creation reports nothing: the runtime is still loading the form
  const std::wstring caption = Wide(design.caption);
  HWND created = ::CreateWindowExW(exStyle, kFormClass, caption.c_str(), style, frame.left,
                                   frame.top, frame.right - frame.left, frame.bottom - frame.top,
                                   owner, nullptr, desktop_.module, this);
  window_.reset(created);
  if (!created) return false;

  if (design.icon != 0) {
    const auto load = [&](int cx, int cy) {
      return static_cast<HICON>(
          ::LoadImageW(desktop_.module, MAKEINTRESOURCEW(design.icon), IMAGE_ICON, cx, cy, 0));
    };
    bigIcon_.reset(load(::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON)));
    smallIcon_.reset(load(::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON)));
    ::SendMessageW(created, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_.get()));
    ::SendMessageW(created, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_.get()));
  }

  for (NativeControl& native : controls_) {
    if (native.control->Kind() == ControlKind::Image) native.placed = PixelRect(*native.control);
  }
  CreateChildren({}, created);
  muted_ = false;
  return true;
}

// Creates the controls placed on `container` (empty: the form) as children of
// `parent`, then the controls of each picture box among them. The children
// are stacked explicitly, top first: controls that have a window of their own
// in tab order (the dialog manager's Tab key walks this same order), then the
// labels in design order, so that a text box is never covered by a label that
// overlaps it, and the first label in the design lies over later ones.
void NativeForm::CreateChildren(std::string_view container, HWND parent) {
  std::vector<NativeControl*> children;
  for (NativeControl& native : controls_) {
    if (ContainerOf(*native.control) == container && IsWindowed(native.control->Kind()))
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
  const RECT r = PixelRect(control);
  const std::wstring text =
      control.Kind() == ControlKind::PictureBox ? std::wstring() : Wide(control.GetText());
  HWND window = ::CreateWindowExW(
      exStyle, windowClass, text.c_str(), style, r.left, r.top, r.right - r.left, r.bottom - r.top,
      parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(native.id)), desktop_.module, this);
  if (!window) return nullptr;
  ::SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(FontFor(design)), FALSE);
  if (control.Kind() == ControlKind::TextBox && design.passwordChar != 0) {
    // Set explicitly: common controls 6 would otherwise show its own dot.
    ::SendMessageW(window, EM_SETPASSWORDCHAR, static_cast<WPARAM>(design.passwordChar), 0);
  }
  return window;
}

// --- Units ---

int NativeForm::PixelsX(float twips) const {
  return static_cast<int>(std::lround(twips * desktop_.dpiX / 1440.0));
}

int NativeForm::PixelsY(float twips) const {
  return static_cast<int>(std::lround(twips * desktop_.dpiY / 1440.0));
}

float NativeForm::TwipsX(int pixels) const {
  return static_cast<float>(pixels) * 1440.0f / static_cast<float>(desktop_.dpiX);
}

float NativeForm::TwipsY(int pixels) const {
  return static_cast<float>(pixels) * 1440.0f / static_cast<float>(desktop_.dpiY);
}

RECT NativeForm::PixelRect(const Control& control) const {
  RECT r;
  r.left = PixelsX(control.Left());
  r.top = PixelsY(control.Top());
  r.right = r.left + std::max(0, PixelsX(control.Width()));
  r.bottom = r.top + std::max(0, PixelsY(control.Height()));
  return r;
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

// --- Fonts and colours ---

HFONT NativeForm::FontFor(const ControlDesign& design) {
  if (!design.font) return desktop_.guiFont;
  const Font& font = *design.font;
  for (const auto& [key, handle] : fonts_) {
    if (key.face == font.face && key.points == font.points && key.weight == font.weight &&
        key.charset == font.charset) {
      return handle.get();
    }
  }
  LOGFONTW log{};
  log.lfHeight = -static_cast<LONG>(std::lround(font.points * desktop_.dpiY / 72.0));
  log.lfWeight = font.weight;
  log.lfCharSet = static_cast<BYTE>(font.charset);
  log.lfOutPrecision = OUT_DEFAULT_PRECIS;
  log.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  log.lfQuality = DEFAULT_QUALITY;
  log.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
  const std::wstring face = Wide(font.face.substr(0, LF_FACESIZE - 1));
  std::wcsncpy(log.lfFaceName, face.c_str(), LF_FACESIZE - 1);
  UniqueFont created(::CreateFontIndirectW(&log));
  if (!created) return desktop_.guiFont;
  HFONT handle = created.get();
  fonts_.emplace_back(font, std::move(created));
  return handle;
}

HBRUSH NativeForm::BrushFor(COLORREF color) {
  UniqueBrush& brush = brushes_[color];
  if (!brush) brush.reset(::CreateSolidBrush(color));
  return brush.get();
}

// The colour of a surface: a picture box's back colour, else the button face
// that forms and boxes have by default.
COLORREF NativeForm::SurfaceColor(std::string_view container) {
  if (!container.empty()) {
    const NativeControl* box = ByName(container);
    if (box && box->control->design().backColor) return *box->control->design().backColor;
  }
  return ::GetSysColor(COLOR_BTNFACE);
}

LRESULT NativeForm::ControlColor(UINT message, HDC dc, HWND child, HWND parent) {
  const NativeControl* native = ByWindow(child);
  if (native) {
    const ControlDesign& design = native->control->design();
    switch (native->control->Kind()) {
      case ControlKind::Label: {
        const COLORREF back = design.backColor.value_or(SurfaceColor(design.container));
        ::SetTextColor(dc, design.foreColor.value_or(::GetSysColor(COLOR_BTNTEXT)));
        ::SetBkColor(dc, back);
        ::SetBkMode(dc, OPAQUE);
        return reinterpret_cast<LRESULT>(BrushFor(back));
      }
      case ControlKind::TextBox:
        if (design.foreColor || design.backColor) {
          const COLORREF back = design.backColor.value_or(::GetSysColor(COLOR_WINDOW));
          ::SetTextColor(dc, design.foreColor.value_or(::GetSysColor(COLOR_WINDOWTEXT)));
          ::SetBkColor(dc, back);
          return reinterpret_cast<LRESULT>(BrushFor(back));
        }
        break;
      case ControlKind::CommandButton:
        // What shows around the button's face: the surface it stands on.
        return reinterpret_cast<LRESULT>(BrushFor(SurfaceColor(design.container)));
      default:
        break;
    }
  }
  return ::DefWindowProcW(parent, message, reinterpret_cast<WPARAM>(dc),
                          reinterpret_cast<LPARAM>(child));
}

// --- Painting ---

// Paints a surface's own pixels: the pictures of its Image controls, copied
// from bitmaps already scaled to their size, and its colour everywhere else.
// Child windows are clipped out (WS_CLIPCHILDREN) and paint themselves.
void NativeForm::PaintSurface(HDC dc, std::string_view container, HWND surface) {
  if (holdPainting_) {
    paintHeld_ = true;
    return;
  }
  RECT client;
  ::GetClientRect(surface, &client);
  const int saved = ::SaveDC(dc);
  UniqueMemoryDc memory;
  for (NativeControl& native : controls_) {
    const Control& control = *native.control;
    if (control.Kind() != ControlKind::Image || ContainerOf(control) != container ||
        !control.Visible() || control.design().picture == 0) {
      continue;
    }
    const RECT& r = native.placed;
    RECT visible;
    if (!::IntersectRect(&visible, &r, &client)) continue;
    HBITMAP bitmap = ScaledPicture(native, r.right - r.left, r.bottom - r.top);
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
  ::FillRect(dc, &client, BrushFor(SurfaceColor(container)));
  ::RestoreDC(dc, saved);
}

// The image's picture at `width` x `height` pixels. The picture is decoded
// once per load of the window and scaled once per size: painting only copies.
HBITMAP NativeForm::ScaledPicture(NativeControl& image, int width, int height) {
  if (width <= 0 || height <= 0 || !desktop_.pictures) return nullptr;
  ScaledBitmap& scaled = scaled_[image.control];
  if (scaled.width == width && scaled.height == height) return scaled.bitmap.get();
  scaled.width = width;
  scaled.height = height;
  scaled.bitmap.reset();
  const int id = image.control->design().picture;
  auto decoded = decoded_.find(id);
  if (decoded == decoded_.end()) {
    // What was prepared ahead, if it worked; else decoded here. Remembered
    // even when decoding here fails, so that a bad picture is tried once.
    std::optional<PreparedPicture> prepared = desktop_.pictures->TakePrepared(id);
    if (!prepared || !prepared->decoded) {
      decoded = decoded_.emplace(id, desktop_.pictures->Decode(desktop_.module, id)).first;
    } else {
      decoded = decoded_.emplace(id, std::move(prepared->decoded)).first;
      if (prepared->scaled && prepared->width == width && prepared->height == height) {
        scaled.bitmap = std::move(prepared->scaled);
        return scaled.bitmap.get();
      }
    }
  }
  if (decoded->second) scaled.bitmap = desktop_.pictures->Scale(decoded->second, width, height);
  return scaled.bitmap.get();
}

// --- Showing ---

void NativeForm::Show() {
  if (!hwnd_ || muted_) return;
  if (!shownOnce_) {
    shownOnce_ = true;
    int command = SW_SHOWNORMAL;
    if (form_.design().windowState == WindowState::Maximized) command = SW_SHOWMAXIMIZED;
    if (form_.design().windowState == WindowState::Minimized) command = SW_SHOWMINIMIZED;
    holdPainting_ = true;
    ::ShowWindow(hwnd_, command);
    // A window shown at the size it was created with gets no WM_SIZE.
    if (!sizeReported_) ReportCurrentSize();
    holdPainting_ = false;
    if (paintHeld_ && hwnd_ && !muted_) {
      paintHeld_ = false;
      // Painted now rather than when the message loop next runs: the lock
      // window covers the screen before the rest of the start-up (the
      // monitor, the notification icon) is done.
      ::RedrawWindow(hwnd_, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    }
  } else {
    ::ShowWindow(hwnd_, SW_SHOW);
  }
  if (hwnd_ && !muted_) ::SetForegroundWindow(hwnd_);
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

void NativeForm::KeepOnTop() {
  if (!hwnd_ || muted_) return;
  // The lock window of an instance started later, once in front, keeps the
  // screen and the keyboard until it is unlocked; then this one takes them
  // back. Two lock windows that both took them every 23 ms would leave the
  // user unable to type into either.
  const HWND foreground = ::GetForegroundWindow();
  if (IsNewerInstancesTopmostWindow(foreground)) return;
  if (form_.Visible()) {
    const bool maximized = form_.design().windowState == WindowState::Maximized;
    int command = 0;
    if (::IsIconic(hwnd_)) {
      command = maximized ? SW_SHOWMAXIMIZED : SW_RESTORE;
    } else if (!::IsWindowVisible(hwnd_)) {
      command = maximized ? SW_SHOWMAXIMIZED : SW_SHOW;
    } else if (maximized && !::IsZoomed(hwnd_)) {
      command = SW_SHOWMAXIMIZED;
    }
    if (command != 0) ::ShowWindow(hwnd_, command);
    if (!hwnd_ || muted_) return;  // its resize handler may have unloaded it
    // Already the first window of the screen and the active one, and not
    // moved or sized since the last look: the call below would change
    // nothing. Asking costs one call to the window server; SetWindowPos
    // costs several and two messages, 43 times a second.
    if (command == 0 && !placementChanged_ && foreground == hwnd_ &&
        ::GetTopWindow(nullptr) == hwnd_) {
      return;
    }
  }
  placementChanged_ = false;  // what follows may move it, which sets it again
  // Another program can move or size a maximized window without restoring
  // it (SetWindowPos); one without a frame goes back over its whole monitor.
  UINT placement = SWP_NOSIZE | SWP_NOMOVE;
  RECT monitor{};
  RECT now{};
  if (form_.Visible() && form_.design().windowState == WindowState::Maximized &&
      form_.design().frame == FrameStyle::None && ::IsZoomed(hwnd_) &&
      WholeMonitor(hwnd_, monitor) && ::GetWindowRect(hwnd_, &now) &&
      !::EqualRect(&now, &monitor)) {
    placement = 0;
  }
  ::SetWindowPos(hwnd_, HWND_TOPMOST, monitor.left, monitor.top, monitor.right - monitor.left,
                 monitor.bottom - monitor.top, placement);
}

void NativeForm::Mute() {
  muted_ = true;
}

void NativeForm::Destroy() {
  muted_ = true;
  window_.reset();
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
    metrics.scaleWidth = TwipsX(client.right - client.left);
    metrics.scaleHeight = TwipsY(client.bottom - client.top);
    metrics.width = TwipsX(outer.right - outer.left);
    metrics.height = TwipsY(outer.bottom - outer.top);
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

// --- Controls ---

void NativeForm::ControlChanged(Control& control, ControlProperty property) {
  NativeControl* native = Find(control);
  if (!native || !hwnd_ || muted_) return;
  const ControlKind kind = control.Kind();
  if (kind == ControlKind::Image) {
    if (property == ControlProperty::Text) return;
    // Repaint where the picture was and where it is now; the picture is
    // scaled again at the next paint if its size changed.
    HWND surface = SurfaceWindow(ContainerOf(control));
    if (!surface) return;
    ::InvalidateRect(surface, &native->placed, TRUE);
    native->placed = PixelRect(control);
    ::InvalidateRect(surface, &native->placed, TRUE);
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
      // when the box is shown. The set-password panel's caption blinks
      // twice a second behind the unlock panel, and each ShowWindow costs
      // about 0.3 ms of CPU under Wine, half of it in the wineserver.
      if (const NativeControl* box = ByName(ContainerOf(control));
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
        // (the next panel is usually shown right after the last one is hidden).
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
      const RECT r = PixelRect(control);
      ::SetWindowPos(native->window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      break;
    }
  }
}

void NativeForm::StartTimer(Control& timer) {
  const NativeControl* native = Find(timer);
  if (native && hwnd_ && !muted_) ::SetTimer(hwnd_, native->id, timer.Interval(), nullptr);
}

void NativeForm::StopTimer(Control& timer) {
  const NativeControl* native = Find(timer);
  if (native && hwnd_) ::KillTimer(hwnd_, native->id);
}

// Shows or hides the controls of a picture box as they stand now, where that
// was put off while the box was hidden.
void NativeForm::ApplyPendingVisibility(const NativeControl& box) {
  for (NativeControl& native : controls_) {
    if (!native.visibilityPending || ContainerOf(*native.control) != box.control->Name()) continue;
    native.visibilityPending = false;
    if (native.window) ::ShowWindow(native.window, native.control->Visible() ? SW_SHOWNA : SW_HIDE);
  }
}

// --- Focus ---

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

// --- Messages ---

LRESULT CALLBACK NativeForm::FormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  NativeForm* self = nullptr;
  if (message == WM_NCCREATE) {
    self = static_cast<NativeForm*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->hwnd_ = window;
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  } else {
    self = reinterpret_cast<NativeForm*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  }
  if (!self) return ::DefWindowProcW(window, message, wParam, lParam);
  // Empty only while the object is being destroyed, which then outlasts this message.
  const std::shared_ptr<NativeForm> keep = self->weak_from_this().lock();
  if (message == WM_NCDESTROY) {
    ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    self->hwnd_ = nullptr;
    self->muted_ = true;
    self->window_.release();  // gone already, whoever destroyed it
    return ::DefWindowProcW(window, message, wParam, lParam);
  }
  // Nothing thrown in a handler may unwind through the system's code.
  try {
    return self->OnFormMessage(window, message, wParam, lParam);
  } catch (...) {
    ::OutputDebugStringW(L"Tavirel: a window message handler failed\n");
    return message == WM_CLOSE ? 0 : ::DefWindowProcW(window, message, wParam, lParam);
  }
}

LRESULT CALLBACK NativeForm::PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  NativeForm* self = nullptr;
  if (message == WM_NCCREATE) {
    self = static_cast<NativeForm*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  } else {
    self = reinterpret_cast<NativeForm*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  }
  if (!self) return ::DefWindowProcW(window, message, wParam, lParam);
  const std::shared_ptr<NativeForm> keep = self->weak_from_this().lock();
  if (message == WM_NCDESTROY) {
    ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    return ::DefWindowProcW(window, message, wParam, lParam);
  }
  try {
    return self->OnPanelMessage(window, message, wParam, lParam);
  } catch (...) {
    ::OutputDebugStringW(L"Tavirel: a picture box message handler failed\n");
    return ::DefWindowProcW(window, message, wParam, lParam);
  }
}

bool NativeForm::OnParentMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                 LRESULT& result) {
  switch (message) {
    case WM_COMMAND: {
      result = 0;
      // Commands without a control (menus, and the dialog manager's IDOK and
      // IDCANCEL for Enter and Esc) confirm nothing.
      NativeControl* native = ByWindow(reinterpret_cast<HWND>(lParam));
      if (!native || muted_) return true;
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
    case WM_CTLCOLORBTN:
      result = ControlColor(message, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam),
                            window);
      return true;
    default:
      return false;
  }
}

LRESULT NativeForm::OnPanelMessage(HWND panel, UINT message, WPARAM wParam, LPARAM lParam) {
  if (muted_) return ::DefWindowProcW(panel, message, wParam, lParam);
  LRESULT result = 0;
  if (OnParentMessage(panel, message, wParam, lParam, result)) return result;
  const NativeControl* box = ByWindow(panel);
  const std::string_view name = box ? box->control->Name() : std::string_view();
  switch (message) {
    case WM_ERASEBKGND:
      if (!box) break;
      PaintSurface(reinterpret_cast<HDC>(wParam), name, panel);
      return 1;
    case WM_PRINTCLIENT:
      if (!box) break;
      PaintSurface(reinterpret_cast<HDC>(wParam), name, panel);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = ::BeginPaint(panel, &paint);
      if (paint.fErase && box) PaintSurface(dc, name, panel);
      ::EndPaint(panel, &paint);
      return 0;
    }
    default:
      break;
  }
  return ::DefWindowProcW(panel, message, wParam, lParam);
}

LRESULT NativeForm::OnFormMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Being created or destroyed: the form may be gone (at exit) or not yet
  // loaded, so nothing here touches it. A close request is still refused.
  if (muted_) return message == WM_CLOSE ? 0 : ::DefWindowProcW(window, message, wParam, lParam);
  LRESULT result = 0;
  if (OnParentMessage(window, message, wParam, lParam, result)) return result;
  switch (message) {
    case WM_ERASEBKGND:
      PaintSurface(reinterpret_cast<HDC>(wParam), {}, window);
      return 1;
    case WM_PRINTCLIENT:
      PaintSurface(reinterpret_cast<HDC>(wParam), {}, window);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = ::BeginPaint(window, &paint);
      if (paint.fErase) PaintSurface(dc, {}, window);
      ::EndPaint(window, &paint);
      return 0;
    }
    case WM_TIMER:
      if (NativeControl* native = ById(wParam); native && !muted_) {
        runtime_.TimerTicked(*native->control);
      }
      return 0;
    case WM_MOVE:
      placementChanged_ = true;
      return 0;
    case WM_SIZE:
      placementChanged_ = true;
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
        if (WholeMonitor(window, monitor)) {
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
      if (!muted_) runtime_.CloseRequested(form_, UnloadMode::CloseRequest);
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;  // never stand in the way of logging off or shutting down
    case WM_MOUSEMOVE:
      // Also the notification icon's callback, which carries the mouse
      // message that happened over the icon in lParam.
      if (!muted_) runtime_.MouseMoved(form_, LOWORD(lParam));
      return 0;
    case WM_ACTIVATE:
      OnActivate(wParam);
      return 0;
    case kFixFocusMessage:
      FixFocus();
      return 0;
    default:
      if (message == desktop_.taskbarCreated && message != 0) {
        if (!muted_) runtime_.TaskbarCreated(form_);
        return 0;
      }
      break;
  }
  return ::DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace tavirel::win32
