// The lock window: its two panels, the captions it writes, its countdowns,
// its page on the maker's site, its centring and the closes it refuses.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/program_fixture.h"

namespace tavirel {
namespace {

class LockWindowTest : public testing::ProgramTest {
 protected:
  // Raises the lock window alone, with `file` as the password file.
  void Lock(std::string file = "abc\r\n") {
    host.files[Text(kPasswordFile)] = std::move(file);
    program.runtime.Show(lock);
  }
  bool Unlocking() const { return !lock.Picture1.Visible() && lock.Picture2.Visible(); }
};

TEST_F(LockWindowTest, ConfirmsTheStoredPasswordByItselfAtTheFirstCountdownTick) {
  Lock();
  // As many stars as the password has, and none of its characters: another
  // program reads the boxes' text as easily as the lock's own code does.
  for (const Control* box : {&lock.Text1, &lock.Text2}) {
    EXPECT_EQ(box->GetText().size(), 3u) << box->Name();
    EXPECT_EQ(box->GetText().find_first_of(u"abc"), Text::npos) << box->Name();
  }
  EXPECT_FALSE(Unlocking());
  host.Advance(99);
  EXPECT_FALSE(Unlocking());
  host.Advance(1);
  EXPECT_TRUE(Unlocking());
  EXPECT_EQ(lock.AcceptedPassword, u"abc");
  EXPECT_EQ(lock.TSY.Caption(), u"请输入密码解锁");
  EXPECT_EQ(lock.Text3.GetText(), u"");
  // Hidden now, the set-password boxes would hold it for any program to read.
  EXPECT_EQ(lock.Text1.GetText(), u"");
  EXPECT_EQ(lock.Text2.GetText(), u"");
}

TEST_F(LockWindowTest, UnlocksOnlyOnTheExactPassword) {
  Lock();
  host.Advance(100);
  for (const TextView wrong : {u"ABC", u"abc ", u" abc", u"ab", u"", u"ａｂｃ"}) {
    TryUnlock(wrong);
    EXPECT_TRUE(lock.Loaded());
    EXPECT_EQ(lock.Text3.GetText(), u"") << "the box is emptied after a wrong password";
    // Past the pause that the sixth wrong password in a row starts.
    host.Advance(2600);
    EXPECT_EQ(lock.TSY.Caption(), u"错误!请重新输入");
  }
  TryUnlock(u"abc");
  EXPECT_FALSE(lock.Loaded());
  EXPECT_TRUE(host.QuitRequested()) << "the lock window was the only window";
}

TEST_F(LockWindowTest, ClicksMadeUpForTheHiddenSetPasswordButtonsDoNothing) {
  Lock();
  host.Advance(100);
  ASSERT_TRUE(Unlocking());
  // As another program would send them: straight to the runtime, although
  // no user can click the hidden panel's buttons.
  program.runtime.Clicked(lock.ControlNamed("Command2"));  // "取消"
  EXPECT_TRUE(lock.Loaded());
  host.Type(lock.Text1, u"new");
  host.Type(lock.Text2, u"new");
  program.runtime.Clicked(lock.ControlNamed("Command1"));  // "确认"
  EXPECT_EQ(lock.AcceptedPassword, u"abc");
  TryUnlock(u"new");
  EXPECT_TRUE(lock.Loaded());
  TryUnlock(u"abc");
  EXPECT_FALSE(lock.Loaded());
}

TEST_F(LockWindowTest, CountdownCaptionAndBlinkingEveryTimer1Tick) {
  Lock();
  host.Advance(554);
  EXPECT_EQ(lock.Label4.Caption(), u"请输入密码");
  host.Advance(1);
  // Five Timer3 ticks have passed: 1 - 5.
  EXPECT_EQ(lock.Label4.Caption(), u"还有 -4 秒执行锁屏！");
  EXPECT_FALSE(lock.Label4.Visible());
  EXPECT_FALSE(lock.TSY.Visible());
  host.Advance(555);
  EXPECT_EQ(lock.Label4.Caption(), u"还有 -10 秒执行锁屏！");
  EXPECT_TRUE(lock.Label4.Visible());
  EXPECT_TRUE(lock.TSY.Visible());
}

TEST_F(LockWindowTest, AnEmptyOrMissingFileLeavesTheSetPasswordPanelAskingForOne) {
  for (const bool missing : {false, true}) {
    SCOPED_TRACE(missing ? "missing file" : "empty file");
    if (missing) {
      host.files.clear();
      program.runtime.Show(lock);
    } else {
      Lock("");
    }
    host.Advance(100);
    EXPECT_FALSE(Unlocking());
    EXPECT_EQ(lock.Label4.Caption(), u"密码不能为空");
    EXPECT_TRUE(host.messages.empty());
    host.Advance(455);
    EXPECT_EQ(lock.Label4.Caption(), u"还有 -4 秒执行锁屏！");
    host.Click(lock.ControlNamed("Command2"));  // "取消"
    EXPECT_FALSE(lock.Loaded());
  }
}

TEST_F(LockWindowTest, APasswordSetByHandMustBeTypedTwiceAlike) {
  Lock("");
  host.Advance(100);
  host.Type(lock.Text1, u"new");
  host.Type(lock.Text2, u"New");
  host.Click(lock.ControlNamed("Command1"));
  EXPECT_EQ(lock.Label4.Caption(), u"请确认两次输入是否相同");
  EXPECT_FALSE(Unlocking());
  host.Type(lock.Text2, u"new");
  host.Click(lock.ControlNamed("Command1"));
  EXPECT_TRUE(Unlocking());
  EXPECT_EQ(host.files[u"C:\\Tavirel\\Zazived.ini"], "") << "a password set here is not stored";
  TryUnlock(u"new");
  EXPECT_FALSE(lock.Loaded());
}

TEST_F(LockWindowTest, ASecondShowChangesNothingAndANewLoadStartsAfresh) {
  Lock();
  host.Advance(3000);
  const std::int64_t countdown = lock.ConfirmCountdown;
  host.files[u"C:\\Tavirel\\Zazived.ini"] = "xyz\r\n";
  program.runtime.Show(lock);
  EXPECT_EQ(host.Window(lock).loads, 1);
  EXPECT_EQ(lock.ConfirmCountdown, countdown);
  EXPECT_TRUE(Unlocking());
  TryUnlock(u"xyz");
  EXPECT_TRUE(lock.Loaded()) << "a change of the file applies from the next load";
  TryUnlock(u"abc");
  EXPECT_FALSE(lock.Loaded());

  program.runtime.Show(lock);
  EXPECT_EQ(lock.ConfirmCountdown, 1);
  EXPECT_EQ(lock.WebCountdown, 60);
  EXPECT_FALSE(Unlocking());
  host.Advance(100);
  TryUnlock(u"xyz");
  EXPECT_FALSE(lock.Loaded());
}

TEST_F(LockWindowTest, OpensTheMakersPageOnceAtTheSixtiethSecond) {
  Lock();
  host.Advance(59999);
  EXPECT_TRUE(host.commandLines.empty());
  host.Advance(1);
  EXPECT_EQ(host.commandLines,
            std::vector<Text>{u"explorer http://www.tavirel.example/Soft/Ruwe520.htm"});
  host.Advance(600000);
  EXPECT_EQ(host.commandLines.size(), 1u);
}

TEST_F(LockWindowTest, NoPageWhenUnlockedInTimeAndNoFussWhenItCannotOpen) {
  Lock();
  host.Advance(30000);
  TryUnlock(u"abc");
  host.Advance(60000);
  EXPECT_TRUE(host.commandLines.empty());

  host.shellFails = true;
  program.runtime.Show(lock);
  host.Advance(61000);
  EXPECT_TRUE(lock.Loaded());
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(LockWindowTest, KeepsItselfTopmostEvery23Milliseconds) {
  Lock();
  const int looks = host.Window(lock).keepOnTopCalls;  // the look before it was shown
  host.Advance(230);
  EXPECT_EQ(host.Window(lock).keepOnTopCalls, looks + 10);
  TryUnlock(u"abc");
  host.Advance(230);
  EXPECT_EQ(host.Window(lock).keepOnTopCalls, looks + 10);
}

TEST_F(LockWindowTest, RefusesACloseRequestFromTheFrameOrAnotherProgram) {
  Lock();
  host.Advance(100);
  host.RequestClose(lock);
  EXPECT_TRUE(lock.Loaded());
  EXPECT_TRUE(Unlocking());
}

struct CentringCase {
  const char* description;
  FormMetrics metrics;
  float left, top;  // of both panels
  // Whether the panels move: a resize to the size the window has (as when
  // it puts itself back after another program restored it) moves nothing,
  // and the window system repaints nothing.
  bool moves = true;
};

class LockWindowCentringTest : public LockWindowTest,
                               public ::testing::WithParamInterface<CentringCase> {};

TEST_P(LockWindowCentringTest, CentresBothPanelsAndStretchesThePictureOverTheWindow) {
  const CentringCase& c = GetParam();
  Lock();
  host.controlChanges.clear();
  program.runtime.Resized(lock, c.metrics);
  for (const Control* panel : {&lock.Picture1, &lock.Picture2}) {
    EXPECT_EQ(panel->Left(), c.left) << c.description << ", " << panel->Name();
    EXPECT_EQ(panel->Top(), c.top) << c.description << ", " << panel->Name();
    const auto moved = std::count_if(
        host.controlChanges.begin(), host.controlChanges.end(), [&](const auto& change) {
          return change.control == panel && change.property == ControlProperty::Geometry;
        });
    EXPECT_EQ(moved != 0, c.moves) << c.description << ", " << panel->Name();
  }
  EXPECT_EQ(lock.Image1.Left(), 0) << c.description;
  EXPECT_EQ(lock.Image1.Top(), 0) << c.description;
  EXPECT_EQ(lock.Image1.Width(), c.metrics.width) << c.description;
  EXPECT_EQ(lock.Image1.Height(), c.metrics.height) << c.description;
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, LockWindowCentringTest,
    ::testing::Values(CentringCase{"1280 x 800 without a frame, the size it has",
                                   {19200, 12000, 19200, 12000, WindowState::Maximized},
                                   7192.5f,
                                   4432.5f,
                                   false},
                      CentringCase{"odd client sizes give half twips",
                                   {4816, 3136, 4816, 3136, WindowState::Normal},
                                   0.5f,
                                   0.5f},
                      CentringCase{
                          "a frame: centred in the client area, picture over the outer size",
                          {15000, 9000, 15240, 9480, WindowState::Normal},
                          5092.5f,
                          2932.5f},
                      CentringCase{"a client area smaller than a panel gives negative positions",
                                   {3000, 2000, 3000, 2000, WindowState::Normal},
                                   -907.5f,
                                   -567.5f}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

}  // namespace
}  // namespace tavirel
