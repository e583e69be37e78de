// What a locked program keeps to itself until it is unlocked, as the user's
// other programs meet it: its password file and its count of wrong
// passwords, held so that no other program may read, write, delete or rename
// them; and the password, which no window of the program holds in its text.
// Both are the user's again once the lock and its watchdog, which holds them
// too until it hears of the unlock, have let them go, and the control panel
// shows the password again. (How soon is a matter for bench/, not for a test
// on a machine that may be busy.)
#include <gtest/gtest.h>

#include <functional>

#include "tests/e2e/control_panel.h"
#include "tests/e2e/tavirel_fixture.h"

namespace tavirel::e2e {
namespace {

using Secrets = TavirelTest;

// What another program may try with a file, and whether it got its way.
struct FileWay {
  const char* way;
  std::function<bool(const std::wstring& path)> done;
};

bool Opens(const std::wstring& path, DWORD access) {
  const HANDLE file =
      ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(file);
  return true;
}

// Renamed and renamed back: the file is where it was either way.
bool Renames(const std::wstring& path) {
  const std::wstring moved = path + L".moved";
  if (!::MoveFileW(path.c_str(), moved.c_str())) return false;
  return ::MoveFileW(moved.c_str(), path.c_str());
}

const FileWay kWays[] = {
    {"reading it", [](const std::wstring& path) { return Opens(path, GENERIC_READ); }},
    {"writing it", [](const std::wstring& path) { return Opens(path, GENERIC_WRITE); }},
    {"renaming it", &Renames},
    {"deleting it", [](const std::wstring& path) { return ::DeleteFileW(path.c_str()) != FALSE; }},
};

TEST_F(Secrets, TheFilesAreTheLocksAloneUntilTheUnlockAndTheUsersAfter) {
  RunningProgram app;
  ASSERT_NO_FATAL_FAILURE(StartLocked(app));
  // The count, made at the lock's load and held from then on, holding a
  // wrong password.
  ASSERT_NO_FATAL_FAILURE(app.lock.TryUnlock(L"wrong"));
  ASSERT_TRUE(WaitUntil([&] { return app.lock.SaysWrongPassword(); }))
      << "the attempt was not taken";
  const std::wstring count = Folder().File(kCountFileName);
  ASSERT_TRUE(WaitUntil([&] { return FileExists(count) && !Opens(count, GENERIC_READ); }))
      << "the count of wrong passwords is not held";

  for (const std::wstring& path : {PasswordFile(), count}) {
    for (const FileWay& way : kWays) {
      EXPECT_FALSE(way.done(path)) << Utf8(path) << ": " << way.way << " while locked";
    }
    EXPECT_TRUE(FileExists(path)) << Utf8(path) << " is gone";
  }

  ASSERT_NO_FATAL_FAILURE(app.lock.Unlock());
  // The right password deletes the count; the password file is the user's.
  EXPECT_TRUE(WaitUntil([&] { return !FileExists(count); })) << "the count is still there";
  for (const FileWay& way : kWays) {
    EXPECT_TRUE(WaitUntil([&] { return way.done(PasswordFile()); }))
        << "the password file: " << way.way << " after the unlock";
    if (!FileExists(PasswordFile())) {
      ASSERT_NO_FATAL_FAILURE(WritePasswordFile("abc\r\n"));
    }
  }

  const std::optional<ControlPanel> panel = ControlPanel::Find(app.process->Id());
  ASSERT_TRUE(panel.has_value()) << "no control panel";
  EXPECT_TRUE(WaitUntil([&] { return TextOf(panel->Display()) == "abc\r\n"; }))
      << "the panel shows \"" << TextOf(panel->Display()) << "\" after the unlock";
}

// Every window of every process of the program, at any depth, as another
// program reads its text.
std::vector<std::string> TextsOfEveryWindow(const std::wstring& program) {
  std::vector<std::string> texts;
  for (const DWORD id : ProcessesOf(program)) {
    for (const HWND window : TopLevelWindows(id)) {
      texts.push_back(TextOf(window));
      for (const HWND child : Descendants(window)) texts.push_back(TextOf(child));
    }
  }
  return texts;
}

TEST_F(Secrets, NoWindowOfTheProgramHoldsThePasswordWhileLocked) {
  RunningProgram app;
  ASSERT_NO_FATAL_FAILURE(StartLocked(app, "zq7x\r\n"));
  // The panel shows the password once a second while unlocked: a while
  // locked gives it time to try.
  Pause(1500ms);
  for (const std::string& text : TextsOfEveryWindow(Program())) {
    EXPECT_EQ(text.find("zq7x"), std::string::npos) << "a window holds \"" << text << "\"";
  }
  ASSERT_NO_FATAL_FAILURE(app.lock.Unlock(L"zq7x"));
  const std::optional<ControlPanel> panel = ControlPanel::Find(app.process->Id());
  ASSERT_TRUE(panel.has_value()) << "no control panel";
  EXPECT_TRUE(WaitUntil([&] { return TextOf(panel->Display()) == "zq7x\r\n"; }))
      << "the panel shows \"" << TextOf(panel->Display()) << "\" after the unlock";
}

}  // namespace
}  // namespace tavirel::e2e
