// What the watchdog of a locked screen does beyond the bypass table's rows (the
// program ended while locked, WM_QUIT, the watchdog ended): the program it
// starts in the lock's place is refused to the user's programs from its start
// and watched until it has a watchdog of its own, and it is the user's again
// once unlocked; once the screen is unlocked nothing comes back; what happens
// when the program and its watchdog are ended together; and how the screen
// is covered from the moment the lock ends or stands still until a lock
// holds it again.
#include <gtest/gtest.h>

#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/attacks.h"
#include "tests/e2e/tavirel_fixture.h"
#include "tests/e2e/window_queries.h"

namespace tavirel::e2e {
namespace {

class Watchdog : public TavirelTest {
 protected:
  // Waits until the only process of the program file is `program`: its
  // watchdog, if it had one, has ended.
  void ExpectAlone(DWORD program) {
    EXPECT_TRUE(WaitUntil([&] { return ProcessesOf(Program()) == std::vector<DWORD>{program}; }))
        << ProcessesOf(Program()).size() << " processes of the program";
  }
  // Watches for a while that no process of the program file comes up.
  void ExpectNoneComesBack() {
    std::size_t seen = 0;
    WaitUntil(
        [&] {
          seen = std::max(seen, ProcessesOf(Program()).size());
          return false;
        },
        2s);
    EXPECT_EQ(seen, 0u) << "a process of the program came back";
  }
  // Starts the program locked and waits for its one watchdog: the ids of both.
  void StartLockedAndWatched(RunningProgram& app, DWORD& watchdog) {
    ASSERT_NO_FATAL_FAILURE(StartLocked(app));
    const DWORD locked = app.process->Id();
    ASSERT_TRUE(WaitUntil([&] {
      for (const DWORD id : ProcessesOf(Program())) {
        if (id != locked && ParentOf(id) != locked && !ThreadsOf(id).empty()) watchdog = id;
      }
      return watchdog != 0;
    })) << "no watchdog beside the locked program";
  }

  // The classes of the top-level windows of each process of the program.
  std::string Classes() {
    std::string classes;
    for (const DWORD id : ProcessesOf(Program())) {
      classes += std::to_string(id);
      classes += ':';
      for (const HWND window : TopLevelWindows(id)) {
        classes += ' ';
        classes += Utf8(ClassOf(window));
      }
      classes += "; ";
    }
    return classes;
  }

  // The watchdog of the locked process `locked`, once it has made its
  // cover (its hidden owner and a window for each monitor).
  DWORD WatchdogWithItsCover(DWORD locked) {
    DWORD watchdog = 0;
    EXPECT_TRUE(WaitUntil([&] {
      for (const DWORD id : ProcessesOf(Program())) {
        const std::vector<HWND> windows = TopLevelWindows(id);
        const auto covers = std::count_if(windows.begin(), windows.end(), [](HWND window) {
          return ClassOf(window) == kWatchdogCoverClass;
        });
        if (id != locked && covers >= 2 && HasNoWindowButTheWatchdogs(id)) watchdog = id;
      }
      return watchdog != 0;
    })) << "no watchdog with its cover; the windows of the program's processes: "
        << Classes();
    return watchdog;
  }

  // How the screen looked from the moment the lock stopped holding it.
  struct Looks {
    int looks = 0;
    int open = 0;             // looks from `coveredFrom` on that found it open
    std::string firstOpen;    // what the first of them found
    DWORD standIn = 0;        // the process whose lock window holds the screen at the end
    bool lockHidden = false;  // a look found the lock window `lock` hidden
  };

  // How soon after the lock's end, and after it stood still, every look must
  // find the screen covered. The goals (50 and 600 ms) are the benchmark's
  // (tools/bench); the test leaves room for a loaded machine and still fails
  // a program that waits for its stand-in (the end: 0.5 to 1.1 s, the
  // standstill: 2.5 to 3.4 s, measured).
  static constexpr std::chrono::milliseconds kCoveredAfterTheEnd{300};
  static constexpr std::chrono::milliseconds kCoveredAfterAStandstill{1200};

  // Looks at the screen every few milliseconds after the lock stopped at
  // `stoppedAt`, until `until` says to stop (given the one process whose
  // windows lie on top at all 25 points, or 0): from `coveredFrom` after the
  // stop, every look must find at each of 25 points over `monitor` a window
  // of a process of the program other than `stopped` on top, a lock or the
  // watchdog's cover. `lock`: a window whose visibility is followed too.
  Looks LookUntil(DWORD stopped, const RECT& monitor,
                  std::chrono::steady_clock::time_point stoppedAt,
                  std::chrono::milliseconds coveredFrom, HWND lock,
                  const std::function<bool(DWORD)>& until) {
    Looks seen;
    std::vector<DWORD> program = ProcessesOf(Program());
    const auto ofTheProgram = [&](DWORD id) {
      if (std::find(program.begin(), program.end(), id) != program.end()) return true;
      program = ProcessesOf(Program());
      return std::find(program.begin(), program.end(), id) != program.end();
    };
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
      const std::array<DWORD, 25> onTop = ProcessesOnTop(monitor);
      const auto at = std::chrono::steady_clock::now() - stoppedAt;
      ++seen.looks;
      if (lock && !::IsWindowVisible(lock)) seen.lockHidden = true;
      std::optional<std::size_t> open;
      for (std::size_t i = 0; i < onTop.size() && !open; ++i) {
        if (onTop[i] == 0 || onTop[i] == stopped || !ofTheProgram(onTop[i])) open = i;
      }
      if (open && at >= coveredFrom && seen.open++ == 0) {
        seen.firstOpen =
            "point " + std::to_string(*open) + " showed process " + std::to_string(onTop[*open]) +
            " " +
            std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(at).count()) +
            " ms after the stop";
        int shown = 0;
        for (HWND window = ::GetTopWindow(nullptr); window && shown < 6;
             window = ::GetWindow(window, GW_HWNDNEXT)) {
          if (!::IsWindowVisible(window)) continue;
          seen.firstOpen += "; ";
          seen.firstOpen += Describe(window);
          ++shown;
        }
      }
      const bool one = std::all_of(onTop.begin(), onTop.end(),
                                   [&](DWORD id) { return id != 0 && id == onTop.front(); });
      if (until(one ? onTop.front() : 0)) {
        seen.standIn = one ? onTop.front() : 0;
        return seen;
      }
      ::Sleep(2);
    }
    ADD_FAILURE() << "the screen did not come to the end of the looks in " << kPatience.count()
                  << " ms";
    return seen;
  }

  // Whether process `id` shows a window of the watchdog's class.
  static bool ShowsACover(DWORD id) {
    for (const HWND window : VisibleTopLevelWindows(id)) {
      if (ClassOf(window) == kWatchdogCoverClass) return true;
    }
    return false;
  }

  // The lock ended by `end` (with the handle the test has, as an
  // administrator can): covered at every look from the goal's 50 ms on until
  // the program the watchdog started shows its lock window and the cover
  // is gone; then that one unlocks with the stored password, and nothing of
  // the watchdog is left.
  void ExpectCoveredFromTheEnd(const std::function<void(RunningProgram&)>& end) {
    RunningProgram app;
    ASSERT_NO_FATAL_FAILURE(StartLocked(app));
    const DWORD locked = app.process->Id();
    const DWORD watchdog = WatchdogWithItsCover(locked);
    ASSERT_NE(watchdog, 0u);
    const RECT monitor = MonitorRectOf(app.lock.Window());
    EXPECT_FALSE(ShowsACover(watchdog)) << "the cover shows while the lock holds";
    const auto endedAt = std::chrono::steady_clock::now();
    end(app);
    const Looks seen =
        LookUntil(locked, monitor, endedAt, kCoveredAfterTheEnd, nullptr, [&](DWORD onTop) {
          return onTop != 0 && onTop != watchdog && LockWindow::VisibleOf(onTop) &&
                 !ShowsACover(watchdog);
        });
    EXPECT_EQ(seen.open, 0) << seen.open << " of " << seen.looks << " looks found the screen open; "
                            << seen.firstOpen;
    ASSERT_NE(seen.standIn, 0u);
    Process* const standIn = Adopt(seen.standIn);
    ASSERT_NE(standIn, nullptr);
    LockWindow lock;
    ASSERT_NO_FATAL_FAILURE(lock.WaitForUnlockPanel(*standIn));
    lock.ExpectLockedScreen();
    ASSERT_NO_FATAL_FAILURE(lock.Unlock());
    // The watchdog that covered the screen ended once the lock held it, and
    // the stand-in's own let go at its unlock.
    ExpectAlone(seen.standIn);
  }
};

// The first process that `parent` starts, looked for as fast as this process
// can ask the system (the moment the system lists it); 0 when none comes.
DWORD FirstSightOfAChildOf(DWORD parent) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < deadline) {
    const UniqueKernelObject snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (snapshot.get() == INVALID_HANDLE_VALUE) continue;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more;
         more = ::Process32NextW(snapshot.get(), &entry)) {
      if (entry.th32ParentProcessID == parent && entry.th32ProcessID != parent) {
        return entry.th32ProcessID;
      }
    }
  }
  return 0;
}

// The locked program ended (as an administrator can): the program its
// watchdog starts in its place holds the locked screen's files from its
// first instruction, and the user's programs are refused it and its first
// thread the moment they can see it, as they are the locked program. The
// watchdog ends only once that program has a watchdog of its own.
TEST_F(Watchdog, TheProgramStartedAgainIsGuardedFromItsStartAndWatchedUntilItHasAWatchdog) {
  RunningProgram app;
  DWORD watchdog = 0;
  ASSERT_NO_FATAL_FAILURE(StartLockedAndWatched(app, watchdog));
  const UniqueKernelObject watchdogEnd(::OpenProcess(SYNCHRONIZE, FALSE, watchdog));
  ASSERT_TRUE(watchdogEnd);
  const DWORD first = app.process->Id();
  app.process->End();

  const DWORD standIn = FirstSightOfAChildOf(watchdog);
  ASSERT_NE(standIn, 0u) << "the watchdog started nothing";
  std::string granted;
  const auto expectRefused = [&](const char* way, HANDLE opened) {
    const UniqueKernelObject owned(opened);
    if (owned) granted += std::string(granted.empty() ? "" : ", ") + way;
  };
  expectRefused("ending it", ::OpenProcess(PROCESS_TERMINATE, FALSE, standIn));
  expectRefused("taking its handles", ::OpenProcess(PROCESS_DUP_HANDLE, FALSE, standIn));
  expectRefused("reading its memory",
                ::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, standIn));
  expectRefused("suspending it", ::OpenProcess(PROCESS_SUSPEND_RESUME, FALSE, standIn));
  std::vector<DWORD> threads;
  ASSERT_TRUE(WaitUntil([&] { return !(threads = ThreadsOf(standIn)).empty(); }));
  expectRefused("suspending its first thread",
                ::OpenThread(THREAD_SUSPEND_RESUME, FALSE, threads.front()));
  expectRefused("ending its first thread", ::OpenThread(THREAD_TERMINATE, FALSE, threads.front()));
  EXPECT_EQ(granted, "") << "granted to the user at the first sight of the program started again";

  // The watchdog ends once the program it started has a watchdog of its own.
  const auto seenAt = std::chrono::steady_clock::now();
  ASSERT_EQ(::WaitForSingleObject(watchdogEnd.get(), static_cast<DWORD>(kPatience.count())),
            WAIT_OBJECT_0)
      << "the watchdog did not end";
  std::vector<DWORD> others;
  for (const DWORD id : ProcessesOf(Program())) {
    if (id != standIn && id != watchdog && id != first) others.push_back(id);
  }
  EXPECT_FALSE(others.empty())
      << "the watchdog ended before the program it started had a watchdog of its own";
  std::printf("[ the watchdog ended %lld ms after the program it started was first seen ]\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - seenAt)
                                         .count()));
  EXPECT_NE(Adopt(standIn), nullptr);
}

// Unlocked, the watchdog ends; ended then, the program stays ended. Also for
// the program that a watchdog started after the first one was ended while
// locked, once that one is unlocked.
TEST_F(Watchdog, OnceUnlockedTheProgramStaysEndedWhenItIsEnded) {
  RunningProgram app;
  ASSERT_NO_FATAL_FAILURE(StartLocked(app));
  const DWORD first = app.process->Id();
  app.process->End();
  DWORD restarted = 0;
  ASSERT_TRUE(WaitUntil([&] {
    for (const DWORD id : ProcessesOf(Program())) {
      if (id != first && LockWindow::VisibleOf(id)) restarted = id;
    }
    return restarted != 0;
  })) << "the lock did not come back";
  RunningProgram again{Adopt(restarted), LockWindow()};
  ASSERT_NE(again.process, nullptr);
  ASSERT_NO_FATAL_FAILURE(again.lock.WaitForUnlockPanel(*again.process));
  ASSERT_NO_FATAL_FAILURE(again.lock.Unlock());
  // Made guarded, it has the rights of any program of the user once unlocked.
  ASSERT_TRUE(WaitUntil([&] {
    return static_cast<bool>(UniqueKernelObject(
        ::OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_INFORMATION, FALSE, restarted)));
  })) << "the program started again is still refused to the user once unlocked";

  ExpectAlone(restarted);
  again.process->End();
  ExpectNoneComesBack();
}

// The limit of the watchdog, shown as it is: a program and its watchdog ended
// together (each ended again as soon as it shows up) leave the screen open.
TEST_F(Watchdog, TheProgramAndItsWatchdogEndedTogetherLeaveTheScreenOpen) {
  RunningProgram app;
  ASSERT_NO_FATAL_FAILURE(StartLocked(app));
  ASSERT_TRUE(WaitUntil([&] { return ProcessesOf(Program()).size() == 2; }))
      << "no watchdog beside the locked program";
  ASSERT_TRUE(EndAllOf(Program()));
  ExpectNoneComesBack();
}

// The locked process ended as an elevated program or a crash ends it.
TEST_F(Watchdog, TheLocksEndIsCoveredUntilTheStandInsLockHolds) {
  ExpectCoveredFromTheEnd([](RunningProgram& app) { app.process->End(); });
}

// Task Manager's "End process tree", run elevated: the watchdog is no
// descendant of the locked process.
TEST_F(Watchdog, TheLocksEndWithItsTreeIsCoveredUntilTheStandInsLockHolds) {
  ExpectCoveredFromTheEnd([](RunningProgram& app) {
    EXPECT_FALSE(EndProcessTree(app.process->Id()).empty());
    app.process->End();
  });
}

// Suspended as Resource Monitor and Process Explorer do: the lock window
// stays but no longer holds the screen. Covered by something that holds it
// at every look from the goal's 600 ms on, until the stand-in's lock window
// holds it; resumed, the locked process holds the screen again and unlocks,
// then the stand-in, with the stored password; nothing of either watchdog
// is left.
TEST_F(Watchdog, AStalledLockIsCoveredUntilTheStandInsLockHolds) {
  RunningProgram app;
  ASSERT_NO_FATAL_FAILURE(StartLocked(app));
  const DWORD locked = app.process->Id();
  const DWORD watchdog = WatchdogWithItsCover(locked);
  ASSERT_NE(watchdog, 0u);
  const RECT monitor = MonitorRectOf(app.lock.Window());
  std::optional<SuspendedProcess> suspended(locked);
  ASSERT_TRUE(suspended->Suspended());
  const auto stalledAt = std::chrono::steady_clock::now();
  const Looks seen =
      LookUntil(locked, monitor, stalledAt, kCoveredAfterAStandstill, nullptr, [&](DWORD onTop) {
        return onTop != 0 && onTop != watchdog && onTop != locked && LockWindow::VisibleOf(onTop) &&
               !ShowsACover(watchdog);
      });
  suspended.reset();
  EXPECT_EQ(seen.open, 0) << seen.open << " of " << seen.looks << " looks found the screen open; "
                          << seen.firstOpen;
  ASSERT_NE(seen.standIn, 0u);
  Process* const standIn = Adopt(seen.standIn);
  ASSERT_NE(standIn, nullptr);

  // The resumed lock, the first loaded, holds the screen again; the cover
  // stays hidden, and the stand-in waits behind it until it is unlocked.
  ASSERT_NO_FATAL_FAILURE(app.lock.ExpectWhole());
  EXPECT_FALSE(ShowsACover(watchdog)) << "the cover shows over the resumed lock";
  ASSERT_NO_FATAL_FAILURE(app.lock.Unlock());
  LockWindow second;
  ASSERT_NO_FATAL_FAILURE(second.WaitForUnlockPanel(*standIn));
  second.ExpectLockedScreen();
  ASSERT_NO_FATAL_FAILURE(second.Unlock());
  std::vector<DWORD> expected{locked, seen.standIn};
  std::sort(expected.begin(), expected.end());
  EXPECT_TRUE(WaitUntil([&] {
    std::vector<DWORD> running = ProcessesOf(Program());
    std::sort(running.begin(), running.end());
    return running == expected;
  })) << ProcessesOf(Program()).size()
      << " processes of the program, not the two unlocked";
}

// A lock that stands still for a moment, well under the two seconds that
// start a stand-in: covered from the goal's 600 ms on, and once it runs
// again the cover goes, its lock window shown all along; no stand-in.
TEST_F(Watchdog, ALockStalledForAMomentIsCoveredAndHoldsAgainWithoutAFlicker) {
  RunningProgram app;
  ASSERT_NO_FATAL_FAILURE(StartLocked(app));
  const DWORD locked = app.process->Id();
  const DWORD watchdog = WatchdogWithItsCover(locked);
  ASSERT_NE(watchdog, 0u);
  const RECT monitor = MonitorRectOf(app.lock.Window());
  std::optional<SuspendedProcess> suspended(locked);
  ASSERT_TRUE(suspended->Suspended());
  const auto stalledAt = std::chrono::steady_clock::now();
  Looks seen = LookUntil(locked, monitor, stalledAt, kCoveredAfterAStandstill, app.lock.Window(),
                         [&](DWORD onTop) { return onTop == watchdog; });
  EXPECT_EQ(seen.open, 0) << seen.firstOpen;
  EXPECT_FALSE(seen.lockHidden) << "the lock window was hidden under the cover";
  suspended.reset();
  const auto resumedAt = std::chrono::steady_clock::now();
  // Covered by the watchdog or by the lock itself at every look, until the
  // lock alone holds the screen.
  seen = LookUntil(0, monitor, resumedAt, 0ms, app.lock.Window(),
                   [&](DWORD onTop) { return onTop == locked && !ShowsACover(watchdog); });
  EXPECT_EQ(seen.open, 0) << seen.firstOpen;
  EXPECT_FALSE(seen.lockHidden) << "the lock window was hidden in between";
  ASSERT_NO_FATAL_FAILURE(app.lock.ExpectWhole());
  ASSERT_NO_FATAL_FAILURE(app.lock.Unlock());
  ExpectAlone(locked);
}

// What another program does to the cover while it shows, and the keys and
// clicks of a person before it. The locked process is ended and the program
// the watchdog starts in its place is suspended as soon as it shows up (as
// an administrator's tool can), so that the cover stays until it is
// resumed. Each attack leaves the screen covered by the watchdog again; no
// key and no click reaches the window of another program that has the
// foreground behind the cover.
TEST_F(Watchdog, TheCoverTakesNoOrderFromAnotherProgramAndKeepsEveryKeyAndClick) {
  RunningProgram app;
  ASSERT_NO_FATAL_FAILURE(StartLocked(app));
  const DWORD locked = app.process->Id();
  const DWORD watchdog = WatchdogWithItsCover(locked);
  ASSERT_NE(watchdog, 0u);
  const RECT monitor = MonitorRectOf(app.lock.Window());
  app.process->End();
  DWORD standIn = 0;
  ASSERT_TRUE(WaitUntil([&] {
    for (const DWORD id : ProcessesOf(Program())) {
      if (id != watchdog) standIn = id;
    }
    return standIn != 0;
  })) << "the watchdog started nothing";
  std::optional<SuspendedProcess> suspended(standIn);
  ASSERT_TRUE(suspended->Suspended());
  const auto coveredByTheWatchdog = [&] {
    const std::array<DWORD, 25> onTop = ProcessesOnTop(monitor);
    return std::all_of(onTop.begin(), onTop.end(), [&](DWORD id) { return id == watchdog; });
  };
  ASSERT_TRUE(WaitUntil(coveredByTheWatchdog)) << "the watchdog does not cover the screen";
  HWND cover = nullptr;
  for (const HWND window : VisibleTopLevelWindows(watchdog)) {
    if (ClassOf(window) == kWatchdogCoverClass) cover = window;
  }
  ASSERT_NE(cover, nullptr);

  const HiddenWindow elsewhere;
  const struct {
    const char* description;
    std::function<void()> attack;
  } attacks[] = {
      {"WM_CLOSE", [&] { SendWithin(cover, WM_CLOSE, 0, 0); }},
      {"SC_CLOSE", [&] { SendWithin(cover, WM_SYSCOMMAND, SC_CLOSE, 0); }},
      {"SC_MINIMIZE", [&] { SendWithin(cover, WM_SYSCOMMAND, SC_MINIMIZE, 0); }},
      {"a forged WM_DESTROY", [&] { SendWithin(cover, WM_DESTROY, 0, 0); }},
      {"ShowWindow SW_HIDE", [&] { ::ShowWindow(cover, SW_HIDE); }},
      {"ShowWindowAsync SW_HIDE", [&] { ::ShowWindowAsync(cover, SW_HIDE); }},
      {"ShowWindow SW_MINIMIZE", [&] { ::ShowWindow(cover, SW_MINIMIZE); }},
      {"moved off the screen",
       [&] {
         ::SetWindowPos(cover, nullptr, monitor.right, monitor.top, 0, 0,
                        SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
       }},
      {"shrunk",
       [&] {
         ::SetWindowPos(cover, nullptr, 0, 0, 1, 1, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
       }},
      {"put below every window",
       [&] {
         ::SetWindowPos(cover, HWND_NOTOPMOST, 0, 0, 0, 0,
                        SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
         ::SetWindowPos(cover, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
       }},
      {"made another window's child",
       [&] {
         const LONG_PTR style = ::GetWindowLongPtrW(cover, GWL_STYLE);
         ::SetWindowLongPtrW(cover, GWL_STYLE, (style & ~WS_POPUP) | WS_CHILD);
         ::SetParent(cover, elsewhere.Window());
       }},
      {"cut down to a one-pixel region",
       [&] { ::SetWindowRgn(cover, ::CreateRectRgn(0, 0, 1, 1), TRUE); }},
      {"disabled", [&] { ::EnableWindow(cover, FALSE); }},
      {"made transparent to clicks",
       [&] {
         const LONG_PTR exStyle = ::GetWindowLongPtrW(cover, GWL_EXSTYLE);
         ::SetWindowLongPtrW(cover, GWL_EXSTYLE, exStyle | WS_EX_LAYERED | WS_EX_TRANSPARENT);
         ::SetLayeredWindowAttributes(cover, 0, 0, LWA_ALPHA);
       }},
      {"given a frame",
       [&] {
         const LONG_PTR style = ::GetWindowLongPtrW(cover, GWL_STYLE);
         ::SetWindowLongPtrW(cover, GWL_STYLE, style | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME);
       }},
  };
  for (const auto& a : attacks) {
    a.attack();
    EXPECT_TRUE(::IsWindow(cover)) << a.description << ": the cover is gone";
    EXPECT_TRUE(WaitUntil([&] {
      const LONG_PTR style = ::GetWindowLongPtrW(cover, GWL_STYLE);
      const LONG_PTR exStyle = ::GetWindowLongPtrW(cover, GWL_EXSTYLE);
      return coveredByTheWatchdog() && ::IsWindowVisible(cover) &&
             (style & (WS_CHILD | WS_CAPTION | WS_DISABLED | WS_MINIMIZE)) == 0 &&
             (exStyle & (WS_EX_LAYERED | WS_EX_TRANSPARENT)) == 0 &&
             ::GetAncestor(cover, GA_PARENT) == ::GetDesktopWindow();
    })) << a.description
        << ": the cover is not whole again: " << Describe(cover) << ", style " << std::hex
        << ::GetWindowLongPtrW(cover, GWL_STYLE) << ", extended style "
        << ::GetWindowLongPtrW(cover, GWL_EXSTYLE) << std::dec << ", at the middle "
        << Describe(RootWindowAt(Centre(monitor)));
  }

  // A person's keys and clicks, with another program's window in the
  // foreground behind the cover.
  const ForegroundWindow behind(monitor, true);
  behind.TakeForeground();
  const KeyWatch keys;
  ASSERT_TRUE(keys.Watching());
  Type(L"abc");
  PressChord({VK_MENU, VK_TAB});
  PressChord({VK_LWIN});
  PressChord({VK_CONTROL, VK_ESCAPE});
  ClickAt(Centre(monitor));
  ASSERT_TRUE(WaitUntil([&] { return keys.Events().size() >= 12; }))
      << keys.Events().size() << " key events seen";
  for (const KeyWatch::Event& event : keys.Events()) {
    EXPECT_TRUE(event.kept) << "key " << event.key << (event.down ? " pressed" : " released")
                            << " passed";
  }
  EXPECT_EQ(behind.Characters(), 0) << "keys reached the window behind the cover";
  EXPECT_EQ(behind.Clicks(), 0) << "a click reached the window behind the cover";

  // Resumed, the stand-in's lock holds the screen, the cover goes with its
  // watchdog, and the stored password unlocks.
  suspended.reset();
  Process* const second = Adopt(standIn);
  ASSERT_NE(second, nullptr);
  LockWindow lock;
  ASSERT_NO_FATAL_FAILURE(lock.WaitForUnlockPanel(*second));
  ASSERT_NO_FATAL_FAILURE(lock.Unlock());
  ExpectAlone(standIn);
}

}  // namespace
}  // namespace tavirel::e2e
