// Start-up: the program locks the screen at once and keeps its control panel
// and its idle monitor hidden.
#include <gtest/gtest.h>

#include "tests/e2e/control_panel.h"
#include "tests/e2e/tavirel_fixture.h"

namespace tavirel::e2e {
namespace {

class Startup : public TavirelTest {};

TEST_F(Startup, LocksTheWholeScreenWithOneWindowAndHidesThePanelAndTheMonitor) {
  ASSERT_NO_FATAL_FAILURE(WritePasswordFile("abc\r\n"));
  Process* app = Start();
  ASSERT_NE(app, nullptr);

  // The monitor window is shown for a moment at start-up, after the lock
  // window, and hides itself on its first tick (10 ms). The lock window's
  // countdown caption is first written at the first tick of its 555 ms
  // timer, so once it reads so the monitor has come and gone; from then on
  // exactly one window of the process is visible.
  ASSERT_TRUE(WaitUntil([&] {
    for (const HWND window : TopLevelWindows(app->Id())) {
      for (const HWND child : Descendants(window)) {
        if (IsCountdown(TextOf(child))) return true;
      }
    }
    return false;
  })) << "the lock window never wrote its countdown";
  std::vector<HWND> visible;
  const bool settled = WaitUntil([&] {
    visible = VisibleTopLevelWindows(app->Id());
    return visible.size() == 1 && TextOf(visible.front()) == Utf8(kLockCaption);
  });
  std::string seen;
  for (HWND window : visible) seen += "\n  " + Describe(window);
  ASSERT_TRUE(settled) << "visible windows of the process:" << seen;
  const HWND lock = visible.front();
  LockWindow(lock).ExpectLockedScreen();
  EXPECT_FALSE(HasStyle(lock, WS_CAPTION)) << "the lock window has no frame to grab";

  LockWindow screen;
  ASSERT_NO_FATAL_FAILURE(screen.WaitForUnlockPanel(*app));
  EXPECT_EQ(screen.Window(), lock);
  EXPECT_TRUE(::IsWindowVisible(screen.Box()));
  // The prompt blinks: it is shown every other tick of its timer.
  EXPECT_TRUE(WaitUntil([&] { return ::IsWindowVisible(screen.Prompt()); }))
      << "the prompt never showed: " << Describe(screen.Prompt());
  EXPECT_EQ(TextOf(screen.Prompt()), Utf8(kUnlockPrompt));

  for (const std::wstring_view caption : {kPanelCaption, kMonitorCaption}) {
    SCOPED_TRACE(Utf8(caption));
    const HWND window = FindTopLevelWindow(app->Id(), caption);
    ASSERT_NE(window, nullptr) << "the window does not exist";
    EXPECT_FALSE(::IsWindowVisible(window));
  }
  EXPECT_TRUE(app->Running());
}

}  // namespace
}  // namespace tavirel::e2e
