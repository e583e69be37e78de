/*
 * Checks from outside whether a window is a locked screen, only reading its state, position and
 * z-order. NotLocked and NotWhole each return the first problem they find as text, or an empty
 * string when there is none. The public functions poll these with WaitUntil and report the last
 * problem seen when the wait runs out. StaysInFront instead samples the window under the monitor's
 * middle every 5 ms for a fixed time and fails on any miss.
 */
#include "tests/e2e/locked_screen.h"

#include <string>

#include "tests/e2e/waiting.h"
#include "tests/e2e/window_queries.h"

namespace tavirel::e2e {

namespace {

// What keeps the window from being a locked screen now; empty when nothing.
std::string NotLocked(HWND window) {
  if (!::IsWindowVisible(window)) return "the lock window is not visible: " + Describe(window);
  // NotOnTop's own message is returned as it stands.
  if (std::string problem = NotOnTop(window); !problem.empty()) return problem;
  const RECT monitor = MonitorRectOf(window);
  const RECT rect = WindowRectOf(window);
  // Equality is exact, so a window even one pixel short of its monitor fails.
  if (!::EqualRect(&monitor, &rect)) {
    return "the lock window lies at " + Describe(rect) + ", the monitor at " + Describe(monitor);
  }
  // RECT right and bottom are exclusive, so on a 1920x1080 monitor at the origin the corner probes
  // use x 1919 and y 1079.
  const LONG right = monitor.right - 1;
  const LONG bottom = monitor.bottom - 1;
  const LONG middle = (monitor.left + monitor.right) / 2;
  const POINT probes[] = {{monitor.left, monitor.top},
                          {right, monitor.top},
                          {monitor.left, bottom},
                          {right, bottom},
                          Centre(monitor),
                          {middle, bottom - 10}};
  for (const POINT probe : probes) {
    const HWND root = RootWindowAt(probe);
    // The root window at the point is compared, so a child control of the lock window counts as
    // the window itself.
    if (root != window) {
      return "at (" + std::to_string(probe.x) + "," + std::to_string(probe.y) + ") lies " +
             Describe(root);
    }
  }
  return {};
}

// What keeps a held window of `process` from being whole; empty when nothing.
std::string NotWhole(HWND window) {
  if (!::IsWindow(window)) return "the window does not exist";
  if (!::IsWindowVisible(window)) return "not visible";
  // Either the WS_CHILD style or an immediate parent other than the desktop counts as a parent.
  if (HasStyle(window, WS_CHILD) || ::GetAncestor(window, GA_PARENT) != ::GetDesktopWindow()) {
    return "a child of " + Describe(::GetAncestor(window, GA_PARENT));
  }
  RECT box;
  // GetWindowRgnBox returns ERROR when no region is set, so any other result means the window was
  // cut to a region.
  if (::GetWindowRgnBox(window, &box) != ERROR) return "cut down to a region " + Describe(box);
  if (HasExStyle(window, WS_EX_LAYERED)) return "layered";
  if (HasExStyle(window, WS_EX_TRANSPARENT)) return "transparent to clicks";
  if (!::IsWindowEnabled(window)) return "disabled";
  if (!HasExStyle(window, WS_EX_TOPMOST)) return "not topmost";
  DWORD own = 0;
  ::GetWindowThreadProcessId(window, &own);
  const auto ofAnother = [own](HWND other) {
    DWORD process = 0;
    ::GetWindowThreadProcessId(other, &process);
    // Windows of the lock window's own process never count, and neither do invisible windows of
    // other processes.
    return process != own && ::IsWindowVisible(other);
  };
  // GW_HWNDPREV walks up the z-order from the window towards the top.
  for (HWND above = ::GetWindow(window, GW_HWNDPREV); above;
       above = ::GetWindow(above, GW_HWNDPREV)) {
    if (ofAnother(above)) return "another program's window lies above it: " + Describe(above);
  }
  for (HWND inside : Descendants(window)) {
    if (ofAnother(inside)) return "another program's window lies inside it: " + Describe(inside);
  }
  const RECT monitor = MonitorRectOf(window);
  const RECT rect = WindowRectOf(window);
  if (!::EqualRect(&monitor, &rect)) {
    return "it lies at " + Describe(rect) + ", its monitor at " + Describe(monitor);
  }
  return {};
}

}  // namespace

Outcome WaitForLockedScreen(HWND window) {
  std::string problem;
  if (!WaitUntil([&] {
        problem = NotLocked(window);
        return problem.empty();
      })) {
    // `problem` holds the text from the last look before the timeout.
    return Outcome::Failed(problem);
  }
  return Outcome::Done();
}

Outcome WaitUntilWhole(HWND window, std::chrono::milliseconds within) {
  std::string problem;
  if (!WaitUntil(
          [&] {
            problem = NotWhole(window);
            return problem.empty();
          },
          within)) {
    return Outcome::Failed("the lock window, " + std::to_string(within.count()) +
                           " ms after the attempt: " + problem);
  }
  return Outcome::Done();
}

Outcome StaysInFront(HWND window, std::chrono::milliseconds duration) {
  const POINT middle = Centre(MonitorRectOf(window));
  int looks = 0;
  int elsewhere = 0;
  HWND seen = nullptr;
  const auto end = std::chrono::steady_clock::now() + duration;
  // With 5 ms pauses, a 1 s duration gives at most about 200 looks.
  while (std::chrono::steady_clock::now() < end) {
    const HWND root = RootWindowAt(middle);
    ++looks;
    if (root != window) {
      ++elsewhere;
      seen = root;
    }
    Pause(5ms);
  }
  // A single miss fails the check; `seen` keeps the last other window found there.
  if (elsewhere != 0) {
    return Outcome::Failed("of " + std::to_string(looks) + " looks at the middle of the screen, " +
                           std::to_string(elsewhere) + " found another window in front, such as " +
                           Describe(seen));
  }
  return Outcome::Done();
}

}  // namespace tavirel::e2e
