// Starting the program while it already runs: the second process locks the
// screen with its own lock window only and ends when it is unlocked; the
// first goes on with its hidden panel, its monitor and its one icon. A
// second start while the first is locked is a row of the bypass table
// (bypass_test.cpp).
#include <gtest/gtest.h>

#include "tests/e2e/notification_area.h"
#include "tests/e2e/tavirel_fixture.h"

namespace tavirel::e2e {
namespace {

class SecondStart : public TavirelTest {};

TEST_F(SecondStart, LocksWithItsOwnWindowOnlyAndEndsWhenUnlocked) {
  const std::optional<int> iconsBefore = NotificationIconCount();
  RunningProgram first;
  ASSERT_NO_FATAL_FAILURE(StartLocked(first));
  ASSERT_NO_FATAL_FAILURE(first.lock.Unlock());
  const std::optional<int> iconsOfFirst = NotificationIconCount();
  if (iconsBefore && iconsOfFirst) {
    EXPECT_EQ(*iconsOfFirst, *iconsBefore + 1) << "the first start adds one notification icon";
  }

  RunningProgram second;
  ASSERT_NO_FATAL_FAILURE(StartLocked(second, std::nullopt));
  second.lock.ExpectLockedScreen();
  // The second process has given up its panel and monitor by the time its
  // unlock panel shows; only its lock window is left.
  std::vector<HWND> visible;
  EXPECT_TRUE(WaitUntil([&] {
    visible = VisibleTopLevelWindows(second.process->Id());
    return visible == std::vector<HWND>{second.lock.Window()};
  })) << visible.size()
      << " visible windows";
  EXPECT_EQ(FindTopLevelWindow(second.process->Id(), kPanelCaption), nullptr);
  EXPECT_EQ(FindTopLevelWindow(second.process->Id(), kMonitorCaption), nullptr);
  EXPECT_TRUE(VisibleTopLevelWindows(first.process->Id()).empty())
      << "the first process shows a window";
  if (iconsOfFirst) {
    EXPECT_EQ(NotificationIconCount(), iconsOfFirst) << "the second start adds an icon";
  } else {
    std::printf("This shell does not let the notification icons be counted.\n");
  }

  ASSERT_NO_FATAL_FAILURE(second.lock.Unlock());
  ASSERT_TRUE(second.process->WaitForExit()) << "the second process goes on after its unlock";
  EXPECT_EQ(second.process->ExitCode(), 0u);

  ASSERT_TRUE(first.process->Running()) << "the first process ended";
  EXPECT_TRUE(VisibleTopLevelWindows(first.process->Id()).empty());
  for (const std::wstring_view caption : {kPanelCaption, kMonitorCaption}) {
    const HWND window = FindTopLevelWindow(first.process->Id(), caption);
    EXPECT_NE(window, nullptr) << Utf8(caption) << " of the first process is gone";
    EXPECT_FALSE(::IsWindowVisible(window)) << Describe(window);
  }
  if (iconsOfFirst) {
    EXPECT_EQ(NotificationIconCount(), iconsOfFirst);
  }
}

// Two locks take no turns: the second start's lock window waits behind the
// first's, which keeps the screen and the keyboard; the first unlocked, the
// second takes the screen, and the same password unlocks it. Keys come a
// person's pace apart, so that two lock windows taking turns in front would
// share them out.
TEST_F(SecondStart, TwoLocksTakeNoTurnsAndThePasswordUnlocksEach) {
  RunningProgram first;
  ASSERT_NO_FATAL_FAILURE(StartLocked(first));
  Process* secondProcess = Start();
  ASSERT_NE(secondProcess, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return LockWindow::VisibleOf(secondProcess->Id()) != nullptr; }))
      << "the second start shows no lock window";
  // It comes up behind the first, never in front of it.
  first.lock.SetTypingPace(150ms);
  first.lock.ExpectStaysInFront(2s);
  ASSERT_NO_FATAL_FAILURE(first.lock.Unlock());

  RunningProgram second{secondProcess, LockWindow()};
  ASSERT_NO_FATAL_FAILURE(second.lock.WaitForUnlockPanel(*second.process));
  second.lock.ExpectLockedScreen();
  second.lock.ExpectStaysInFront();
  second.lock.SetTypingPace(150ms);
  ASSERT_NO_FATAL_FAILURE(second.lock.Unlock());
  EXPECT_TRUE(second.process->WaitForExit()) << "the second process goes on after its unlock";
  EXPECT_TRUE(first.process->Running());
}

// Another program holds the name the program goes by among its instances
// before it starts: the program is the first instance all the same, with
// its panel, its idle monitor and its icon, and goes on after its unlock;
// a start after it is the second.
TEST_F(SecondStart, AProgramHoldingTheInstanceNameFirstLeavesTheProgramItsPanelAndMonitor) {
  const UniqueKernelObject name(::CreateMutexW(nullptr, FALSE, L"Local\\Tavirel.Instance"));
  ASSERT_NE(name, nullptr);
  RunningProgram first;
  ASSERT_NO_FATAL_FAILURE(StartLocked(first));
  for (const std::wstring_view caption : {kPanelCaption, kMonitorCaption}) {
    EXPECT_TRUE(WaitUntil([&] { return FindTopLevelWindow(first.process->Id(), caption); }))
        << Utf8(caption) << " is missing";
  }
  ASSERT_NO_FATAL_FAILURE(first.lock.Unlock());
  Pause(500ms);
  EXPECT_TRUE(first.process->Running()) << "the program ended after its unlock, as a second start";

  RunningProgram second;
  ASSERT_NO_FATAL_FAILURE(StartLocked(second, std::nullopt));
  ASSERT_NO_FATAL_FAILURE(second.lock.Unlock());
  EXPECT_TRUE(second.process->WaitForExit()) << "the start after it is not a second instance";
}

}  // namespace
}  // namespace tavirel::e2e
