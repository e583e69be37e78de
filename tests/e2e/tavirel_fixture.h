// The program under test as its end-to-end tests see it: where Tavirel.exe
// is, the texts it shows, a test fixture that runs copies of it in a private
// folder and ends them afterwards, and the recorder of the web pages it opens.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/driver.h"

namespace tavirel::e2e {

// How this run was set up (command line and environment, see e2e_main.cpp).
struct Settings {
  std::wstring tavirelExe;                 // the program under test
  std::wstring outputFolder;               // screenshots go here
  std::optional<std::wstring> browserLog;  // the stand-in browser's record
  std::optional<SIZE> screen;              // the screen size this run must have
};
Settings& CurrentSettings();

// Texts exactly as the program shows them.
inline constexpr std::wstring_view kLockCaption = L"Tavirel";
inline constexpr std::wstring_view kPanelCaption = L"Tavirel功能管理";
inline constexpr std::wstring_view kMonitorCaption = L"Tavirel监控模式";
inline constexpr std::wstring_view kUnlockButtonText = L"确定";
inline constexpr std::wstring_view kPromptText = L"请输入密码解锁";
inline constexpr std::string_view kWrongPasswordText = "错误!请重新输入";
inline constexpr std::string_view kLockPageAddress = "http://www.tavirel.example/Soft/Ruwe520.htm";
inline constexpr std::string_view kPasswordFileName = "Zazived.ini";

// The lock window with its unlock panel showing, and the controls tests use.
struct LockScreen {
  HWND window = nullptr;
  HWND panel = nullptr;   // the unlock panel: the parent of the "确定" button
  HWND box = nullptr;     // the unlock box
  HWND button = nullptr;  // "确定"
  HWND prompt = nullptr;  // the caption above the box
};

// A running copy of the program and its lock screen.
struct RunningProgram {
  Process* process = nullptr;
  LockScreen lock;
};

// The addresses the program had opened in a browser, as the stand-in
// opener (tests/e2e/browser/xdg-open) recorded them, one per line.
class BrowserRecorder {
 public:
  // The recorder of this run; nothing where no stand-in records (on Windows).
  static std::optional<BrowserRecorder> OfThisRun();
  void Clear() const;
  std::vector<std::string> Lines() const;

 private:
  explicit BrowserRecorder(std::wstring path) : path_(std::move(path)) {}
  std::wstring path_;
};

// The number of icons in the notification area, where this system's shell
// lets another program count them; nothing elsewhere.
std::optional<int> NotificationIconCount();

class TavirelTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The program folder of this test, holding a copy of Tavirel.exe.
  const TempFolder& Folder() const { return *folder_; }
  void WritePasswordFile(std::string_view bytes);

  // Files in the program folder besides the program and its password file,
  // such as a temporary file that a password change left behind.
  std::vector<std::string> OtherFiles() const;

  // Starts the copy of the program; the process is ended at the end of the test.
  Process* Start();
  // Writes the password file (unless nothing is given), starts the program
  // and waits until its lock window shows the unlock panel.
  void StartLocked(RunningProgram& out, std::optional<std::string_view> passwordFile = "abc\r\n");
  // Waits until the process shows its lock window with the unlock panel.
  void WaitForUnlockPanel(const Process& process, LockScreen& out);

  // How fast TypeIntoBox types: at once, or a key every `pace` as a person does.
  void SetTypingPace(std::chrono::milliseconds pace) { typingPace_ = pace; }
  // Clicks the unlock box, types the text into it and waits until it is there.
  void TypeIntoBox(const LockScreen& lock, std::wstring_view text);
  // Types `password` into the unlock box and clicks "确定", as a user does.
  void TryUnlock(const LockScreen& lock, std::wstring_view password);
  // Types the right password, clicks "确定" and waits until the window is gone.
  void Unlock(const LockScreen& lock, std::wstring_view password = L"abc");

  // The screen is locked: the window is visible, topmost with nothing that
  // is not topmost above it, covers its whole monitor, and is what lies under
  // the corners, the middle and the taskbar's place.
  void ExpectLockedScreen(HWND window);

  // The window stays what lies under the middle of its monitor, looked at
  // again and again for `duration`; a window that only takes turns in front
  // fails this.
  void ExpectStaysInFront(HWND window, std::chrono::milliseconds duration = 1s);

  // Saves the whole screen as <suite>.<test>[.<what>].bmp in the output
  // folder and returns the file's path (empty on failure).
  std::wstring SaveScreenshot(std::string_view what = {});

 private:
  std::optional<TempFolder> folder_;
  std::deque<Process> processes_;
  std::chrono::milliseconds typingPace_{0};
};

// A gtest name part made of letters, digits and underscores.
std::string TestNamePart(std::string_view description);

}  // namespace tavirel::e2e
