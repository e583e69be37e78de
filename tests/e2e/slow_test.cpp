// What takes minutes: the maker's page that a lock window left alone opens
// after a minute, and the idle monitor that locks again after three minutes
// without input. CTest labels these "slow". They give no input while they wait.
#include <gtest/gtest.h>

#include "tests/e2e/tavirel_fixture.h"

namespace tavirel::e2e {
namespace {

using Clock = std::chrono::steady_clock;

// The lines of a record, one per line after a line break, for a failure.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "\n  " + line;
  return text.empty() ? " none" : text;
}

// A test of the pages the program opens, skipped where nothing records them.
class PagesTest : public TavirelTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TavirelTest::SetUp());
    RecordPages();
  }
};

class SlowPage : public PagesTest {};

TEST_F(SlowPage, ALockWindowLeftAloneOpensTheMakersPageOnceAfterAMinute) {
  RunningProgram app;
  ASSERT_NO_FATAL_FAILURE(StartLocked(app));
  const auto started = Clock::now();

  // The countdown is a minute: nothing opens in the first 45 seconds.
  Pause(std::chrono::duration_cast<std::chrono::milliseconds>(started + 45s - Clock::now()));
  EXPECT_TRUE(Pages().Lines().empty()) << "opened early:" << Joined(Pages().Lines());

  EXPECT_TRUE(WaitUntil(
      [&] { return !Pages().Lines().empty(); },
      std::chrono::duration_cast<std::chrono::milliseconds>(started + 75s - Clock::now())))
      << "no page opened";
  Pause(std::chrono::duration_cast<std::chrono::milliseconds>(started + 75s - Clock::now()));
  EXPECT_EQ(Pages().Lines(), std::vector<std::string>{std::string(kLockPageAddress)})
      << "pages opened:" << Joined(Pages().Lines());

  // The page opens behind the lock, which stays as it was.
  app.lock.ExpectLockedScreen();
  ASSERT_NO_FATAL_FAILURE(app.lock.Unlock());
}

class SlowIdle : public PagesTest {};

TEST_F(SlowIdle, UnlockedInTimeNoPageOpensAndThreeIdleMinutesLockAgain) {
  RunningProgram app;
  ASSERT_NO_FATAL_FAILURE(StartLocked(app));
  ASSERT_NO_FATAL_FAILURE(app.lock.Unlock());
  // The click on "确定" was the last input; from here on the test gives none.
  const auto lastInput = Clock::now();

  // The monitor counts from the first check that sees the new input, at most
  // a second after it, and checks once a second: the lock comes back after
  // three minutes, and certainly within 200 seconds.
  HWND lock = nullptr;
  const bool lockedAgain = WaitUntil(
      [&] {
        lock = LockWindow::VisibleOf(app.process->Id());
        return lock != nullptr || !app.process->Running();
      },
      200s);
  const auto idle = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - lastInput);
  ASSERT_TRUE(app.process->Running()) << "the program ended";
  ASSERT_TRUE(lockedAgain && lock) << "no lock window after " << idle.count() << " idle seconds";
  EXPECT_GE(idle, 175s) << "the monitor locked before three idle minutes";
  EXPECT_TRUE(Pages().Lines().empty())
      << "a page opened although the first lock was unlocked in time:" << Joined(Pages().Lines());

  LockWindow(lock).ExpectLockedScreen();
  LockWindow again;
  ASSERT_NO_FATAL_FAILURE(again.WaitForUnlockPanel(*app.process));
  EXPECT_EQ(again.Window(), lock);
  ASSERT_NO_FATAL_FAILURE(again.Unlock());
  EXPECT_TRUE(app.process->Running());
}

}  // namespace
}  // namespace tavirel::e2e
