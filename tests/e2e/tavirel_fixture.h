// The program under test as its end-to-end tests see it: where Tavirel.exe
// is, a test fixture that runs copies of it in a private folder and ends
// them afterwards, and the recorder of the web pages it opens. Its windows
// have a page object each: lock_window.h, control_panel.h, idle_monitor.h
// and dialog_boxes.h (the message boxes and the input box); its texts are
// in program_texts.h.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/driver.h"
#include "tests/e2e/lock_window.h"
#include "tests/e2e/program_texts.h"

namespace tavirel::e2e {

// How this run was set up (command line and environment, see e2e_main.cpp).
struct Settings {
  std::wstring tavirelExe;                 // the program under test
  std::wstring outputFolder;               // screenshots go here
  std::optional<std::wstring> browserLog;  // the stand-in browser's record
  std::optional<SIZE> screen;              // the screen size this run must have
};
// The settings of this run, filled in by main before the tests start.
Settings& CurrentSettings();

// A running copy of the program and its lock window.
struct RunningProgram {
  Process* process = nullptr;
  LockWindow lock;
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

class TavirelTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The program folder of this test, holding a copy of Tavirel.exe.
  const TempFolder& Folder() const { return *folder_; }
  // That copy of Tavirel.exe.
  std::wstring Program() const { return Folder().File(L"Tavirel.exe"); }
  // The password file's path in the program folder.
  std::wstring PasswordFile() const { return Folder().File(kPasswordFileName); }
  void WritePasswordFile(std::string_view bytes);

  // Files in the program folder besides the program and its password file,
  // such as a temporary file that a password change left behind.
  std::vector<std::string> OtherFiles() const;

  // Starts the copy of the program; the process is ended at the end of the test.
  Process* Start();
  // Takes on a process of the program that it started itself (its watchdog
  // started it again), to be ended at the end of the test.
  Process* Adopt(DWORD id);
  // After the process `ended` ended while locked: the process of the program
  // that shows a lock window in its place (the watchdog started it), taken
  // on; nothing, with a failure, when no lock window comes back.
  Process* AdoptRestarted(DWORD ended);
  // Writes the password file (unless nothing is given), starts the program
  // and waits until its lock window shows the unlock panel.
  void StartLocked(RunningProgram& out, std::optional<std::string_view> passwordFile = "abc\r\n");

  // Empties the stand-in browser's record for this test, which Pages() then
  // reads; skips the test where nothing records the pages (on Windows).
  // Called from SetUp, where a skip ends the test before its body.
  void RecordPages();
  const BrowserRecorder& Pages() const { return *pages_; }

  // Saves the whole screen as <suite>.<test>[.<what>].bmp in the output
  // folder and returns the file's path (empty on failure).
  std::wstring SaveScreenshot(std::string_view what = {});

 private:
  std::optional<TempFolder> folder_;
  std::deque<Process> processes_;
  std::optional<BrowserRecorder> pages_;
};

// A gtest name part made of letters, digits and underscores.
std::string TestNamePart(std::string_view description);

}  // namespace tavirel::e2e
