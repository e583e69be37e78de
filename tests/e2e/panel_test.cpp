// The control panel "Tavirel功能管理", driven as a user drives it: its
// notification icon with the real mouse, its buttons with real clicks, the
// input box and the message boxes with real typing and clicks.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/e2e/control_panel.h"
#include "tests/e2e/dialog_boxes.h"
#include "tests/e2e/idle_monitor.h"
#include "tests/e2e/startup_folder.h"
#include "tests/e2e/tavirel_fixture.h"

namespace tavirel::e2e {
namespace {

// How long a test watches for something that must not happen after an input
// that has been given: a window that must stay hidden, a message that must
// not come.
constexpr std::chrono::milliseconds kWatch = 1500ms;

bool StartsWith(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

class PanelTest : public TavirelTest {
 protected:
  // Starts the program with this password file, waits for its lock window
  // and finds its control panel.
  void StartWithPanel(std::string_view passwordFile = "abc\r\n") {
    ASSERT_NO_FATAL_FAILURE(StartLocked(app_, passwordFile));
    panel_ = ControlPanel::Find(App().Id());
    ASSERT_TRUE(panel_.has_value())
        << "the process has no control panel \"Tavirel功能管理\" with its display and buttons";
  }
  // ...and unlocks it with "abc": the panel stays hidden behind its icon.
  void StartUnlocked(std::string_view passwordFile = "abc\r\n") {
    ASSERT_NO_FATAL_FAILURE(StartWithPanel(passwordFile));
    ASSERT_NO_FATAL_FAILURE(app_.lock.Unlock());
  }

  const Process& App() const { return *app_.process; }
  const ControlPanel& Panel() const { return *panel_; }

  RunningProgram app_;
  std::optional<ControlPanel> panel_;
};

// --- The notification icon ---

// Mouse input over the icon: each step moves the mouse that many pixels off
// the icon's middle and then gives these button events there.
struct MouseStep {
  int dx;
  std::vector<DWORD> buttons;
};
struct IconGesture {
  const char* description;
  std::vector<MouseStep> steps;
  bool shows;  // the panel shows after the last step, and not before
};

class PanelIcon : public PanelTest {};

TEST_F(PanelIcon, ShowsThePanelOnADoubleClickOrARightButtonReleaseAndMinimisingHidesIt) {
  ASSERT_NO_FATAL_FAILURE(StartUnlocked());
  const HWND panel = Panel().Window();
  RECT icon;
  ASSERT_NO_FATAL_FAILURE(Panel().FindIcon(icon));
  EXPECT_FALSE(::IsWindowVisible(panel)) << "the panel shows after start-up";

  const IconGesture gestures[] = {
      {"the mouse moving over the icon", {{-4, {}}, {0, {}}, {4, {}}}, false},
      {"a left click", {{0, {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP}}}, false},
      {"a double-click",
       {{0, {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP}}},
       true},
      {"a right click, shown on the release",
       {{0, {MOUSEEVENTF_RIGHTDOWN}}, {0, {MOUSEEVENTF_RIGHTUP}}},
       true},
  };
  for (const IconGesture& gesture : gestures) {
    SCOPED_TRACE(gesture.description);
    if (::IsWindowVisible(panel)) {
      // Minimised with the caption's button, the panel hides; its icon stays.
      ASSERT_NO_FATAL_FAILURE(Panel().Minimise());
      ASSERT_NO_FATAL_FAILURE(Panel().FindIcon(icon));
    }
    const POINT middle = Centre(icon);
    for (std::size_t i = 0; i < gesture.steps.size(); ++i) {
      const MouseStep& step = gesture.steps[i];
      ASSERT_TRUE(MouseAt({middle.x + step.dx, middle.y}, step.buttons));
      if (i + 1 < gesture.steps.size() || !gesture.shows) {
        EXPECT_TRUE(StaysHidden(panel, kWatch)) << "the panel showed after step " << i + 1;
      }
    }
    if (gesture.shows) {
      ASSERT_TRUE(WaitUntil([&] { return ::IsWindowVisible(panel); })) << "the panel is hidden";
      EXPECT_TRUE(WaitUntil([&] { return ::GetForegroundWindow() == panel; }))
          << "the panel is not in front; " << Describe(::GetForegroundWindow()) << " is";
      EXPECT_FALSE(::IsIconic(panel)) << "the panel shows minimised";
      SaveScreenshot(TestNamePart(gesture.description));
    }
  }
  ASSERT_NO_FATAL_FAILURE(Panel().Minimise());
  ASSERT_NO_FATAL_FAILURE(Panel().FindIcon(icon));
  EXPECT_TRUE(App().Running());
}

// --- The password display ---

struct FileDisplay {
  const char* description;
  std::optional<std::string_view> file;  // nothing: the file is removed
  std::string_view shown;
  bool ansiCodePage936 = false;  // the file's bytes are text in code page 936
};

class PanelDisplay : public PanelTest {};

TEST_F(PanelDisplay, ShowsThePasswordFileAndFollowsItsChanges) {
  ASSERT_NO_FATAL_FAILURE(StartUnlocked());
  ASSERT_NO_FATAL_FAILURE(Panel().DoubleClickIcon());
  const std::vector<HWND> edits = ChildrenOfClass(Panel().Window(), L"Edit");
  ASSERT_EQ(edits.size(), 1u) << "the panel holds one text box";
  const HWND display = edits.front();
  EXPECT_FALSE(HasStyle(display, ES_PASSWORD)) << "the password is hidden";
  EXPECT_TRUE(WaitUntil([&] { return TextOf(display) == "abc\r\n"; }))
      << "the panel shows \"" << TextOf(display) << "\"";

  const FileDisplay changes[] = {
      {"a new password", "xyz\r\n", "xyz\r\n"},
      {"every line with CR LF, the last one too", "one\r\ntwo", "one\r\ntwo\r\n"},
      {"text in the ANSI code page", "\xC3\xDC\xC2\xEB\r\n", "密码\r\n", true},
      {"nothing once the file is gone", std::nullopt, ""},
  };
  for (const FileDisplay& change : changes) {
    SCOPED_TRACE(change.description);
    if (change.ansiCodePage936 && ::GetACP() != 936) {
      std::printf("Skipped \"%s\": the ANSI code page is %u, not 936.\n", change.description,
                  ::GetACP());
      continue;
    }
    if (change.file) {
      ASSERT_TRUE(WriteFileWhenFree(PasswordFile(), *change.file));
    } else {
      ASSERT_TRUE(::DeleteFileW(PasswordFile().c_str()));
    }
    // The panel reads the file once a second.
    EXPECT_TRUE(WaitUntil([&] { return TextOf(display) == change.shown; }))
        << "the panel shows \"" << TextOf(display) << "\"";
  }
}

// --- The password change ---

constexpr std::string_view kFileBefore = "abc\r\nleft as it was";

struct PasswordChange {
  const char* description;
  bool readOnlyFile;
  std::optional<std::wstring_view> typed;    // typed and confirmed with OK; nothing: Cancel
  std::optional<std::wstring_view> message;  // nothing: no message
  bool wholeMessage;                         // else the message starts so and goes on
  std::string_view fileAfter;
  std::wstring_view unlocksNextLock;
  std::wstring_view refusedByNextLock;
};

void PrintTo(const PasswordChange& c, std::ostream* out) {
  *out << c.description;
}

class PanelPassword : public PanelTest, public ::testing::WithParamInterface<PasswordChange> {};

TEST_P(PanelPassword, ChangedThroughTheInputBox) {
  const PasswordChange& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartUnlocked(kFileBefore));
  if (c.readOnlyFile) {
    ASSERT_TRUE(SetReadOnly(PasswordFile(), true));
  }
  ASSERT_NO_FATAL_FAILURE(Panel().DoubleClickIcon());
  ASSERT_NO_FATAL_FAILURE(Panel().ClickButton(kChangePasswordButton));

  std::vector<HWND> boxes;
  ASSERT_TRUE(WaitUntil([&] {
    boxes = InputBox::ShownBy(App().Id());
    return !boxes.empty();
  })) << "no input box \"密码修改提示\"";
  ASSERT_EQ(boxes.size(), 1u);
  const InputBox box(boxes.front());
  EXPECT_NE(box.Prompt(), nullptr)
      << "the input box does not ask \"" << Utf8(kInputBoxPrompt) << "\"";
  const HWND edit = box.Edit();
  ASSERT_NE(edit, nullptr) << "the input box holds one text box";
  EXPECT_EQ(TextOf(edit), Utf8(kInputBoxSuggestion));
  ASSERT_TRUE(WaitUntil([&] { return ::GetForegroundWindow() == box.Window(); }))
      << "the input box is not in front; " << Describe(::GetForegroundWindow()) << " is";
  ASSERT_TRUE(box.WaitForFocusInEdit()) << "its text box does not have the keyboard focus; "
                                        << Describe(FocusOfThreadOf(box.Window())) << " has";

  if (c.typed) {
    ASSERT_TRUE(box.TypeOverSuggestion(*c.typed))
        << "the input box holds \"" << TextOf(edit) << "\"";
  }
  const HWND button = box.Button(c.typed ? kInputBoxOkButton : kInputBoxCancelButton);
  ASSERT_NE(button, nullptr) << "the input box lacks its button";
  ASSERT_TRUE(ClickUntilItTakes(button))
      << "cannot click " << Describe(button) << "; " << WhatLiesUnder(button);
  ASSERT_TRUE(WaitUntil([&] { return !::IsWindow(box.Window()); })) << "the input box stays";

  if (c.message) {
    std::string text;
    ASSERT_NO_FATAL_FAILURE(ReadAndCloseMessage(App().Id(), text));
    const std::string message = Utf8(*c.message);
    if (c.wholeMessage) {
      EXPECT_EQ(text, message);
    } else {
      EXPECT_TRUE(StartsWith(text, message) && text.size() > message.size())
          << "the message is \"" << text << "\"";
    }
  } else {
    ExpectNoMessage(App().Id(), kWatch);
  }
  EXPECT_EQ(ReadFileBytes(PasswordFile()), std::string(c.fileAfter));

  // The next lock reads the file: its set-password panel confirms what it
  // read by itself and the unlock panel takes that password only.
  ASSERT_NO_FATAL_FAILURE(Panel().ClickButton(kLockNowButton));
  LockWindow lock;
  ASSERT_NO_FATAL_FAILURE(lock.WaitForUnlockPanel(App()));
  ASSERT_NO_FATAL_FAILURE(lock.TryUnlock(c.refusedByNextLock));
  EXPECT_TRUE(WaitUntil([&] { return lock.SaysWrongPassword(); }))
      << "\"" << Utf8(c.refusedByNextLock) << "\" was not refused; the prompt says \""
      << TextOf(lock.Prompt()) << "\"";
  ASSERT_NO_FATAL_FAILURE(lock.Unlock(c.unlocksNextLock));
  EXPECT_TRUE(App().Running());
}

INSTANTIATE_TEST_SUITE_P(
    Changes, PanelPassword,
    ::testing::Values(PasswordChange{"a new password is stored and the next lock takes it", false,
                                     L"xyz", kPasswordChanged, true, "xyz\r\n", L"xyz", L"abc"},
                      PasswordChange{"Cancel changes nothing and says nothing", false, std::nullopt,
                                     std::nullopt, true, kFileBefore, L"abc", kInputBoxSuggestion},
                      PasswordChange{"a password with a comma is refused", false, L"a,b",
                                     kPasswordNotChanged, false, kFileBefore, L"abc", L"a"},
                      PasswordChange{"a read-only file is left as it was", true, L"xyz",
                                     kPasswordNotChanged, false, kFileBefore, L"abc", L"xyz"}),
    [](const auto& info) { return TestNamePart(info.param.description); });

// --- Start with Windows ---

class PanelShortcut : public PanelTest {};

TEST_F(PanelShortcut, IsCreatedOnceAndDeletedOnce) {
  StartupFolder startup;
  if (startup.HadShortcut()) {
    GTEST_SKIP() << "a Tavirel.lnk of this user is in the Startup folder already";
  }
  ASSERT_TRUE(startup.Create()) << "cannot make " << Utf8(StartupFolder::kPath);
  ASSERT_NO_FATAL_FAILURE(StartUnlocked());
  ASSERT_NO_FATAL_FAILURE(Panel().DoubleClickIcon());
  const std::wstring link = StartupFolder::Shortcut();

  ASSERT_NO_FATAL_FAILURE(Panel().ExpectMessage(kStartWithWindowsButton, kShortcutCreated));
  ASSERT_TRUE(FileExists(link)) << "no shortcut " << Utf8(link);
  const std::optional<std::wstring> target = ShortcutTarget(link);
  ASSERT_TRUE(target.has_value()) << "the shortcut cannot be read";
  EXPECT_EQ(Utf8(*target), Utf8(Folder().File(L"Tavirel.exe")));

  const std::optional<std::string> saved = ReadFileBytes(link);
  ASSERT_NO_FATAL_FAILURE(Panel().ExpectMessage(kStartWithWindowsButton, kShortcutExists));
  EXPECT_EQ(ReadFileBytes(link), saved) << "the shortcut was written again";

  ASSERT_NO_FATAL_FAILURE(Panel().ExpectMessage(kDontStartWithWindowsButton, kShortcutDeleted));
  EXPECT_FALSE(FileExists(link)) << "the shortcut is still there";
  ASSERT_NO_FATAL_FAILURE(Panel().ExpectMessage(kDontStartWithWindowsButton, kShortcutNotFound));
  EXPECT_TRUE(App().Running());
  EXPECT_TRUE(startup.Remove()) << "what the test made of the Startup folder stays";
}

TEST_F(PanelShortcut, WithoutTheStartupFolderSaysWhyAndTheProgramGoesOn) {
  if (StartupFolder::Exists()) GTEST_SKIP() << "this system has the Startup folder";
  ASSERT_NO_FATAL_FAILURE(StartUnlocked());
  ASSERT_NO_FATAL_FAILURE(Panel().DoubleClickIcon());
  ASSERT_NO_FATAL_FAILURE(Panel().ClickButton(kStartWithWindowsButton));
  std::string text;
  ASSERT_NO_FATAL_FAILURE(ReadAndCloseMessage(App().Id(), text));
  const std::string failed = Utf8(kShortcutNotSet);
  EXPECT_TRUE(StartsWith(text, failed) && text.size() > failed.size())
      << "the message is \"" << text << "\"";
  EXPECT_FALSE(StartupFolder::Exists()) << "the program made the Startup folder";
  Pause(kWatch);
  EXPECT_TRUE(App().Running());
  EXPECT_TRUE(::IsWindowVisible(Panel().Window())) << "the panel went away";
}

// --- The idle monitor ---

class PanelMonitor : public PanelTest {};

TEST_F(PanelMonitor, SaysItRunsStopsAndStartsAgainWithTheLockWindow) {
  ASSERT_NO_FATAL_FAILURE(StartUnlocked());
  const IdleMonitor idle(App().Id());
  const HWND monitor = idle.Window();
  ASSERT_NE(monitor, nullptr) << "no monitor at start-up";
  ASSERT_NO_FATAL_FAILURE(Panel().DoubleClickIcon());

  ASSERT_NO_FATAL_FAILURE(Panel().ExpectMessage(kStartMonitorButton, kMonitorAlreadyOn));
  ExpectNoMessage(App().Id(), kWatch);  // said once
  EXPECT_EQ(idle.Window(), monitor) << "the monitor was restarted";
  EXPECT_EQ(LockWindow::VisibleOf(App().Id()), nullptr) << "the screen was locked";

  ASSERT_NO_FATAL_FAILURE(Panel().ExpectMessage(kStopMonitorButton, kMonitorStopped));
  EXPECT_TRUE(idle.WaitUntilStopped()) << "the monitor window is still there";

  ASSERT_NO_FATAL_FAILURE(Panel().ClickButton(kStartMonitorButton));
  LockWindow lock;
  ASSERT_NO_FATAL_FAILURE(lock.WaitForUnlockPanel(App()));
  lock.ExpectLockedScreen();
  EXPECT_TRUE(idle.Runs()) << "no monitor window";
  ExpectNoMessage(App().Id(), kWatch);
  ASSERT_NO_FATAL_FAILURE(lock.Unlock());
  EXPECT_TRUE(App().Running());
}

// The system's notices that the machine is about to sleep or that the
// console display went off, sent to every top-level window of the program as
// the system sends them. With the monitor on, the lock window comes up;
// forged and malformed notices (a pointer the program cannot read, a notice
// of another setting) only ever lock and never end the program; with the
// monitor off, nothing happens.
void SendPowerNotice(DWORD processId, WPARAM event, LPARAM data) {
  for (const HWND window : TopLevelWindows(processId)) {
    SendWithin(window, WM_POWERBROADCAST, event, data);
  }
}

TEST_F(PanelMonitor, LocksBeforeTheMachineSleepsWhileTheMonitorIsOn) {
  ASSERT_NO_FATAL_FAILURE(StartUnlocked());
  // Addresses that mean nothing in the program: null, odd, unmapped, and one
  // of this process.
  const POWERBROADCAST_SETTING ours{};
  for (const LPARAM data :
       {LPARAM{0}, LPARAM{1}, static_cast<LPARAM>(0x7FFF0000), reinterpret_cast<LPARAM>(&ours)}) {
    SendPowerNotice(App().Id(), PBT_POWERSETTINGCHANGE, data);
    ASSERT_TRUE(::PostMessageW(FindTopLevelWindow(App().Id(), kMonitorCaption), WM_POWERBROADCAST,
                               PBT_POWERSETTINGCHANGE, data));
  }
  SendPowerNotice(App().Id(), PBT_APMRESUMEAUTOMATIC, 0);
  Pause(1s);
  ASSERT_TRUE(App().Running()) << "a malformed power notice ended the program";
  EXPECT_EQ(LockWindow::VisibleOf(App().Id()), nullptr) << "a notice of no standby locked";

  SendPowerNotice(App().Id(), PBT_APMSUSPEND, 0);
  LockWindow lock;
  ASSERT_NO_FATAL_FAILURE(lock.WaitForUnlockPanel(App()));
  lock.ExpectLockedScreen();
  ASSERT_NO_FATAL_FAILURE(lock.Unlock());

  ASSERT_NO_FATAL_FAILURE(Panel().DoubleClickIcon());
  ASSERT_NO_FATAL_FAILURE(Panel().ExpectMessage(kStopMonitorButton, kMonitorStopped));
  ASSERT_NO_FATAL_FAILURE(Panel().Minimise());
  SendPowerNotice(App().Id(), PBT_APMSUSPEND, 0);
  Pause(1s);
  EXPECT_EQ(LockWindow::VisibleOf(App().Id()), nullptr) << "locked with the monitor off";
  EXPECT_TRUE(App().Running());
}

// --- Closing the panel ---

struct PanelClose {
  const char* description;
  bool unlockFirst;
  bool closeButton;  // a click on the caption's close button, else WM_CLOSE from another program
};

void PrintTo(const PanelClose& c, std::ostream* out) {
  *out << c.description;
}

class PanelClosed : public PanelTest, public ::testing::WithParamInterface<PanelClose> {};

TEST_P(PanelClosed, RemovesTheIconEndsTheMonitorAndTheProgramEndsWithTheLastWindow) {
  const PanelClose& c = GetParam();
  if (c.unlockFirst) {
    ASSERT_NO_FATAL_FAILURE(StartUnlocked());
  } else {
    ASSERT_NO_FATAL_FAILURE(StartWithPanel());
  }
  const HWND panel = Panel().Window();
  RECT icon;
  ASSERT_NO_FATAL_FAILURE(Panel().FindIcon(icon));
  if (!c.unlockFirst) {
    // While locked only another program could ask it to close: refused,
    // and the panel, its icon and the idle monitor stay as they were.
    ASSERT_TRUE(SendWithin(panel, WM_CLOSE, 0, 0));
    EXPECT_TRUE(::IsWindow(panel)) << "the panel closed while the screen was locked";
    ASSERT_NO_FATAL_FAILURE(Panel().FindIcon(icon));
    EXPECT_TRUE(IdleMonitor(App().Id()).Runs()) << "the idle monitor stopped while locked";
    app_.lock.ExpectLockedScreen();
    ASSERT_NO_FATAL_FAILURE(app_.lock.Unlock());
  }
  if (c.closeButton) {
    ASSERT_NO_FATAL_FAILURE(Panel().DoubleClickIcon());
    ASSERT_NO_FATAL_FAILURE(Panel().ClickCaption(HTCLOSE));
  } else {
    ASSERT_TRUE(::PostMessageW(panel, WM_CLOSE, 0, 0));
  }

  EXPECT_TRUE(WaitUntil([&] { return !::IsWindow(panel) || !App().Running(); }))
      << "the panel is still there: " << Describe(panel);
  Panel().ExpectIconGone();
  EXPECT_TRUE(IdleMonitor(App().Id()).WaitUntilStopped()) << "the monitor window is still there";
  ASSERT_TRUE(App().WaitForExit()) << "the program goes on without a window";
  EXPECT_EQ(App().ExitCode(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, PanelClosed,
    ::testing::Values(PanelClose{"by its close button while unlocked", true, true},
                      PanelClose{"by WM_CLOSE while hidden and unlocked", true, false},
                      PanelClose{"by WM_CLOSE refused while locked, then unlocked", false, false}),
    [](const auto& info) { return TestNamePart(info.param.description); });

// --- The maker's home page ---

class PanelHomePage : public PanelTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(PanelTest::SetUp());
    RecordPages();
  }
};

TEST_F(PanelHomePage, OpensOnceThroughTheBrowserAndSaysNothing) {
  ASSERT_NO_FATAL_FAILURE(StartUnlocked());
  ASSERT_NO_FATAL_FAILURE(Panel().DoubleClickIcon());
  ASSERT_NO_FATAL_FAILURE(Panel().ClickButton(kHomePageButton));
  EXPECT_TRUE(WaitUntil([&] { return !Pages().Lines().empty(); })) << "no page opened";
  ExpectNoMessage(App().Id(), kWatch);
  EXPECT_EQ(Pages().Lines(), std::vector<std::string>{std::string(kHomePageAddress)});
  EXPECT_TRUE(App().Running());
}

}  // namespace
}  // namespace tavirel::e2e
