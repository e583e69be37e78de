// The control panel "Tavirel功能管理", driven as a user drives it: its
// notification icon with the real mouse, its buttons with real clicks, the
// input box and the message boxes with real typing and clicks.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/e2e/panel_driver.h"
#include "tests/e2e/tavirel_fixture.h"

namespace tavirel::e2e {
namespace {

constexpr std::wstring_view kIconTip = L"Tavirel(版本 1.26.0)";
constexpr std::wstring_view kMessageCaption = L"Tavirel";
constexpr std::wstring_view kInputBoxCaption = L"密码修改提示";
constexpr std::string_view kInputBoxPrompt = "请在下面↓输入新的密码!(字母或数字10个以内)";
constexpr std::string_view kInputBoxDefault = "790582";

// The panel's buttons.
constexpr std::wstring_view kLockNow = L"开启锁屏";
constexpr std::wstring_view kChangePassword = L"密码↑修改";
constexpr std::wstring_view kStartWithWindows = L"开机启动";
constexpr std::wstring_view kDontStartWithWindows = L"取消开机启动";
constexpr std::wstring_view kStartMonitor = L"开启监控模式";
constexpr std::wstring_view kStopMonitor = L"取消监控";
constexpr std::wstring_view kHomePage = L"官方主页";
constexpr std::string_view kHomePageAddress = "http://www.tavirel.example/Soft/Qobn520.htm";

// How long a test watches for something that must not happen after an input
// that has been given: a window that must stay hidden, a message that must
// not come.
constexpr std::chrono::milliseconds kWatch = 1500ms;

bool StartsWith(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

class PanelTest : public TavirelTest {
 protected:
  // Starts the program with this password file and waits for its lock window.
  void StartLocked(std::string_view passwordFile = "abc\r\n") {
    ASSERT_NO_FATAL_FAILURE(TavirelTest::StartLocked(app_, passwordFile));
    panel_ = FindTopLevelWindow(App().Id(), kPanelCaption);
    ASSERT_NE(panel_, nullptr) << "the process has no window \"Tavirel功能管理\"";
  }
  // ...and unlocks it with "abc": the panel stays hidden behind its icon.
  void StartUnlocked(std::string_view passwordFile = "abc\r\n") {
    ASSERT_NO_FATAL_FAILURE(StartLocked(passwordFile));
    ASSERT_NO_FATAL_FAILURE(Unlock(app_.lock));
  }

  const Process& App() const { return *app_.process; }
  HWND Panel() const { return panel_; }
  std::wstring PasswordFile() const { return Folder().File(Widen(kPasswordFileName)); }

  NotificationIconPlaces SearchIcon() const {
    DWORD_PTR icon = 0;
    SendWithin(panel_, WM_GETICON, ICON_SMALL, 0, &icon);
    return FindNotificationIcon(panel_, static_cast<UINT>(icon), kIconTip);
  }
  // Waits until the notification area shows the icon exactly once.
  void FindIcon(RECT& place) {
    NotificationIconPlaces found;
    const bool once = WaitUntil([&] {
      found = SearchIcon();
      return !found.readable || found.places.size() == 1;
    });
    ASSERT_TRUE(found.readable) << "this shell does not let the notification icons be read";
    ASSERT_TRUE(once) << "the notification area shows the icon " << found.places.size() << " times";
    place = found.places.front();
  }
  void ExpectIconGone() {
    NotificationIconPlaces found;
    EXPECT_TRUE(WaitUntil([&] {
      found = SearchIcon();
      return found.readable && found.places.empty();
    })) << "the notification area still shows the icon "
        << found.places.size() << " times";
  }

  // Double-clicks the icon and waits until the panel is shown in front.
  void ShowPanel() {
    RECT icon;
    ASSERT_NO_FATAL_FAILURE(FindIcon(icon));
    ASSERT_TRUE(DoubleClickAt(Centre(icon)));
    ASSERT_TRUE(WaitUntil([&] { return ::IsWindowVisible(panel_); }))
        << "a double-click on the icon does not show the panel";
    ASSERT_TRUE(WaitUntil([&] { return ::GetForegroundWindow() == panel_; }))
        << "the panel is not in front; " << Describe(::GetForegroundWindow()) << " is";
  }
  // Clicks a part of the panel's caption (HTMINBUTTON, HTCLOSE).
  void ClickCaption(LRESULT part) {
    const std::optional<POINT> at = CaptionPartCentre(panel_, part);
    ASSERT_TRUE(at.has_value()) << "the panel's caption has no part " << part;
    ASSERT_EQ(RootWindowAt(*at), panel_) << "over the caption lies " << Describe(RootWindowAt(*at));
    ASSERT_TRUE(ClickAt(*at));
  }
  void Minimise() {
    ASSERT_NO_FATAL_FAILURE(ClickCaption(HTMINBUTTON));
    ASSERT_TRUE(WaitUntil([&] { return !::IsWindowVisible(panel_); }))
        << "minimising leaves the panel shown: " << Describe(panel_);
  }
  void ClickButton(std::wstring_view text) {
    const HWND button = FindChild(panel_, L"Button", text);
    ASSERT_NE(button, nullptr) << "the panel has no button \"" << Utf8(text) << "\"";
    ASSERT_TRUE(ClickUntilItTakes(button))
        << "cannot click " << Describe(button) << "; " << WhatLiesUnder(button);
  }

  // Waits for the program's one message box, reads its text and closes it
  // with a click on its OK button, as a user does.
  void CloseMessage(std::string& text) {
    std::vector<HWND> boxes;
    ASSERT_TRUE(WaitUntil([&] {
      boxes = DialogBoxes(App().Id(), kMessageCaption);
      return !boxes.empty();
    })) << "no message box";
    ASSERT_EQ(boxes.size(), 1u) << "more than one message box";
    const HWND box = boxes.front();
    text = MessageBoxText(box);
    const HWND ok = ::GetDlgItem(box, IDOK);
    ASSERT_NE(ok, nullptr) << "the message box has no OK button: " << Describe(box);
    ASSERT_TRUE(ClickUntilItTakes(ok))
        << "cannot click " << Describe(ok) << "; " << WhatLiesUnder(ok);
    ASSERT_TRUE(WaitUntil([&] { return !::IsWindow(box); })) << "the message box stays";
  }
  // The button gives exactly this message.
  void ExpectMessage(std::wstring_view button, std::string_view expected) {
    ASSERT_NO_FATAL_FAILURE(ClickButton(button));
    std::string text;
    ASSERT_NO_FATAL_FAILURE(CloseMessage(text));
    EXPECT_EQ(text, expected) << "from \"" << Utf8(button) << "\"";
  }
  // No message box comes up while the test watches.
  void ExpectNoMessage() {
    const auto end = std::chrono::steady_clock::now() + kWatch;
    std::vector<HWND> boxes;
    while (std::chrono::steady_clock::now() < end && boxes.empty()) {
      boxes = DialogBoxes(App().Id(), kMessageCaption);
      Pause(20ms);
    }
    EXPECT_TRUE(boxes.empty()) << "a message box came up: \"" << MessageBoxText(boxes.front())
                               << "\"";
  }

  // The lock window, if the process shows one: a window captioned "Tavirel"
  // that is no message box.
  HWND ShownLockWindow() const {
    for (HWND window : VisibleTopLevelWindows(App().Id())) {
      if (TextOf(window) == Utf8(kLockCaption) && ClassOf(window) != L"#32770") return window;
    }
    return nullptr;
  }

  RunningProgram app_;
  HWND panel_ = nullptr;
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
  RECT icon;
  ASSERT_NO_FATAL_FAILURE(FindIcon(icon));
  EXPECT_FALSE(::IsWindowVisible(Panel())) << "the panel shows after start-up";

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
    if (::IsWindowVisible(Panel())) {
      // Minimised with the caption's button, the panel hides; its icon stays.
      ASSERT_NO_FATAL_FAILURE(Minimise());
      ASSERT_NO_FATAL_FAILURE(FindIcon(icon));
    }
    const POINT middle = Centre(icon);
    for (std::size_t i = 0; i < gesture.steps.size(); ++i) {
      const MouseStep& step = gesture.steps[i];
      ASSERT_TRUE(MouseAt({middle.x + step.dx, middle.y}, step.buttons));
      if (i + 1 < gesture.steps.size() || !gesture.shows) {
        EXPECT_TRUE(StaysHidden(Panel(), kWatch)) << "the panel showed after step " << i + 1;
      }
    }
    if (gesture.shows) {
      ASSERT_TRUE(WaitUntil([&] { return ::IsWindowVisible(Panel()); })) << "the panel is hidden";
      EXPECT_TRUE(WaitUntil([&] { return ::GetForegroundWindow() == Panel(); }))
          << "the panel is not in front; " << Describe(::GetForegroundWindow()) << " is";
      EXPECT_FALSE(::IsIconic(Panel())) << "the panel shows minimised";
      SaveScreenshot(TestNamePart(gesture.description));
    }
  }
  ASSERT_NO_FATAL_FAILURE(Minimise());
  ASSERT_NO_FATAL_FAILURE(FindIcon(icon));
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
  ASSERT_NO_FATAL_FAILURE(ShowPanel());
  const std::vector<HWND> edits = ChildrenOfClass(Panel(), L"Edit");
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
  std::optional<std::wstring_view> typed;   // typed and confirmed with OK; nothing: Cancel
  std::optional<std::string_view> message;  // nothing: no message
  bool wholeMessage;                        // else the message starts so and goes on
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
  ASSERT_NO_FATAL_FAILURE(ShowPanel());
  ASSERT_NO_FATAL_FAILURE(ClickButton(kChangePassword));

  std::vector<HWND> boxes;
  ASSERT_TRUE(WaitUntil([&] {
    boxes = DialogBoxes(App().Id(), kInputBoxCaption);
    return !boxes.empty();
  })) << "no input box \"密码修改提示\"";
  ASSERT_EQ(boxes.size(), 1u);
  const HWND box = boxes.front();
  EXPECT_NE(FindChild(box, L"Static", Widen(kInputBoxPrompt)), nullptr)
      << "the input box does not ask \"" << kInputBoxPrompt << "\"";
  const std::vector<HWND> edits = ChildrenOfClass(box, L"Edit");
  ASSERT_EQ(edits.size(), 1u) << "the input box holds one text box";
  const HWND edit = edits.front();
  EXPECT_EQ(TextOf(edit), kInputBoxDefault);
  ASSERT_TRUE(WaitUntil([&] { return ::GetForegroundWindow() == box; }))
      << "the input box is not in front; " << Describe(::GetForegroundWindow()) << " is";
  ASSERT_TRUE(WaitUntil([&] { return FocusOfThreadOf(box) == edit; }))
      << "its text box does not have the keyboard focus; " << Describe(FocusOfThreadOf(box))
      << " has";

  if (c.typed) {
    // The default text is selected: what is typed replaces it.
    Type(*c.typed);
    ASSERT_TRUE(WaitUntil([&] { return TextOf(edit) == Utf8(*c.typed); }))
        << "the input box holds \"" << TextOf(edit) << "\"";
  }
  const HWND button = FindChild(box, L"Button", c.typed ? L"确定" : L"取消");
  ASSERT_NE(button, nullptr) << "the input box lacks its button";
  ASSERT_TRUE(ClickUntilItTakes(button))
      << "cannot click " << Describe(button) << "; " << WhatLiesUnder(button);
  ASSERT_TRUE(WaitUntil([&] { return !::IsWindow(box); })) << "the input box stays";

  if (c.message) {
    std::string text;
    ASSERT_NO_FATAL_FAILURE(CloseMessage(text));
    if (c.wholeMessage) {
      EXPECT_EQ(text, *c.message);
    } else {
      EXPECT_TRUE(StartsWith(text, *c.message) && text.size() > c.message->size())
          << "the message is \"" << text << "\"";
    }
  } else {
    ExpectNoMessage();
  }
  EXPECT_EQ(ReadFileBytes(PasswordFile()), std::string(c.fileAfter));

  // The next lock reads the file: its set-password panel confirms what it
  // read by itself and the unlock panel takes that password only.
  ASSERT_NO_FATAL_FAILURE(ClickButton(kLockNow));
  LockScreen lock;
  ASSERT_NO_FATAL_FAILURE(WaitForUnlockPanel(App(), lock));
  ASSERT_NO_FATAL_FAILURE(TryUnlock(lock, c.refusedByNextLock));
  EXPECT_TRUE(WaitUntil([&] { return TextOf(lock.prompt) == kWrongPasswordText; }))
      << "\"" << Utf8(c.refusedByNextLock) << "\" was not refused; the prompt says \""
      << TextOf(lock.prompt) << "\"";
  ASSERT_NO_FATAL_FAILURE(Unlock(lock, c.unlocksNextLock));
  EXPECT_TRUE(App().Running());
}

INSTANTIATE_TEST_SUITE_P(
    Changes, PanelPassword,
    ::testing::Values(PasswordChange{"a new password is stored and the next lock takes it", false,
                                     L"xyz", "密码修改成功!", true, "xyz\r\n", L"xyz", L"abc"},
                      PasswordChange{"Cancel changes nothing and says nothing", false, std::nullopt,
                                     std::nullopt, true, kFileBefore, L"abc", L"790582"},
                      PasswordChange{"a password with a comma is refused", false, L"a,b",
                                     "密码未修改:", false, kFileBefore, L"abc", L"a"},
                      PasswordChange{"a read-only file is left as it was", true, L"xyz",
                                     "密码未修改:", false, kFileBefore, L"abc", L"xyz"}),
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
  ASSERT_NO_FATAL_FAILURE(ShowPanel());
  const std::wstring link = StartupFolder::Shortcut();

  ASSERT_NO_FATAL_FAILURE(ExpectMessage(kStartWithWindows, "OK!创建成功!Y"));
  ASSERT_TRUE(FileExists(link)) << "no shortcut " << Utf8(link);
  const std::optional<std::wstring> target = ShortcutTarget(link);
  ASSERT_TRUE(target.has_value()) << "the shortcut cannot be read";
  EXPECT_EQ(Utf8(*target), Utf8(Folder().File(L"Tavirel.exe")));

  const std::optional<std::string> saved = ReadFileBytes(link);
  ASSERT_NO_FATAL_FAILURE(ExpectMessage(kStartWithWindows, "文件已存在!N"));
  EXPECT_EQ(ReadFileBytes(link), saved) << "the shortcut was written again";

  ASSERT_NO_FATAL_FAILURE(ExpectMessage(kDontStartWithWindows, "删除成功!"));
  EXPECT_FALSE(FileExists(link)) << "the shortcut is still there";
  ASSERT_NO_FATAL_FAILURE(ExpectMessage(kDontStartWithWindows, "文件未找到无需删除!"));
  EXPECT_TRUE(App().Running());
  EXPECT_TRUE(startup.Remove()) << "what the test made of the Startup folder stays";
}

TEST_F(PanelShortcut, WithoutTheStartupFolderSaysWhyAndTheProgramGoesOn) {
  if (StartupFolder::Exists()) GTEST_SKIP() << "this system has the Startup folder";
  ASSERT_NO_FATAL_FAILURE(StartUnlocked());
  ASSERT_NO_FATAL_FAILURE(ShowPanel());
  ASSERT_NO_FATAL_FAILURE(ClickButton(kStartWithWindows));
  std::string text;
  ASSERT_NO_FATAL_FAILURE(CloseMessage(text));
  const std::string_view failed = "开机启动未设置:";
  EXPECT_TRUE(StartsWith(text, failed) && text.size() > failed.size())
      << "the message is \"" << text << "\"";
  EXPECT_FALSE(StartupFolder::Exists()) << "the program made the Startup folder";
  Pause(kWatch);
  EXPECT_TRUE(App().Running());
  EXPECT_TRUE(::IsWindowVisible(Panel())) << "the panel went away";
}

// --- The idle monitor ---

class PanelMonitor : public PanelTest {};

TEST_F(PanelMonitor, SaysItRunsStopsAndStartsAgainWithTheLockWindow) {
  ASSERT_NO_FATAL_FAILURE(StartUnlocked());
  const HWND monitor = FindTopLevelWindow(App().Id(), kMonitorCaption);
  ASSERT_NE(monitor, nullptr) << "no monitor at start-up";
  ASSERT_NO_FATAL_FAILURE(ShowPanel());

  ASSERT_NO_FATAL_FAILURE(ExpectMessage(kStartMonitor, "监控已经打开"));
  ExpectNoMessage();  // said once
  EXPECT_EQ(FindTopLevelWindow(App().Id(), kMonitorCaption), monitor)
      << "the monitor was restarted";
  EXPECT_EQ(ShownLockWindow(), nullptr) << "the screen was locked";

  ASSERT_NO_FATAL_FAILURE(ExpectMessage(kStopMonitor, "已关闭监控模式"));
  EXPECT_TRUE(WaitUntil([&] { return !FindTopLevelWindow(App().Id(), kMonitorCaption); }))
      << "the monitor window is still there";

  ASSERT_NO_FATAL_FAILURE(ClickButton(kStartMonitor));
  LockScreen lock;
  ASSERT_NO_FATAL_FAILURE(WaitForUnlockPanel(App(), lock));
  ExpectLockedScreen(lock.window);
  EXPECT_NE(FindTopLevelWindow(App().Id(), kMonitorCaption), nullptr) << "no monitor window";
  ExpectNoMessage();
  ASSERT_NO_FATAL_FAILURE(Unlock(lock));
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
    ASSERT_NO_FATAL_FAILURE(StartLocked());
  }
  RECT icon;
  ASSERT_NO_FATAL_FAILURE(FindIcon(icon));
  if (c.closeButton) {
    ASSERT_NO_FATAL_FAILURE(ShowPanel());
    ASSERT_NO_FATAL_FAILURE(ClickCaption(HTCLOSE));
  } else {
    ASSERT_TRUE(::PostMessageW(Panel(), WM_CLOSE, 0, 0));
  }

  EXPECT_TRUE(WaitUntil([&] { return !::IsWindow(Panel()) || !App().Running(); }))
      << "the panel is still there: " << Describe(Panel());
  ExpectIconGone();
  EXPECT_TRUE(WaitUntil([&] { return !FindTopLevelWindow(App().Id(), kMonitorCaption); }))
      << "the monitor window is still there";
  if (!c.unlockFirst) {
    // The lock window is still loaded: the program goes on until it is unlocked.
    Pause(kWatch);
    ASSERT_TRUE(App().Running()) << "the program ended while its screen was locked";
    ExpectLockedScreen(app_.lock.window);
    ASSERT_NO_FATAL_FAILURE(Unlock(app_.lock));
  }
  ASSERT_TRUE(App().WaitForExit()) << "the program goes on without a window";
  EXPECT_EQ(App().ExitCode(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, PanelClosed,
    ::testing::Values(PanelClose{"by its close button while unlocked", true, true},
                      PanelClose{"by WM_CLOSE while hidden and unlocked", true, false},
                      PanelClose{"by WM_CLOSE while locked", false, false}),
    [](const auto& info) { return TestNamePart(info.param.description); });

// --- The maker's home page ---

class PanelHomePage : public PanelTest {};

TEST_F(PanelHomePage, OpensOnceThroughTheBrowserAndSaysNothing) {
  const std::optional<BrowserRecorder> browser = BrowserRecorder::OfThisRun();
  if (!browser) GTEST_SKIP() << "no stand-in browser records the pages (TAVIREL_BROWSER_LOG)";
  browser->Clear();
  ASSERT_NO_FATAL_FAILURE(StartUnlocked());
  ASSERT_NO_FATAL_FAILURE(ShowPanel());
  ASSERT_NO_FATAL_FAILURE(ClickButton(kHomePage));
  EXPECT_TRUE(WaitUntil([&] { return !browser->Lines().empty(); })) << "no page opened";
  ExpectNoMessage();
  EXPECT_EQ(browser->Lines(), std::vector<std::string>{std::string(kHomePageAddress)});
  EXPECT_TRUE(App().Running());
}

}  // namespace
}  // namespace tavirel::e2e
