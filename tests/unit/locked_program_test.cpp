// While a lock window is loaded the program is that lock alone: its other
// windows, the control panel and the idle monitor, act on nothing they are
// sent and open no box, whatever another program makes them receive, and
// act again as ever once the owner has unlocked.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/program_fixture.h"

namespace tavirel {
namespace {

constexpr TextView kShortcut =
    u"C:\\Documents and Settings\\Administrator\\「开始」菜单\\程序\\启动\\Tavirel.lnk";

// Started, unlocked, the panel brought up from its icon, then locked again
// with the panel's "开启锁屏": the panel is loaded and shown under the lock.
class LockedProgramTest : public testing::ProgramTest {
 protected:
  LockedProgramTest() {
    host.files[Text(kShortcut)] = "link";
    program.Start();
    Unlock();
    ShowPanel();
    ClickPanel("Command1");
  }

  // What the program stands on: the stored password, the idle monitor,
  // the start-up shortcut, the notification icon, its windows.
  struct State {
    std::string passwordFile;
    bool monitorLoaded, panelLoaded, shortcut;
    std::size_t iconCalls, messages, prompts, commandLines;
    bool operator==(const State&) const = default;
  };
  State Now() {
    return {host.files[Text(kPasswordFile)],
            monitor.Loaded(),
            panel.Loaded(),
            host.files.contains(Text(kShortcut)),
            host.notifyCalls.size(),
            host.messages.size(),
            host.prompts.size(),
            host.commandLines.size()};
  }
};

// Each is something another program can make the panel or the monitor
// receive (a message to its window, the icon's callback message); a person
// reaches neither while the lock covers the screen.
struct Attempt {
  const char* name;
  std::function<void(testing::ProgramTest&, Runtime&, Form1&, Form3&)> make;
};

const Attempt kAttempts[] = {
    {"each of the panel's buttons clicked",
     [](auto&, Runtime& runtime, Form1& panel, Form3&) {
       for (const char* button :
            {"Command1", "Command2", "Command3", "Command4", "Command5", "Command6", "Command7"}) {
         runtime.Clicked(panel.ControlNamed(button));
       }
     }},
    {"the monitor's button clicked",
     [](auto&, Runtime& runtime, Form1&, Form3& monitor) {
       runtime.Show(monitor);  // so that it is shown and its button may be clicked
       runtime.Clicked(monitor.ControlNamed("Command1"));
     }},
    {"the panel asked to close",
     [](auto&, Runtime& runtime, Form1& panel, Form3&) {
       runtime.CloseRequested(panel, UnloadMode::CloseRequest);
     }},
    {"the monitor asked to close",
     [](auto&, Runtime& runtime, Form1&, Form3& monitor) {
       runtime.CloseRequested(monitor, UnloadMode::CloseRequest);
     }},
    {"the panel minimized",
     [](auto&, Runtime& runtime, Form1& panel, Form3&) {
       runtime.Resized(panel, {panel.ScaleWidth(), panel.ScaleHeight(), panel.Width(),
                               panel.Height(), WindowState::Minimized});
     }},
};

TEST_F(LockedProgramTest, NothingSentToThePanelOrTheMonitorActsWhileLocked) {
  host.inputAnswers = {u"new", u"new"};
  for (const Attempt& attempt : kAttempts) {
    SCOPED_TRACE(attempt.name);
    ASSERT_TRUE(lock.Loaded());
    const State before = Now();
    attempt.make(*this, program.runtime, panel, monitor);
    EXPECT_EQ(Now(), before);
    EXPECT_TRUE(host.Window(panel).visible) << "not hidden by its own minimizing either";
  }
  EXPECT_EQ(host.inputAnswers.size(), 2u) << "no input box was opened";
}

TEST_F(LockedProgramTest, TheIconBringsThePanelUpOnlyOnceUnlocked) {
  program.runtime.Hide(panel);
  for (const std::uint32_t restoring : {0x203u, 0x205u}) {
    program.runtime.MouseMoved(panel, restoring);
    EXPECT_FALSE(host.Window(panel).visible) << restoring;
  }
  Unlock();
  ShowPanel();
  EXPECT_TRUE(host.Window(panel).visible);
}

TEST_F(LockedProgramTest, AfterTheUnlockThePanelAndTheMonitorActAsEver) {
  for (const Attempt& attempt : kAttempts) attempt.make(*this, program.runtime, panel, monitor);
  Unlock();
  ShowPanel();
  EXPECT_TRUE(host.Window(panel).visible);
  host.inputAnswers = {u"new"};
  ClickPanel("Command2");
  EXPECT_EQ(host.files[Text(kPasswordFile)], "new\r\n");
  ClickPanel("Command7");
  EXPECT_FALSE(monitor.Loaded());
  host.RequestClose(panel);
  EXPECT_FALSE(panel.Loaded());
  EXPECT_TRUE(host.QuitRequested()) << "the last window closed";
}

// The owner may leave the password change's box open until the idle lock
// comes: while locked only another program could answer it.
TEST_F(LockedProgramTest, AnInputBoxOpenWhenTheLockCameTakesNoAnswerWhileLocked) {
  Unlock();
  ShowPanel();
  host.inputAnswers = {u"theirs"};
  host.whileInputBoxOpen = [&] {
    host.Advance(kIdleLimitMs + 1000);
    ASSERT_TRUE(lock.Loaded()) << "the idle lock came while the box was open";
  };
  ClickPanel("Command2");
  EXPECT_EQ(host.files[Text(kPasswordFile)], "abc\r\n");
  EXPECT_TRUE(host.messages.empty()) << "nor does it say anything";
  TryUnlock(u"abc");
  EXPECT_FALSE(lock.Loaded());
}

TEST_F(LockedProgramTest, ALockWindowAloneActsWhileLoaded) {
  EXPECT_TRUE(program.runtime.ScreenLocked());
  EXPECT_TRUE(program.runtime.Acts(lock));
  EXPECT_FALSE(program.runtime.Acts(panel));
  EXPECT_FALSE(program.runtime.Acts(monitor));
  Unlock();
  EXPECT_FALSE(program.runtime.ScreenLocked());
  EXPECT_TRUE(program.runtime.Acts(panel));
  EXPECT_TRUE(program.runtime.Acts(monitor));
}

}  // namespace
}  // namespace tavirel
