// What takes minutes: the maker's page that a lock window left alone opens
// after a minute, and the idle monitor that locks again after three minutes
// without input. CTest labels these "slow". They give no input while they wait.
#include <gtest/gtest.h>

#include "tests/e2e/tavirel_fixture.h"

namespace tavirel::e2e {
namespace {

using Clock = std::chrono::steady_clock;

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "\n  " + line;
  return text.empty() ? " none" : text;
}

class SlowPage : public TavirelTest {};

TEST_F(SlowPage, ALockWindowLeftAloneOpensTheMakersPageOnceAfterAMinute) {
  const std::optional<BrowserRecorder> browser = BrowserRecorder::OfThisRun();
  if (!browser) GTEST_SKIP() << "no stand-in browser records the pages (TAVIREL_BROWSER_LOG)";
  browser->Clear();
  RunningProgram app;
  ASSERT_NO_FATAL_FAILURE(StartLocked(app));
  const auto started = Clock::now();

  // The countdown is a minute: nothing opens in the first 45 seconds.
  Pause(std::chrono::duration_cast<std::chrono::milliseconds>(started + 45s - Clock::now()));
  EXPECT_TRUE(browser->Lines().empty()) << "opened early:" << Joined(browser->Lines());

  EXPECT_TRUE(WaitUntil(
      [&] { return !browser->Lines().empty(); },
      std::chrono::duration_cast<std::chrono::milliseconds>(started + 75s - Clock::now())))
      << "no page opened";
  Pause(std::chrono::duration_cast<std::chrono::milliseconds>(started + 75s - Clock::now()));
  EXPECT_EQ(browser->Lines(), std::vector<std::string>{std::string(kLockPageAddress)})
      << "pages opened:" << Joined(browser->Lines());

  // The page opens behind the lock, which stays as it was.
  ExpectLockedScreen(app.lock.window);
  ASSERT_NO_FATAL_FAILURE(Unlock(app.lock));
}

class SlowIdle : public TavirelTest {};

TEST_F(SlowIdle, UnlockedInTimeNoPageOpensAndThreeIdleMinutesLockAgain) {
  const std::optional<BrowserRecorder> browser = BrowserRecorder::OfThisRun();
  if (!browser) GTEST_SKIP() << "no stand-in browser records the pages (TAVIREL_BROWSER_LOG)";
  browser->Clear();
  RunningProgram app;
  ASSERT_NO_FATAL_FAILURE(StartLocked(app));
  ASSERT_NO_FATAL_FAILURE(Unlock(app.lock));
  // The click on "确定" was the last input; from here on the test gives none.
  const auto lastInput = Clock::now();

  // The monitor counts from the first check that sees the new input, at most
  // a second after it, and checks once a second: the lock comes back after
  // three minutes, and certainly within 200 seconds.
  HWND lock = nullptr;
  const bool lockedAgain = WaitUntil(
      [&] {
        for (HWND window : VisibleTopLevelWindows(app.process->Id())) {
          if (TextOf(window) == Utf8(kLockCaption)) lock = window;
        }
        return lock != nullptr || !app.process->Running();
      },
      200s);
  const auto idle = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - lastInput);
  ASSERT_TRUE(app.process->Running()) << "the program ended";
  ASSERT_TRUE(lockedAgain && lock) << "no lock window after " << idle.count() << " idle seconds";
  EXPECT_GE(idle, 175s) << "the monitor locked before three idle minutes";
  EXPECT_TRUE(browser->Lines().empty())
      << "a page opened although the first lock was unlocked in time:" << Joined(browser->Lines());

  ExpectLockedScreen(lock);
  LockScreen again;
  ASSERT_NO_FATAL_FAILURE(WaitForUnlockPanel(*app.process, again));
  EXPECT_EQ(again.window, lock);
  ASSERT_NO_FATAL_FAILURE(Unlock(again));
  EXPECT_TRUE(app.process->Running());
}

}  // namespace
}  // namespace tavirel::e2e
