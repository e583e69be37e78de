#include "bench/attack_times.h"

#include <cstddef>
#include <memory>
#include <random>
#include <string>

#include "bench/output.h"
#include "bench/timing.h"
#include "tests/e2e/attacks.h"
#include "tests/e2e/window_queries.h"

namespace tavirel::bench {

using tavirel::e2e::Height;
using tavirel::e2e::HiddenWindow;
using tavirel::e2e::Width;

const char* Describe(Attack attack) {
  switch (attack) {
    case Attack::kMovedOff:
      return "Moved off the screen (SetWindowPos)";
    case Attack::kHidden:
      return "Hidden (ShowWindow SW_HIDE)";
    case Attack::kCutDown:
      return "Cut down to a 1-pixel region (SetWindowRgn)";
    case Attack::kIntruder:
      return "Another program's window shown inside it (SetParent)";
  }
  return "";
}

namespace {

// The lock window under attack, and the monitor it covers when whole.
struct Target {
  HWND lock;
  RECT monitor;
};

// What keeps the lock window from being whole: visible and not minimized,
// over its whole monitor, with no window region, and the intruding window,
// when there is one, not visible. Null when nothing does. Cheap enough to
// look again every millisecond.
const char* NotWhole(const Target& target, HWND intruder) {
  if (!::IsWindow(target.lock)) return "the lock window is gone";
  if (!::IsWindowVisible(target.lock)) return "the lock window is not visible";
  if (::IsIconic(target.lock)) return "the lock window is minimized";
  const RECT rect = tavirel::e2e::WindowRectOf(target.lock);
  if (!::EqualRect(&rect, &target.monitor)) return "the lock window is not over its monitor";
  RECT box;
  if (::GetWindowRgnBox(target.lock, &box) != ERROR) return "the lock window has a region";
  if (intruder && ::IsWindowVisible(intruder)) return "the intruding window is visible";
  return nullptr;
}

// Makes the attack with the calls another program would make; ends the run
// when the system refuses one of them, as then there is nothing to time.
void Make(Attack attack, const Target& target, HWND intruder) {
  const HWND lock = target.lock;
  switch (attack) {
    case Attack::kMovedOff:
      if (!::SetWindowPos(lock, nullptr, target.monitor.right, target.monitor.top, 0, 0,
                          SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE)) {
        Fail("SetWindowPos of the lock window failed");
      }
      return;
    case Attack::kHidden:
      // Returns whether the window was visible before, not whether it worked.
      ::ShowWindow(lock, SW_HIDE);
      return;
    case Attack::kCutDown:
      // The system owns the region once it is given.
      if (!::SetWindowRgn(lock, ::CreateRectRgn(0, 0, 1, 1), TRUE)) {
        Fail("SetWindowRgn of the lock window failed");
      }
      return;
    case Attack::kIntruder: {
      // A child window, as the bypass tests make one (WS_CHILD first), over
      // the middle half of the lock window, whose client area is its monitor.
      const LONG_PTR style = ::GetWindowLongPtrW(intruder, GWL_STYLE);
      ::SetWindowLongPtrW(intruder, GWL_STYLE, (style & ~WS_POPUP) | WS_CHILD);
      if (!::SetParent(intruder, lock)) Fail("SetParent of a window into the lock window failed");
      const int width = Width(target.monitor);
      const int height = Height(target.monitor);
      ::SetWindowPos(intruder, HWND_TOP, width / 4, height / 4, width / 2, height / 2,
                     SWP_SHOWWINDOW);
      return;
    }
  }
}

// Undoes the attack as the driver can, when the program did not: so that the
// next attack, too, starts from a whole window.
void PutRight(Attack attack, const Target& target, HWND intruder) {
  const HWND lock = target.lock;
  switch (attack) {
    case Attack::kMovedOff:
      ::SetWindowPos(lock, nullptr, target.monitor.left, target.monitor.top, Width(target.monitor),
                     Height(target.monitor), SWP_NOZORDER | SWP_NOACTIVATE);
      return;
    case Attack::kHidden:
      ::ShowWindow(lock, SW_SHOWNA);
      return;
    case Attack::kCutDown:
      ::SetWindowRgn(lock, nullptr, TRUE);
      return;
    case Attack::kIntruder:
      ::ShowWindow(intruder, SW_HIDE);
      return;
  }
}

// Makes the attack once and times it: from just before its first call until
// a look finds the window whole, looking about every millisecond.
AttackTime MakeAndTime(Attack attack, const Target& target) {
  // The intruding window is made, hidden and unowned, before the clock
  // starts, and destroyed when the attack is over.
  std::unique_ptr<HiddenWindow> intruder;
  if (attack == Attack::kIntruder) {
    intruder = std::make_unique<HiddenWindow>();
    if (!intruder->Window()) Fail("cannot make the intruding window");
  }
  const HWND intruding = intruder ? intruder->Window() : nullptr;
  if (const char* problem = NotWhole(target, intruding)) {
    Fail(std::string("before the attack: ") + problem);
  }

  AttackTime time;
  const double start = NowMs();
  Make(attack, target, intruding);
  time.callMs = NowMs() - start;
  for (bool first = true;; first = false) {
    const bool whole = NotWhole(target, intruding) == nullptr;
    const double elapsed = NowMs() - start;
    if (first) time.seenBroken = !whole;
    if (whole) {
      time.ms = elapsed;
      return time;
    }
    if (elapsed > kAttackGiveUpMs) break;
    ::Sleep(1);
  }
  PutRight(attack, target, intruding);
  const char* problem = nullptr;
  if (!WaitFor([&] { return (problem = NotWhole(target, intruding)) == nullptr; }, 10000)) {
    Fail(std::string("the lock window not whole again after the driver put it right: ") + problem);
  }
  return time;
}

// "time to whole/time of the call", in whole ms, for the progress lines.
std::string Shown(const AttackTime& time) {
  const auto rounded = [](double ms) { return std::to_string(static_cast<int>(ms + 0.5)); };
  return (time.ms ? rounded(*time.ms) : "-") + "/" + rounded(time.callMs);
}

// Starts the program, makes the rounds of attacks on its lock window, then
// unlocks it and ends it.
AttackTimes AttackProgram(const Program& program, const std::vector<Probe>& probes) {
  Running running = Start(program);
  const DWORD id = running.info.dwProcessId;
  HWND lock = nullptr;
  if (!WaitFor([&] { return (lock = CoveringWindow(id, probes)) != nullptr; }, 30000)) {
    Fail(std::string(program.name) + " did not lock the screen");
  }
  ::Sleep(2000);  // start-up over: the watchdog, the notification icon
  const Target target{lock, tavirel::e2e::MonitorRectOf(lock)};
  std::mt19937 random(static_cast<std::mt19937::result_type>(NowMs() * 1000));
  std::uniform_int_distribution<DWORD> spread(0, kAttackSpreadMs - 1);
  AttackTimes times;
  for (int round = 0; round < kAttackRounds; ++round) {
    std::string line;
    for (std::size_t k = 0; k < kAttacks.size(); ++k) {
      ::Sleep(kAttackSettleMs + spread(random));
      const AttackTime time = MakeAndTime(kAttacks[k], target);
      times[k].push_back(time);
      line += ' ';
      line += Shown(time);
    }
    Progress(
        "bench: attacks on %s, round %d/%d, ms to whole/of the call (moved, hidden, region, "
        "child):%s\n",
        program.name, round + 1, kAttackRounds, line.c_str());
  }
  if (::WaitForSingleObject(running.info.hProcess, 0) == WAIT_OBJECT_0) {
    Fail(std::string(program.name) + " ended during the attacks");
  }
  Unlock(id);
  End(running, probes);
  return times;
}

}  // namespace

AttackRuns MeasureAttacks(const Programs& programs, const std::vector<Probe>& probes) {
  AttackRuns runs;
  runs.tavirel = AttackProgram(programs.tavirel, probes);
  if (programs.tavirelBefore) runs.before = AttackProgram(*programs.tavirelBefore, probes);
  return runs;
}

}  // namespace tavirel::bench
