#include "program/hold/held_window.h"

#include <cstdint>

#include "program/handles.h"
#include "program/window_context.h"

namespace tavirel::win32 {

namespace {

// When a process started, as a count of 100 ns intervals; 0 when unknown.
std::uint64_t StartTime(HANDLE process) {
  FILETIME created{}, exited{}, kernel{}, user{};
  if (!::GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
  return static_cast<std::uint64_t>(created.dwHighDateTime) << 32 | created.dwLowDateTime;
}

bool OfAnotherThread(HWND window) {
  return ::GetWindowThreadProcessId(window, nullptr) != ::GetCurrentThreadId();
}

BOOL CALLBACK CollectForeignChild(HWND child, LPARAM seen) {
  return AtTheEdge(
      u"the look inside a held window",
      [&] {
        if (OfAnotherThread(child) && ::IsWindowVisible(child)) {
          reinterpret_cast<SeenWindow*>(seen)->intruders.push_back(
              reinterpret_cast<ForeignWindow>(child));
        }
        return TRUE;
      },
      [] { return FALSE; });
}

// The visible windows of other threads at any depth inside `window`. A
// window inside a hidden one can be neither seen nor clicked: hidden
// children are passed over with what they hold, which saves most of the
// questions to the window server (under Wine, one for each window looked
// into), since the lock window's set-password panel stays hidden.
void CollectForeignInside(HWND window, SeenWindow& seen) {
  for (HWND child = ::GetWindow(window, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (!::IsWindowVisible(child)) continue;
    if (OfAnotherThread(child)) {
      seen.intruders.push_back(reinterpret_cast<ForeignWindow>(child));
    } else {
      ::EnumChildWindows(child, &CollectForeignChild, reinterpret_cast<LPARAM>(&seen));
    }
  }
}

// The visible windows of other threads above `window` that it owns.
void CollectForeignOwned(HWND window, SeenWindow& seen) {
  for (HWND above = ::GetWindow(window, GW_HWNDPREV); above;
       above = ::GetWindow(above, GW_HWNDPREV)) {
    if (::GetWindow(above, GW_OWNER) == window && OfAnotherThread(above) &&
        ::IsWindowVisible(above)) {
      seen.intruders.push_back(reinterpret_cast<ForeignWindow>(above));
    }
  }
}

int ShowCommand(ShowFix show) {
  switch (show) {
    case ShowFix::None:
      break;
    case ShowFix::Show:
      return SW_SHOW;
    case ShowFix::ShowMaximized:
      return SW_SHOWMAXIMIZED;
    case ShowFix::Restore:
      return SW_RESTORE;
    case ShowFix::ShowWithoutActivating:
      return SW_SHOWNOACTIVATE;
  }
  return SW_SHOW;
}

// Makes `window`, which the program has just put on top, the foreground
// window: the window whose thread gets the keys typed. Windows lets a
// process set the foreground only when it may (SetForegroundWindow's
// rules: it is the foreground process or was started by it, it received
// the last input event, there is no foreground window, the foreground lock
// has timed out, or the foreground process is being debugged); otherwise
// the call only flashes the window, and SetWindowPos activates it without
// the keyboard. A window that took the foreground under the lock (the page
// the lock opens, the Sticky Keys prompt, the Run box) would keep every key
// typed, the password too. So when the plain call is refused, it is made
// again with this thread's input attached to the foreground window's
// thread: the two threads then share one input state, which is the
// foreground's, and the call comes from within it. A foreground thread that
// does not answer is not attached to: the attached threads would wait on
// each other.
void TakeForeground(HWND window) {
  if (::GetForegroundWindow() == window) return;
  ::SetForegroundWindow(window);
  const HWND foreground = ::GetForegroundWindow();
  if (!foreground || foreground == window || ::IsHungAppWindow(foreground)) return;
  const DWORD theirs = ::GetWindowThreadProcessId(foreground, nullptr);
  const DWORD ours = ::GetCurrentThreadId();
  if (theirs == 0 || theirs == ours || !::AttachThreadInput(ours, theirs, TRUE)) return;
  ::SetForegroundWindow(window);
  ::AttachThreadInput(ours, theirs, FALSE);
}

}  // namespace

bool WholeMonitor(HWND window, RECT& rect) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (!::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) {
    return false;
  }
  rect = monitor.rcMonitor;
  return true;
}

ScreenRect ToScreenRect(const RECT& r) {
  return {r.left, r.top, r.right, r.bottom};
}

bool IsNewerInstancesLockWindow(HWND window) {
  DWORD processId = 0;
  if (!window || !::GetWindowThreadProcessId(window, &processId) ||
      processId == ::GetCurrentProcessId()) {
    return false;
  }
  ForeignForeground seen;
  wchar_t windowClass[32] = {};
  ::GetClassNameW(window, windowClass, 32);
  seen.formClass = std::wcscmp(windowClass, kFormClass) == 0;
  seen.visible = ::IsWindowVisible(window);
  seen.topmost = (::GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
  RECT place{}, monitor{};
  seen.overItsMonitor = ::GetWindowRect(window, &place) && WholeMonitor(window, monitor) &&
                        ToScreenRect(place) == ToScreenRect(monitor);
  // What costs a question to the system each, only for a window that may
  // still be one: this runs at every tick while another window is in front.
  if (!seen.formClass || !seen.visible || !seen.topmost || !seen.overItsMonitor) return false;
  const UniqueKernelObject process(
      ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
  if (!process) return false;
  static const std::uint64_t ownStart = StartTime(::GetCurrentProcess());
  seen.startedLater = StartTime(process.get()) > ownStart;
  static const std::optional<FileIdentity> ownFile = IdentityOf(ProgramFile());
  const std::optional<FileIdentity> theirFile = IdentityOf(ProgramFileOf(process.get()));
  seen.sameProgramFile = ownFile && theirFile == ownFile;
  return GivesWayTo(seen);
}

std::optional<WindowChange> HeardChange(UINT message) {
  std::optional<WindowChange> change;
  switch (message) {
    case WM_WINDOWPOSCHANGED:
      change = WindowChange::MovedOrSized;
      break;
    case WM_STYLECHANGED:
    case WM_ENABLE:
      change = WindowChange::Restyled;
      break;
    default:
      return std::nullopt;
  }
  return ::InSendMessage() ? change : std::nullopt;
}

void LookAtWindow(HWND window, const HeldWindowDesign& design, bool thorough, SeenWindow& seen) {
  // Within this process these are read from the window's own record, which
  // costs next to nothing; a region and the windows inside cost a question
  // to the window server each (under Wine), and wait for a thorough look.
  seen.exists = window && ::IsWindow(window);
  if (!seen.exists) return;
  const LONG_PTR style = ::GetWindowLongPtrW(window, GWL_STYLE);
  const LONG_PTR exStyle = ::GetWindowLongPtrW(window, GWL_EXSTYLE);
  seen.visible = ::IsWindowVisible(window);
  seen.minimized = (style & WS_MINIMIZE) != 0;
  seen.maximized = (style & WS_MAXIMIZE) != 0;
  seen.topmost = (exStyle & WS_EX_TOPMOST) != 0;
  seen.disabled = (style & WS_DISABLED) != 0;
  seen.foreignExStyle = (exStyle & design.foreignExStyle) != 0;
  seen.parented =
      (style & WS_CHILD) != 0 || ::GetAncestor(window, GA_PARENT) != ::GetDesktopWindow();
  seen.ownerChanged = ::GetWindow(window, GW_OWNER) != design.owner;
  if (!thorough) return;
  RECT box;
  seen.shaped = ::GetWindowRgnBox(window, &box) != ERROR;
  CollectForeignInside(window, seen);
  if (!seen.first) CollectForeignOwned(window, seen);
}

void FixWindow(HWND window, const HeldWindowDesign& design, const WindowFixes& fixes) {
  if (fixes.detach) {
    ::SetParent(window, nullptr);
    const LONG_PTR style = ::GetWindowLongPtrW(window, GWL_STYLE);
    ::SetWindowLongPtrW(window, GWL_STYLE, (style & ~static_cast<LONG_PTR>(WS_CHILD)) | WS_POPUP);
  }
  if (fixes.reown)
    ::SetWindowLongPtrW(window, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(design.owner));
  if (fixes.unshape) ::SetWindowRgn(window, nullptr, TRUE);
  if (fixes.restyle) {
    const LONG_PTR exStyle = ::GetWindowLongPtrW(window, GWL_EXSTYLE);
    ::SetWindowLongPtrW(window, GWL_EXSTYLE, exStyle & ~design.foreignExStyle);
  }
  if (fixes.enable) ::EnableWindow(window, TRUE);
  // Asynchronously: hiding a window of another thread waits on that thread
  // otherwise, and a program could hang it to hang the lock.
  for (const ForeignWindow other : fixes.hide) {
    ::ShowWindowAsync(reinterpret_cast<HWND>(other), SW_HIDE);
  }
  if (fixes.show != ShowFix::None) {
    ::ShowWindow(window, ShowCommand(fixes.show));
    if (!::IsWindow(window)) return;  // a handler of the change unloaded it
  }
  if (!fixes.toTop) return;
  UINT flags = fixes.coverAt ? 0 : SWP_NOMOVE | SWP_NOSIZE;
  if (!fixes.activate) flags |= SWP_NOACTIVATE | SWP_NOOWNERZORDER;
  // Styles changed above take effect with the frame recomputed and redrawn.
  if (fixes.detach || fixes.restyle) flags |= SWP_FRAMECHANGED;
  const ScreenRect at = fixes.coverAt.value_or(ScreenRect{});
  ::SetWindowPos(window, HWND_TOPMOST, at.left, at.top, at.right - at.left, at.bottom - at.top,
                 flags);
  if (fixes.activate) TakeForeground(window);
  if (fixes.restyle || fixes.unshape) {
    ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  }
}

}  // namespace tavirel::win32
