#include "program/windows/held_window.h"

#include <cstdint>
#include <cwchar>
#include <string>
#include <utility>
#include <vector>

#include "program/system/file_system.h"
#include "program/system/handles.h"
#include "program/windows/window_context.h"

namespace tavirel::win32 {

namespace {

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

namespace {

bool Overlap(const RECT& a, const RECT& b) {
  RECT both;
  return ::IntersectRect(&both, &a, &b) != FALSE;
}

// The system's input and accessibility tools: programs that Windows lets
// drive the user interface of others (their token has UI access, which only
// signed programs installed in Program Files or the system's folder get),
// and the on-screen and touch keyboards, the magnifier and the screen
// reader of the Windows folder.
bool IsInputTool(DWORD processId) {
  const UniqueKernelObject process(
      ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
  if (!process) return false;
  HANDLE token = nullptr;
  if (::OpenProcessToken(process.get(), TOKEN_QUERY, &token)) {
    const UniqueKernelObject owned(token);
    DWORD uiAccess = 0;
    DWORD size = 0;
    if (::GetTokenInformation(token, TokenUIAccess, &uiAccess, sizeof uiAccess, &size) &&
        uiAccess != 0) {
      return true;
    }
  }
  const std::wstring file = ProgramFileOf(process.get());
  wchar_t windows[MAX_PATH];
  const UINT length = ::GetWindowsDirectoryW(windows, MAX_PATH);
  if (length == 0 || length >= MAX_PATH || file.size() <= length ||
      ::CompareStringOrdinal(file.c_str(), static_cast<int>(length), windows,
                             static_cast<int>(length), TRUE) != CSTR_EQUAL) {
    return false;
  }
  const std::wstring name = file.substr(file.find_last_of(L'\\') + 1);
  for (const wchar_t* tool :
       {L"osk.exe", L"tabtip.exe", L"textinputhost.exe", L"magnify.exe", L"narrator.exe"}) {
    if (::CompareStringOrdinal(name.c_str(), -1, tool, -1, TRUE) == CSTR_EQUAL) return true;
  }
  return false;
}

// The same for a window above the lock: asked once for each window, since
// one that stays above (an input tool) is looked at on every tick.
bool IsInputToolsWindow(HWND window, DWORD processId) {
  static std::vector<std::pair<HWND, bool>> known;
  for (const auto& [seen, tool] : known) {
    if (seen == window) return tool;
  }
  const bool tool = IsInputTool(processId);
  if (known.size() >= 8) known.erase(known.begin());
  known.emplace_back(window, tool);
  return tool;
}

// The lock window of another process, when `window` is one.
std::optional<LockInFront> LockWindowOf(HWND window, DWORD processId, HANDLE standsInFor) {
  wchar_t windowClass[32] = {};
  ::GetClassNameW(window, windowClass, 32);
  if (std::wcscmp(windowClass, kFormClass) != 0) return std::nullopt;
  LockInFront lock;
  lock.window = reinterpret_cast<ForeignWindow>(window);
  lock.formClass = true;
  lock.visible = ::IsWindowVisible(window);
  lock.topmost = (::GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
  RECT place{}, monitor{};
  lock.overItsMonitor = ::GetWindowRect(window, &place) && WholeMonitor(window, monitor) &&
                        ToScreenRect(place) == ToScreenRect(monitor);
  // Its program file costs a few questions to the system: asked once for
  // each window, which keeps its process for its life.
  static HWND known = nullptr;
  static bool knownSameFile = false;
  if (window != known) {
    known = window;
    static const std::optional<FileIdentity> ownFile = IdentityOf(ProgramFile());
    const UniqueKernelObject process(
        ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    knownSameFile = process && ownFile && IdentityOf(ProgramFileOf(process.get())) == ownFile;
  }
  lock.sameProgramFile = knownSameFile;
  // The process it stands in for, while that runs: its id is no other's then.
  lock.standsInFor = standsInFor && ::GetProcessId(standsInFor) == processId &&
                     ::WaitForSingleObject(standsInFor, 0) == WAIT_TIMEOUT;
  return lock;
}

// The program's own windows that lie over the lock only when another
// program put them there: its other forms (the control panel, the idle
// monitor) and its dialog boxes (message boxes, the input box). Its covers
// hold the screen with the lock, and the system's windows in the process
// (an input method's) are the user's to type with.
bool GivesWayToTheLock(HWND window) {
  wchar_t windowClass[32] = {};
  if (::GetClassNameW(window, windowClass, 32) == 0) return false;
  return std::wcscmp(windowClass, kFormClass) == 0 || std::wcscmp(windowClass, L"#32770") == 0;
}

}  // namespace

void LookAround(HWND window, const RECT& monitor, HANDLE standsInFor, SeenWindow& seen) {
  const DWORD self = ::GetCurrentProcessId();
  bool below = false;
  for (HWND other = ::GetTopWindow(nullptr); other; other = ::GetWindow(other, GW_HWNDNEXT)) {
    if (other == window) {
      below = true;
      continue;
    }
    DWORD process = 0;
    ::GetWindowThreadProcessId(other, &process);
    RECT place{};
    if (!::IsWindowVisible(other) || !::GetWindowRect(other, &place) || !Overlap(place, monitor)) {
      continue;
    }
    if (process == self) {
      // The program's other windows give way to the lock as another
      // program's do: another program can put them on top too.
      if (!below && GivesWayToTheLock(other)) {
        seen.above.push_back({reinterpret_cast<ForeignWindow>(other), false});
      }
      continue;
    }
    if (!seen.lockInFront) seen.lockInFront = LockWindowOf(other, process, standsInFor);
    if (below) return;
    seen.above.push_back(
        {reinterpret_cast<ForeignWindow>(other), IsInputToolsWindow(other, process)});
  }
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
  if (fixes.behind) {
    // Right behind the lock in front: topmost as it is, never taking the foreground.
    ::SetWindowPos(window, reinterpret_cast<HWND>(*fixes.behind), 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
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
