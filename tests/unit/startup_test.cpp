// Start-up, the second instance, and the panel's lock, monitor and close
// commands, run on the whole program.
#include <gtest/gtest.h>

#include "tests/support/program_fixture.h"

namespace tavirel {
namespace {

using StartupTest = testing::ProgramTest;

// Start-up with no other instance: all three windows load, and the lock window comes up ahead of
// the panel and monitor windows.
TEST_F(StartupTest, AFirstStartLocksStartsTheMonitorAndHidesThePanelBehindItsIcon) {
  program.Start();
  EXPECT_EQ(program.runtime.Forms(), (std::vector<Form*>{&panel, &lock, &monitor}));
  EXPECT_EQ(host.Window(lock).showCalls, 3) << "once by the panel, twice by the monitor's load";
  EXPECT_EQ(host.Window(monitor).showCalls, 2) << "once for the panel, once for the lock window";
  // After ten virtual milliseconds the monitor's first fast tick has hidden it, so only the lock
  // window stays visible.
  host.Advance(10);
  EXPECT_EQ(host.VisibleForms(), std::vector<const Form*>{&lock});
  ASSERT_EQ(host.notifyCalls.size(), 1u);
  // The icon is added exactly once, with kNimAdd.
  EXPECT_EQ(host.notifyCalls[0].message, kNimAdd);
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(StartupTest, ThePanelShowsTheFileOnceASecondWhileTheScreenIsUnlocked) {
  program.Start();
  // Unlock() below finishes at 3000 ms, so the panel's once-a-second tick, which ends the unlock,
  // is at 4000 ms: 3000 + 999 is still empty, and the next millisecond fills it.
  host.Advance(2900);
  EXPECT_EQ(panel.Text1.GetText(), u"") << "locked from the start";
  ASSERT_NO_FATAL_FAILURE(Unlock());  // at 3000 ms
  host.Advance(999);
  EXPECT_EQ(panel.Text1.GetText(), u"");
  host.Advance(1);
  EXPECT_EQ(panel.Text1.GetText(), u"abc\r\n") << "at the first tick after the unlock";
  // Text typed into the box lasts only until the next tick, which replaces it with the file's
  // contents.
  host.Type(panel.Text1, u"typed");
  // A file without a final line break is shown with "\r\n" added, so "one\r\ntwo" becomes
  // "one\r\ntwo\r\n".
  host.files[u"C:\\Tavirel\\Zazived.ini"] = "one\r\ntwo";
  host.Advance(1000);
  EXPECT_EQ(panel.Text1.GetText(), u"one\r\ntwo\r\n");
  // With no file the box is emptied, and no message box is raised.
  host.files.clear();
  host.Advance(1000);
  EXPECT_EQ(panel.Text1.GetText(), u"");
  EXPECT_TRUE(host.messages.empty());

  host.files[u"C:\\Tavirel\\Zazived.ini"] = "abc\r\n";
  host.Advance(1000);
  ASSERT_EQ(panel.Text1.GetText(), u"abc\r\n");
  // Loading the lock window again must clear the shown password at once, not at the next tick.
  program.runtime.Show(lock);
  EXPECT_EQ(panel.Text1.GetText(), u"") << "emptied as the lock window loads";
  host.Advance(5000);
  EXPECT_EQ(panel.Text1.GetText(), u"") << "and empty while it is loaded";
}

TEST_F(StartupTest, ASecondInstanceKeepsOnlyItsLockWindowAndEndsWithIt) {
  // The host reports an earlier instance, so this start acts as the second instance.
  host.prevInstance = true;
  program.Start();
  EXPECT_EQ(program.runtime.Forms(), std::vector<Form*>{&lock});
  ASSERT_EQ(host.notifyCalls.size(), 1u);
  EXPECT_EQ(host.notifyCalls[0].message, kNimDelete);
  // The delete carries a default-built record, because this instance never added an icon.
  EXPECT_EQ(host.notifyCalls[0].record, NotifyIconRecord{}) << "the record was never filled";
  EXPECT_FALSE(host.QuitRequested());
  // The second instance ends only when its lock window is unlocked and unloaded.
  Unlock();
  EXPECT_TRUE(host.QuitRequested());
}

// Out of memory or of window handles, the lock window cannot be made: the
// program does not go on as if the screen were locked, and the next lock
// (the monitor's next idle check, "开启锁屏") tries again.
TEST_F(StartupTest, ALockWindowThatCannotBeMadeIsNotLoadedAndTheNextLockTriesAgain) {
  // Any window whose name matches "Form2" cannot be created, so the lock window fails to load.
  host.unmakeableWindows = {"Form2"};
  program.Start();
  EXPECT_FALSE(lock.Loaded());
  EXPECT_EQ(program.runtime.Forms(), (std::vector<Form*>{&panel, &monitor}));
  EXPECT_FALSE(host.Window(lock).exists);
  EXPECT_FALSE(host.QuitRequested());

  host.unmakeableWindows.clear();
  // User input resets the idle count; kIdleLimitMs plus one more second lets a once-a-second idle
  // check see the limit passed.
  host.UserInput();
  host.Advance(kIdleLimitMs + 1000);
  EXPECT_TRUE(lock.Loaded()) << "the idle lock comes once the window can be made";
  EXPECT_TRUE(host.Window(lock).visible);
  Unlock();

  // The panel's "开启锁屏" fails the same way and then succeeds once the window can be made again.
  host.unmakeableWindows = {"Form2"};
  ShowPanel();
  ClickPanel("Command1");
  EXPECT_FALSE(lock.Loaded());
  host.unmakeableWindows.clear();
  ClickPanel("Command1");
  EXPECT_TRUE(host.Window(lock).visible);
}

// Another program can send the hidden panel's buttons a click (WM_COMMAND,
// BM_CLICK); only a panel the user brought up takes them.
TEST_F(StartupTest, ThePanelHiddenBehindItsIconTakesNoClicks) {
  program.Start();
  Unlock();
  // Clicks sent to the panel while it is hidden behind its icon neither lock nor stop the monitor.
  program.runtime.Clicked(panel.ControlNamed("Command1"));  // "开启锁屏"
  program.runtime.Clicked(panel.ControlNamed("Command7"));  // "取消监控"
  EXPECT_FALSE(lock.Loaded());
  EXPECT_TRUE(monitor.Loaded());
  EXPECT_TRUE(host.messages.empty());

  // Once the user has brought the panel up, the same sent clicks take effect.
  ShowPanel();
  program.runtime.Clicked(panel.ControlNamed("Command7"));
  EXPECT_FALSE(monitor.Loaded());
  EXPECT_EQ(host.messages.size(), 1u);
  program.runtime.Clicked(panel.ControlNamed("Command1"));
  EXPECT_TRUE(lock.Loaded());
}

TEST_F(StartupTest, LockNowRaisesTheLockWindowOrShowsItAgainWithThePanel) {
  program.Start();
  Unlock();
  ShowPanel();
  // Records the lock window's load count so the click below can be checked as exactly one more
  // load.
  const int loads = host.Window(lock).loads;
  ClickPanel("Command1");
  EXPECT_EQ(host.Window(lock).loads, loads + 1);
  EXPECT_EQ(host.Window(lock).showCalls, 5) << "3 at start-up, then for the panel and the monitor";

  // ClickPanel goes through the host, and while locked the panel ignores it; a direct call to the
  // handler does not.
  ClickPanel("Command1");  // while locked the panel acts on no click
  EXPECT_EQ(host.Window(lock).showCalls, 5);
  panel.Command1_Click();  // run by the program's own code: the lock shown again, and the panel
  EXPECT_EQ(host.Window(lock).loads, loads + 1);
  // 5 + 2: the lock shown again, plus the show that comes with the panel.
  EXPECT_EQ(host.Window(lock).showCalls, 7);
  EXPECT_EQ(host.ActiveForm(), &panel) << "the lock window, loaded last, gets the panel shown";
  EXPECT_TRUE(host.Window(panel).visible);
}

TEST_F(StartupTest, StartMonitorSaysItRunsOrStartsItWithTheLockWindow) {
  program.Start();
  Unlock();
  ShowPanel();
  host.Advance(5000);
  // An unchanged StampSeenAt after the click shows the running monitor was neither reloaded nor
  // reset.
  const std::uint32_t seenAt = monitor.StampSeenAt;
  ClickPanel("Command6");
  EXPECT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages.at(0).text, u"监控已经打开");
  EXPECT_EQ(monitor.StampSeenAt, seenAt);
  EXPECT_FALSE(lock.Loaded());

  ClickPanel("Command7");
  EXPECT_FALSE(monitor.Loaded());
  EXPECT_EQ(host.messages.back().text, u"已关闭监控模式");
  ClickPanel("Command7");
  EXPECT_EQ(host.messages.back().text, u"已关闭监控模式") << "said also when it was off";

  host.messages.clear();
  // With the monitor off, "开启监控模式" loads it, and that load raises the lock window, with no
  // message.
  ClickPanel("Command6");
  EXPECT_TRUE(monitor.Loaded());
  EXPECT_TRUE(lock.Loaded());
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(StartupTest, ClosingThePanelRemovesTheIconStopsTheMonitorAndEndsWithTheLastWindow) {
  program.Start();
  // Closing is refused while locked: nothing unloads and no second icon call is made.
  host.RequestClose(panel);  // while locked: refused
  EXPECT_TRUE(panel.Loaded());
  EXPECT_TRUE(monitor.Loaded());
  EXPECT_EQ(host.notifyCalls.size(), 1u);
  Unlock();
  host.RequestClose(panel);
  EXPECT_FALSE(panel.Loaded());
  EXPECT_FALSE(monitor.Loaded());
  ASSERT_EQ(host.notifyCalls.size(), 2u);
  EXPECT_EQ(host.notifyCalls[1].message, kNimDelete);
  // The delete must name the same record as the add, or the icon would stay behind.
  EXPECT_EQ(host.notifyCalls[1].record, host.notifyCalls[0].record) << "names the icon it added";
  EXPECT_TRUE(host.QuitRequested());
}

TEST_F(StartupTest, TheIconRestoresThePanelOnDoubleClickAndRightButtonReleaseOnly) {
  program.Start();
  Unlock();
  // 514 and 516 are 0x202 and 0x204 written in decimal, so those two values are tried in both
  // spellings; none of these shows the panel.
  for (const std::uint32_t ignored : {0x200u, 0x201u, 0x202u, 0x204u, 0x207u, 0x208u, 514u, 516u}) {
    program.runtime.MouseMoved(panel, ignored);
    EXPECT_FALSE(host.Window(panel).visible) << ignored;
  }
  for (const std::uint32_t restoring : {0x203u, 0x205u}) {
    // Each restore is tried from a hidden panel, so visible afterwards proves the message showed
    // it.
    host.Minimize(panel);
    EXPECT_FALSE(host.Window(panel).visible) << "minimizing hides the panel";
    program.runtime.MouseMoved(panel, restoring);
    EXPECT_TRUE(host.Window(panel).visible) << restoring;
    EXPECT_EQ(host.ActiveForm(), &panel);
  }
  EXPECT_EQ(host.notifyCalls.size(), 1u) << "hiding never removes the icon";
}

TEST_F(StartupTest, TheIconComesBackWhenTheTaskbarIsCreatedAgain) {
  program.Start();
  // After the taskbar is recreated, the icon is added again with the record first used.
  program.runtime.TaskbarCreated(panel);
  ASSERT_EQ(host.notifyCalls.size(), 2u);
  EXPECT_EQ(host.notifyCalls[1].message, kNimAdd);
  EXPECT_EQ(host.notifyCalls[1].record, host.notifyCalls[0].record);
}

TEST_F(StartupTest, TheHomePageOpensThroughExplorerOrSaysWhyNot) {
  program.Start();
  Unlock();
  ShowPanel();
  ClickPanel("Command5");
  EXPECT_EQ(host.commandLines,
            std::vector<Text>{u"explorer http://www.tavirel.example/Soft/Qobn520.htm"});
  EXPECT_TRUE(host.messages.empty());
  // When the shell cannot start the command, a message is shown instead; rfind(prefix, 0) == 0
  // checks that the text begins with that prefix.
  host.shellFails = true;
  ClickPanel("Command5");
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text.rfind(u"无法打开官方主页", 0), 0u);
}

}  // namespace
}  // namespace tavirel
