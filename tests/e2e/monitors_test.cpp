// A lock on a screen of several monitors: every monitor the lock window is
// not on gets a cover of the program's, showing its picture, kept on top and
// whole as the lock window is, and gone with it. These tests need two
// monitors (under Wine a display of its own, see tools/wine-env --monitors)
// and are skipped on one.
#include <gtest/gtest.h>

#include <memory>

#include "forms/version.h"
#include "tests/e2e/attacks.h"
#include "tests/e2e/control_panel.h"
#include "tests/e2e/screen.h"
#include "tests/e2e/tavirel_fixture.h"

namespace tavirel::e2e {
namespace {

constexpr std::wstring_view kCoverClass = L"TavirelCover";

class Monitors : public TavirelTest {
 protected:
  void SetUp() override {
    if (e2e::Monitors().size() < 2) GTEST_SKIP() << "one monitor";
    TavirelTest::SetUp();
  }

  // The monitors that the lock window is not on.
  static std::vector<RECT> OtherThan(HWND lockWindow) {
    std::vector<RECT> others;
    const RECT own = MonitorRectOf(lockWindow);
    for (const RECT& monitor : e2e::Monitors()) {
      if (!::EqualRect(&monitor, &own)) others.push_back(monitor);
    }
    return others;
  }

  // The program's cover of the monitor: the window that lies over it,
  // whole, visible, topmost, not active; null with `problem` said otherwise.
  static HWND CoverOf(DWORD program, const RECT& monitor, std::string& problem) {
    const HWND window = RootWindowAt(Centre(monitor));
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    const RECT rect = WindowRectOf(window);
    if (owner != program || ClassOf(window) != kCoverClass) {
      problem = "over " + Describe(monitor) + " lies " + Describe(window);
    } else if (!::EqualRect(&rect, &monitor)) {
      problem = "the cover lies at " + Describe(rect) + ", its monitor at " + Describe(monitor);
    } else if (!HasExStyle(window, WS_EX_TOPMOST) || ::IsIconic(window)) {
      problem = "the cover is " + Describe(window);
    } else if (::GetForegroundWindow() == window) {
      problem = "the cover took the foreground";
    } else {
      return window;
    }
    return nullptr;
  }

  void ExpectCovered(DWORD program, const RECT& monitor) {
    std::string problem;
    EXPECT_TRUE(WaitUntil([&] { return CoverOf(program, monitor, problem) != nullptr; }))
        << problem;
  }
};

TEST_F(Monitors, EveryOtherMonitorIsCoveredWithThePictureWhileLocked) {
  RunningProgram app;
  ASSERT_NO_FATAL_FAILURE(StartLocked(app));
  const std::vector<RECT> others = OtherThan(app.lock.Window());
  ASSERT_FALSE(others.empty());
  const ScreenImage picture =
      ScreenImage::FromProgramResource(CurrentSettings().tavirelExe, TAVIREL_PICTURE_BACKGROUND);
  ASSERT_FALSE(picture.Empty()) << "the program's picture cannot be read";
  for (const RECT& monitor : others) {
    SCOPED_TRACE(Describe(monitor));
    ASSERT_NO_FATAL_FAILURE(ExpectCovered(app.process->Id(), monitor));
    std::vector<std::string> unlike;
    EXPECT_TRUE(WaitUntil([&] {
      unlike = CellsUnlikePicture(ScreenImage::Capture(monitor), monitor, picture);
      return unlike.empty();
    })) << unlike.front();
  }
  app.lock.ExpectLockedScreen();
  SaveScreenshot("locked");

  // Unlocked, the covers go with the lock window; "开启锁屏" brings both back.
  ASSERT_NO_FATAL_FAILURE(app.lock.Unlock());
  for (const RECT& monitor : others) {
    EXPECT_TRUE(WaitUntil([&] {
      DWORD owner = 0;
      ::GetWindowThreadProcessId(RootWindowAt(Centre(monitor)), &owner);
      return owner != app.process->Id();
    })) << "the program still covers "
        << Describe(monitor);
  }
  const std::optional<ControlPanel> panel = ControlPanel::Find(app.process->Id());
  ASSERT_TRUE(panel.has_value()) << "no control panel";
  ASSERT_TRUE(panel->ShowByIconMessage()) << "the panel does not come up";
  ASSERT_TRUE(ClickUntilItTakes(panel->LockNowButton(), [&] {
    return LockWindow::VisibleOf(app.process->Id()) != nullptr;
  })) << "\"开启锁屏\" raises no lock window";
  for (const RECT& monitor : others) ExpectCovered(app.process->Id(), monitor);
}

// What another program does to a cover, the next tick of the lock window's
// timer undoes, as it does for the lock window itself.
TEST_F(Monitors, ACoverComesBackWholeAndOnTopWhateverAnotherProgramDoesToIt) {
  RunningProgram app;
  ASSERT_NO_FATAL_FAILURE(StartLocked(app));
  const RECT monitor = OtherThan(app.lock.Window()).front();
  std::string problem;
  HWND cover = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (cover = CoverOf(app.process->Id(), monitor, problem)); }))
      << problem;
  const struct {
    const char* description;
    std::function<std::shared_ptr<void>()> attempt;
  } attempts[] = {
      {"hidden", [&] { return ::ShowWindow(cover, SW_HIDE), nullptr; }},
      {"minimised", [&] { return ::ShowWindow(cover, SW_MINIMIZE), nullptr; }},
      {"moved and shrunk",
       [&] {
         return ::SetWindowPos(cover, nullptr, monitor.left + 100, monitor.top + 100, 300, 200,
                               SWP_NOZORDER | SWP_NOACTIVATE),
                nullptr;
       }},
      {"pushed behind",
       [&] {
         return ::SetWindowPos(cover, HWND_NOTOPMOST, 0, 0, 0, 0,
                               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE),
                nullptr;
       }},
      {"another program's topmost window over it",
       [&] {
         const POINT middle = Centre(monitor);
         return std::static_pointer_cast<void>(std::make_shared<TopmostWindow>(
             RECT{middle.x - 200, middle.y - 150, middle.x + 200, middle.y + 150}));
       }},
  };
  for (const auto& attempt : attempts) {
    SCOPED_TRACE(attempt.description);
    const std::shared_ptr<void> kept = attempt.attempt();
    ExpectCovered(app.process->Id(), monitor);
  }
  app.lock.ExpectLockedScreen();
}

}  // namespace
}  // namespace tavirel::e2e
