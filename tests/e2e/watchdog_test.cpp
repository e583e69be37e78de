// What the watchdog of a locked screen does beyond the bypass table's rows (the
// program ended while locked, WM_QUIT, the watchdog ended): once the screen is
// unlocked nothing comes back, and what happens when the program and its
// watchdog are ended together.
#include <gtest/gtest.h>

#include "tests/e2e/tavirel_fixture.h"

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
};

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

}  // namespace
}  // namespace tavirel::e2e
