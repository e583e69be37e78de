// The soak: a hundred lock and unlock cycles from the panel's "开启锁屏",
// then the lock window left up for ten minutes with the idle monitor
// running (its 23 ms topmost call, its blinking captions, the monitor's
// checks and, after three idle minutes, its locks on top of the lock). The
// process's GDI objects, USER objects and private bytes are printed at the
// start, after a few warm-up cycles and at the end, and must not grow from
// the warm-up figures by more than a small fixed slack: far less than the
// measured cycles, so that a leak of one object per cycle fails.
//
// CTest runs it under the label "soak", on a Wine desktop of its own, while
// the other end-to-end tests run (see tools/test). TAVIREL_SOAK_CYCLES and
// TAVIREL_SOAK_MINUTES shorten it for a trial run.
//
// ResourceGauges checks the gauges themselves on this process: each object
// made is seen, each one freed is seen to go.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "tests/e2e/control_panel.h"
#include "tests/e2e/idle_monitor.h"
#include "tests/e2e/resource_use.h"
#include "tests/e2e/tavirel_fixture.h"

namespace tavirel::e2e {
namespace {

using Clock = std::chrono::steady_clock;

// The positive number in the environment variable, or `fallback`.
int FromEnvironment(const char* name, int fallback) {
  const char* value = std::getenv(name);
  if (!value || !*value) return fallback;
  const int parsed = std::atoi(value);
  return parsed > 0 ? parsed : fallback;
}

constexpr int kWarmUpCycles = 5;
// What may come on top of the warm-up figures by the end: caches that fill
// late, a heap that is a little more fragmented.
constexpr long kGdiSlack = 8;
constexpr long kUserSlack = 4;
constexpr std::uint64_t kPrivateBytesSlack = 1024 * 1024;

// Whether `now` has grown from `base` by no more than the slack.
bool Within(const ResourceUse& now, const ResourceUse& base) {
  return now.gdiObjects <= base.gdiObjects + kGdiSlack &&
         now.userObjects <= base.userObjects + kUserSlack &&
         now.privateBytes <= base.privateBytes + kPrivateBytesSlack;
}

class Soak : public TavirelTest {
 protected:
  // The program's resource use now, printed after `when`.
  ResourceUse Measure(const Process& app, const char* when) {
    const std::optional<ResourceUse> use = MeasureResourceUse(app.Id());
    EXPECT_TRUE(use.has_value()) << "cannot read the resource use of process " << app.Id();
    std::printf("%-44s %s\n", when, use ? Describe(*use).c_str() : "unknown");
    std::fflush(stdout);
    return use.value_or(ResourceUse{});
  }

  // "开启锁屏" on the panel, then the password, as a user does.
  void Cycle(const Process& app, const ControlPanel& panel) {
    LockWindow lock;
    ASSERT_NO_FATAL_FAILURE(LockFromThePanel(app, panel, lock));
    ASSERT_NO_FATAL_FAILURE(lock.TypeIntoBox(L"abc"));
    ASSERT_TRUE(lock.ClickUnlockUntilGone(&lostClicks_))
        << "the lock window is still there after the right password: " << Describe(lock.Window());
  }

  // "开启锁屏" on the panel, until the lock window shows its unlock panel.
  void LockFromThePanel(const Process& app, const ControlPanel& panel, LockWindow& lock) {
    ASSERT_TRUE(ClickUntilItTakes(
        panel.LockNowButton(),
        [&] { return LockWindow::WaitForEitherPanel(app.Id(), 0ms).has_value(); }, &lostClicks_))
        << "\"开启锁屏\" raises no lock window";
    ASSERT_NO_FATAL_FAILURE(lock.WaitForUnlockPanel(app));
  }

  int lostClicks_ = 0;
};

TEST_F(Soak, LockUnlockCyclesAndTenLockedMinutesLeakNothing) {
  const int cycles = FromEnvironment("TAVIREL_SOAK_CYCLES", 100);
  const int minutes = FromEnvironment("TAVIREL_SOAK_MINUTES", 10);
  ASSERT_GT(cycles - kWarmUpCycles, kGdiSlack + kUserSlack)
      << "too few cycles for a leak of one object per cycle to show";
  std::printf("%d lock and unlock cycles (%d to warm up), then %d minutes locked\n", cycles,
              kWarmUpCycles, minutes);

  RunningProgram app;
  ASSERT_NO_FATAL_FAILURE(StartLocked(app));
  ASSERT_NO_FATAL_FAILURE(app.lock.Unlock());
  const std::optional<ControlPanel> panel = ControlPanel::Find(app.process->Id());
  ASSERT_TRUE(panel.has_value()) << "no control panel";
  const IdleMonitor monitor(app.process->Id());
  ASSERT_TRUE(monitor.Runs()) << "the idle monitor is not running";
  const ResourceUse start = Measure(*app.process, "at the start:");
  ASSERT_TRUE(panel->ShowByIconMessage()) << "the panel does not come up";

  for (int i = 1; i <= kWarmUpCycles; ++i) ASSERT_NO_FATAL_FAILURE(Cycle(*app.process, *panel));
  Pause(1s);
  const ResourceUse base = Measure(*app.process, "after the warm-up cycles:");
  std::printf("(%s)\n", Sources(base).c_str());

  for (int i = kWarmUpCycles + 1; i <= cycles; ++i) {
    ASSERT_NO_FATAL_FAILURE(Cycle(*app.process, *panel)) << "cycle " << i;
    if (i % 25 == 0 || i == cycles) {
      Measure(*app.process, ("after " + std::to_string(i) + " cycles:").c_str());
    }
  }

  // Locked, untouched, with the monitor running.
  LockWindow lock;
  ASSERT_NO_FATAL_FAILURE(LockFromThePanel(*app.process, *panel, lock));
  const auto lockedAt = Clock::now();
  for (int minute = 1; minute <= minutes; ++minute) {
    const auto due = lockedAt + std::chrono::minutes(minute);
    Pause(std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now()));
    ASSERT_TRUE(app.process->Running()) << "the program ended after " << minute << " minutes";
    lock.ExpectLockedScreen();
    ASSERT_TRUE(monitor.Runs()) << "the idle monitor stopped";
    Measure(*app.process, ("locked, minute " + std::to_string(minute) + ":").c_str());
  }
  ASSERT_NO_FATAL_FAILURE(lock.TypeIntoBox(L"abc"));
  ASSERT_TRUE(lock.ClickUnlockUntilGone(&lostClicks_));
  std::printf("%d clicks of the driver came to nothing and were repeated\n", lostClicks_);

  // The unloaded lock window's objects go once its handler has returned.
  Pause(1s);
  ResourceUse end{};
  WaitUntil([&] {
    const std::optional<ResourceUse> now = MeasureResourceUse(app.process->Id());
    if (now) end = *now;
    return now && Within(end, base);
  });
  std::printf("%-44s %s\n", "at the end:", Describe(end).c_str());
  std::printf(
      "growth since the warm-up: GDI %+ld, USER %+ld, private %+.2f MiB "
      "(start: %s)\n",
      end.gdiObjects - base.gdiObjects, end.userObjects - base.userObjects,
      (static_cast<double>(end.privateBytes) - static_cast<double>(base.privateBytes)) /
          (1024.0 * 1024.0),
      Describe(start).c_str());
  EXPECT_LE(end.gdiObjects, base.gdiObjects + kGdiSlack) << "GDI objects leak";
  EXPECT_LE(end.userObjects, base.userObjects + kUserSlack) << "USER objects leak";
  EXPECT_LE(end.privateBytes, base.privateBytes + kPrivateBytesSlack) << "memory leaks";
  EXPECT_TRUE(app.process->Running());
}

// --- The gauges themselves ---

// A window procedure that leaves everything to the default one.
LRESULT CALLBACK PlainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return ::DefWindowProcW(window, message, wParam, lParam);
}

TEST(ResourceGauges, SeeEachObjectAndAllocationOfAProcessComeAndGo) {
  const DWORD self = ::GetCurrentProcessId();
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = &PlainWindowProc;
  windowClass.hInstance = ::GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"TavirelE2eGauge";
  ::RegisterClassExW(&windowClass);
  // A first window, so that what the system makes once per thread is there.
  HWND first = ::CreateWindowExW(0, windowClass.lpszClassName, L"", WS_POPUP, 0, 0, 10, 10, nullptr,
                                 nullptr, windowClass.hInstance, nullptr);
  ASSERT_NE(first, nullptr);

  const std::optional<ResourceUse> before = MeasureResourceUse(self);
  ASSERT_TRUE(before.has_value());
  std::printf("%s (%s)\n", Describe(*before).c_str(), Sources(*before).c_str());

  constexpr int kBitmaps = 10;
  constexpr int kWindows = 3;  // each with two children
  constexpr std::size_t kBytes = 16u << 20;
  std::vector<HBITMAP> bitmaps;
  for (int i = 0; i < kBitmaps; ++i) bitmaps.push_back(::CreateBitmap(8, 8, 1, 32, nullptr));
  std::vector<HWND> windows;
  for (int i = 0; i < kWindows; ++i) {
    HWND window = ::CreateWindowExW(0, windowClass.lpszClassName, L"", WS_POPUP, 0, 0, 10, 10,
                                    nullptr, nullptr, windowClass.hInstance, nullptr);
    for (int child = 0; child < 2; ++child) {
      ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 5, 5, window, nullptr,
                        windowClass.hInstance, nullptr);
    }
    windows.push_back(window);
  }
  void* memory = ::VirtualAlloc(nullptr, kBytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  ASSERT_NE(memory, nullptr);
  std::memset(memory, 1, kBytes);

  const std::optional<ResourceUse> during = MeasureResourceUse(self);
  ASSERT_TRUE(during.has_value());
  EXPECT_EQ(during->gdiObjects - before->gdiObjects, kBitmaps);
  EXPECT_GE(during->userObjects - before->userObjects, kWindows * 3);
  EXPECT_GE(during->privateBytes - before->privateBytes, kBytes);

  for (HBITMAP bitmap : bitmaps) ::DeleteObject(bitmap);
  for (HWND window : windows) ::DestroyWindow(window);
  ::VirtualFree(memory, 0, MEM_RELEASE);
  const std::optional<ResourceUse> after = MeasureResourceUse(self);
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(after->gdiObjects, before->gdiObjects);
  EXPECT_EQ(after->userObjects, before->userObjects);
  EXPECT_LT(after->privateBytes, before->privateBytes + kBytes / 4);
  ::DestroyWindow(first);
}

}  // namespace
}  // namespace tavirel::e2e
