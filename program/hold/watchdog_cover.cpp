#include "program/hold/watchdog_cover.h"

#include <cstdint>

#include "forms/lock_cover.h"

#include "program/windows/held_window.h"
#include "program/windows/window_context.h"

namespace tavirel::win32 {

namespace {

constexpr wchar_t kWatchdogCoverClass[] = L"TavirelWatchdogCover";
// The average of the lock window's picture (lock/res/background.jpg).
constexpr COLORREF kPictureAverage = RGB(27, 55, 90);
constexpr LONG_PTR kStyle = WS_POPUP;
// What the system adds to the style of a shown popup.
constexpr LONG_PTR kSystemStyle = WS_VISIBLE | WS_CLIPSIBLINGS;
constexpr LONG_PTR kExStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;

bool IsParented(HWND window) {
  return ::GetAncestor(window, GA_PARENT) != ::GetDesktopWindow();
}

// A visible window of another process than this one and `comesOver` over
// `monitor` lies above `window`.
bool SomethingAbove(HWND window, const RECT& monitor, DWORD comesOver) {
  const DWORD self = ::GetCurrentProcessId();
  for (HWND above = ::GetWindow(window, GW_HWNDPREV); above;
       above = ::GetWindow(above, GW_HWNDPREV)) {
    DWORD process = 0;
    ::GetWindowThreadProcessId(above, &process);
    RECT place{}, overlap{};
    if (process != self && process != comesOver && ::IsWindowVisible(above) &&
        ::GetWindowRect(above, &place) && ::IntersectRect(&overlap, &place, &monitor)) {
      return true;
    }
  }
  return false;
}

}  // namespace

WatchdogCover::WatchdogCover() {
  const HINSTANCE module = ::GetModuleHandleW(nullptr);
  colour_.reset(::CreateSolidBrush(kPictureAverage));
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = &WatchdogCover::WindowProc;
  windowClass.hInstance = module;
  windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = colour_.get();
  windowClass.lpszClassName = kWatchdogCoverClass;
  if (!::RegisterClassExW(&windowClass)) {
    ReportFailure(u"registering the watchdog's cover", SystemMessage(::GetLastError()));
    return;
  }
  active_ = this;
  applying_ = true;
  owner_.reset(::CreateWindowExW(WS_EX_TOOLWINDOW, kWatchdogCoverClass, L"", WS_POPUP, 0, 0, 0, 0,
                                 nullptr, nullptr, module, nullptr));
  ::EnumDisplayMonitors(nullptr, nullptr, &WatchdogCover::AddMonitor,
                        reinterpret_cast<LPARAM>(this));
  for (Cover& cover : covers_) {
    const RECT& m = cover.monitor;
    cover.window.reset(::CreateWindowExW(kExStyle, kWatchdogCoverClass, L"", kStyle, m.left, m.top,
                                         m.right - m.left, m.bottom - m.top, owner_.get(), nullptr,
                                         module, nullptr));
    if (!cover.window) {
      ReportFailure(u"making the watchdog's cover", SystemMessage(::GetLastError()));
    }
  }
  applying_ = false;
}

WatchdogCover::~WatchdogCover() {
  Show(false);
  destroying_ = true;
  covers_.clear();
  owner_.reset();
  if (active_ == this) active_ = nullptr;
}

BOOL CALLBACK WatchdogCover::AddMonitor(HMONITOR, HDC, RECT* rect, LPARAM self) {
  reinterpret_cast<WatchdogCover*>(self)->covers_.push_back({UniqueWindow(), *rect});
  return TRUE;
}

void WatchdogCover::Place(const Cover& cover, bool onTop) const {
  const RECT& m = cover.monitor;
  ::SetWindowPos(cover.window.get(), HWND_TOPMOST, m.left, m.top, m.right - m.left,
                 m.bottom - m.top, SWP_SHOWWINDOW | SWP_NOACTIVATE | (onTop ? 0 : SWP_NOZORDER));
}

void WatchdogCover::Show(bool show) {
  if (show == showing_) return;
  showing_ = show;
  applying_ = true;
  if (show) {
    for (const Cover& cover : covers_) Place(cover, true);
    shellKeys_ = ShellKeyFilter();
    keys_.reset(::SetWindowsHookExW(WH_KEYBOARD_LL, &WatchdogCover::KeyProc,
                                    ::GetModuleHandleW(nullptr), 0));
    if (!keys_) ReportFailure(u"keeping the keys under the cover", SystemMessage(::GetLastError()));
    // Read once the hook is in place, as the lock's own hook does.
    for (const std::uint32_t key : ShellKeyFilter::kTrackedKeys) {
      if (::GetAsyncKeyState(static_cast<int>(key)) < 0) shellKeys_.AlreadyDown(key);
    }
  } else {
    keys_.reset();
    for (const Cover& cover : covers_) {
      ::SetWindowPos(cover.window.get(), nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  applying_ = false;
}

void WatchdogCover::KeepWhole(DWORD comesOver) {
  applying_ = true;
  for (const Cover& cover : covers_) {
    const HWND window = cover.window.get();
    if (!window) continue;
    if (!showing_) {
      // Shown by nobody but the watchdog.
      if (::IsWindowVisible(window)) {
        ::SetWindowPos(window, nullptr, 0, 0, 0, 0,
                       SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      continue;
    }
    const LONG_PTR style = ::GetWindowLongPtrW(window, GWL_STYLE);
    if ((style & ~kSystemStyle) != kStyle) {
      ::SetWindowLongPtrW(window, GWL_STYLE, (style & kSystemStyle) | kStyle);
    }
    if (IsParented(window)) ::SetParent(window, nullptr);
    // Minimized by another program's ShowWindow: its style alone cannot undo that.
    if (::IsIconic(window)) ::ShowWindow(window, SW_SHOWNOACTIVATE);
    if (::GetWindowLongPtrW(window, GWL_EXSTYLE) != kExStyle) {
      ::SetWindowLongPtrW(window, GWL_EXSTYLE, kExStyle);
    }
    RECT box{};
    if (::GetWindowRgnBox(window, &box) != ERROR) ::SetWindowRgn(window, nullptr, TRUE);
    RECT place{};
    const bool onTop = SomethingAbove(window, cover.monitor, comesOver);
    if (onTop || !::IsWindowVisible(window) || !::GetWindowRect(window, &place) ||
        !::EqualRect(&place, &cover.monitor)) {
      Place(cover, onTop);
    }
  }
  applying_ = false;
}

LRESULT CALLBACK WatchdogCover::WindowProc(HWND window, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
  return AtTheEdge(
      u"a message to the watchdog's cover",
      [&] { return Receive(window, message, wParam, lParam); },
      [&] { return message == WM_CLOSE ? 0 : ::DefWindowProcW(window, message, wParam, lParam); });
}

LRESULT WatchdogCover::Receive(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WatchdogCover* const self = active_;
  const bool ownChange = !self || self->applying_;
  switch (message) {
    case WM_DESTROY:
    case WM_NCDESTROY:
      // Another program's message changes nothing.
      if (self && !self->destroying_) return 0;
      break;
    case WM_CLOSE:
    case WM_SYSCOMMAND:
      return 0;  // nothing closes, moves or minimizes it
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATEANDEAT;  // a click neither activates it nor goes anywhere
    case WM_WINDOWPOSCHANGING:
      if (!ownChange) {
        // Another program's move, resize, new place in the order, hide or show.
        auto* position = reinterpret_cast<WINDOWPOS*>(lParam);
        position->flags |= SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER;
        position->flags &= ~(SWP_HIDEWINDOW | SWP_SHOWWINDOW);
      }
      return 0;
    case WM_WINDOWPOSCHANGED:
      // Hidden by another program's ShowWindow, which the system carries
      // out whatever the cover answered before: shown again at once, where
      // it lies in the order.
      if (!ownChange && self->showing_ && !::IsWindowVisible(window)) {
        for (const Cover& cover : self->covers_) {
          if (cover.window.get() != window) continue;
          self->applying_ = true;
          self->Place(cover, false);
          self->applying_ = false;
        }
      }
      break;
    case WM_STYLECHANGING:
      if (!ownChange) {
        auto* styles = reinterpret_cast<STYLESTRUCT*>(lParam);
        styles->styleNew = styles->styleOld;
      }
      return 0;
    default:
      break;
  }
  return ::DefWindowProcW(window, message, wParam, lParam);
}

bool WatchdogCover::ForegroundIsALock() const {
  DWORD process = 0;
  ::GetWindowThreadProcessId(::GetForegroundWindow(), &process);
  return process != 0 && (process == locks_[0] || process == locks_[1]);
}

LRESULT CALLBACK WatchdogCover::KeyProc(int code, WPARAM wParam, LPARAM lParam) {
  const auto next = [&] { return ::CallNextHookEx(nullptr, code, wParam, lParam); };
  return AtTheEdge(
      u"the keyboard hook of the watchdog's cover",
      [&]() -> LRESULT {
        // The hook is there only while the cover shows.
        if (code != HC_ACTION || !active_ || !active_->showing_) return next();
        const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
        const bool down = wParam == WM_KEYDOWN || wParam == WM_SYSKEYDOWN;
        const bool shellKey = active_->shellKeys_.Swallow(key->vkCode, down);
        return CoverKeepsKey(shellKey, active_->ForegroundIsALock()) ? 1 : next();
      },
      next);
}

bool LockWindowHolds(DWORD process) {
  for (HWND window = ::FindWindowExW(nullptr, nullptr, kFormClass, nullptr); window;
       window = ::FindWindowExW(nullptr, window, kFormClass, nullptr)) {
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    if (owner != process || !::IsWindowVisible(window) || ::IsIconic(window) ||
        (::GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) == 0) {
      continue;
    }
    RECT place{}, monitor{};
    if (::GetWindowRect(window, &place) && WholeMonitor(window, monitor) &&
        ::EqualRect(&place, &monitor)) {
      return true;
    }
  }
  return false;
}

}  // namespace tavirel::win32
