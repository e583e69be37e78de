// Bad password files against the real program, as one table. Each row puts
// one kind of file (or an obstacle to it) beside the program and states
// what each of the file's users does with it:
//   - the lock window's load, when the program starts and again from the
//     panel's "开启锁屏": the unlock panel and the password that unlocks, or
//     the set-password panel asking for one ("密码不能为空", whose "取消"
//     closes the window); a file that another program holds is waited for,
//     and its password unlocks once it is let go;
//   - the panel's display, read once a second into its text box (Text1, an
//     ordinary text box another process can read): what it shows, with the
//     panel answering messages and no message box coming up;
//   - the password change ("密码↑修改", input box "密码修改提示"): the
//     password stored, or refused with the file as it was. At no moment does
//     the file hold less than a complete password, old or new.
// One program start serves all three for a row. The parsing rules
// themselves are unit-tested (tests/unit/password_file_test.cpp); this table
// proves the real program on real files.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>

#include "tests/e2e/attacks.h"
#include "tests/e2e/control_panel.h"
#include "tests/e2e/tavirel_fixture.h"

namespace tavirel::e2e {
namespace {

// What stands between the program and the file besides its content.
enum class Obstacle { kNone, kHeldExclusively, kReadOnlyFolder };

// Texts are given as bytes in the system's ANSI code page, as the file
// holds them; the tests decode them as the program does.
struct BadFileCase {
  const char* description;
  std::optional<std::string> file;  // nothing: no file
  Obstacle obstacle;
  std::string shown;                       // the panel's display
  std::optional<std::string> unlocksWith;  // nothing: the set-password panel
  // The password change stores the new password, or else refuses with the
  // message of one of these system errors.
  bool changeStored;
  std::vector<DWORD> refusedWith = {};
};

// Failures name the case by its description.
void PrintTo(const BadFileCase& c, std::ostream* out) {
  *out << c.description;
}

constexpr std::string_view kNewPassword = "s3cret";
constexpr std::string_view kNewFile = "s3cret\r\n";
constexpr std::string_view kSentinel = "sentinel\r\n";

// The text of ANSI bytes, decoded as the program decodes its file.
std::wstring Decoded(std::string_view bytes) {
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  const int length = ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0);
  std::wstring text(static_cast<std::size_t>(std::max(length, 0)), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, text.data(), length);
  return text;
}

// The system's message for an error, as the program words a refusal.
std::string RefusalFor(DWORD error) {
  wchar_t* buffer = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  const UniqueLocalMemory owned(buffer);
  std::wstring text(buffer ? buffer : L"", length);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) {
    text.pop_back();
  }
  return Utf8(kPasswordNotChanged) + Utf8(text);
}

// Shows control characters, so that a failure says what the box holds.
std::string Visible(const std::string& text) {
  std::string shown;
  for (const char c : text) {
    if (c == '\r') {
      shown += "\\r";
    } else if (c == '\n') {
      shown += "\\n";
    } else if (c == '\t') {
      shown += "\\t";
    } else {
      shown.push_back(c);
    }
  }
  return "\"" + shown + "\"";
}

// Looks at the file again and again from another thread, as long as it
// lives, and keeps the first state it saw that was neither the old nor the
// new content: no file where there was one, or a size of neither. It only
// asks for the file's attributes: an open handle, even one that shares
// everything, makes Wine refuse to replace the file.
class FileWatcher {
 public:
  FileWatcher(std::wstring path, std::optional<std::uint64_t> before, std::uint64_t after)
      : path_(std::move(path)), before_(before), after_(after) {
    thread_ = std::thread([this] {
      while (!stop_) {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        std::optional<std::uint64_t> size;
        if (::GetFileAttributesExW(path_.c_str(), GetFileExInfoStandard, &data)) {
          size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        }
        ++looks_;
        if (size != before_ && size != after_ && stray_.empty()) {
          stray_ = size ? std::to_string(*size) + " bytes" : std::string("no file");
        }
        std::this_thread::yield();
      }
    });
  }
  ~FileWatcher() { Stop(); }
  // Stops looking and waits for the thread.
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  // Empty when it saw only the old and the new content.
  const std::string& Stray() const { return stray_; }
  // How many times it looked.
  int Looks() const { return looks_; }

 private:
  std::wstring path_;
  std::optional<std::uint64_t> before_;
  std::uint64_t after_;
  std::atomic<bool> stop_{false};
  std::atomic<int> looks_{0};
  std::string stray_;
  std::thread thread_;
};

class BadPasswordFile : public TavirelTest, public ::testing::WithParamInterface<BadFileCase> {
 protected:
  // The folder must be writable and the file closed before it is removed.
  void TearDown() override {
    Lift();
    TavirelTest::TearDown();
  }

  // Puts the row's file (or none) in place and raises its obstacle. In one
  // step: the panel, which reads the file once a second, must not find it
  // emptied on the way, which would show as the empty display of some rows.
  void Apply() {
    const BadFileCase& c = GetParam();
    if (c.file) {
      ASSERT_TRUE(ReplaceFileWhenFree(PasswordFile(), *c.file)) << "cannot write the row's file";
    } else if (FileExists(PasswordFile())) {
      ASSERT_TRUE(::DeleteFileW(PasswordFile().c_str()));
    }
    if (c.obstacle == Obstacle::kHeldExclusively) {
      hold_.emplace(PasswordFile(), 0);
      ASSERT_TRUE(hold_->Held()) << "cannot open the file with share mode 0";
    }
    if (c.obstacle == Obstacle::kReadOnlyFolder) {
      readOnly_.emplace(Folder().Path());
      if (!readOnly_->Effective()) {
        GTEST_SKIP() << "this system cannot make a folder read-only for programs: "
                     << readOnly_->Account();
      }
    }
  }

  // Takes the obstacle away; the file stays as it is.
  void Lift() {
    hold_.reset();
    readOnly_.reset();
  }

  // The lock window shows the row's outcome of its load, and is then
  // unlocked or closed by its "取消" as that outcome allows.
  void ExpectLockLoad(const Process& app, const std::optional<std::string>& unlocksWith) {
    std::optional<LockPanel> panel = LockWindow::WaitForEitherPanel(app.Id());
    ASSERT_TRUE(panel.has_value()) << "no lock window with either panel";
    if (GetParam().obstacle == Obstacle::kHeldExclusively) {
      ASSERT_NO_FATAL_FAILURE(ExpectTheFileWaitedFor(app, *panel));
      panel = LockWindow::WaitForEitherPanel(app.Id());
      ASSERT_TRUE(panel.has_value()) << "no lock window with either panel";
    }
    if (unlocksWith) {
      ASSERT_EQ(*panel, LockPanel::kUnlocking) << "the lock window shows " << Describe(*panel);
      LockWindow lock;
      ASSERT_NO_FATAL_FAILURE(lock.WaitForUnlockPanel(app));
      ASSERT_NO_FATAL_FAILURE(lock.TypeIntoBox(Decoded(*unlocksWith)));
      ASSERT_TRUE(lock.ClickUnlockUntilGone()) << Visible(*unlocksWith) << " does not unlock";
      return;
    }
    ASSERT_EQ(*panel, LockPanel::kSetting) << "the lock window shows " << Describe(*panel);
    const std::optional<SetPasswordPanel> set = SetPasswordPanel::Find(app.Id());
    ASSERT_TRUE(set.has_value());
    EXPECT_TRUE(set->AsksForAPassword())
        << "\"确认\" with empty boxes gives \"" << TextOf(set->Caption()) << "\"";
    ASSERT_TRUE(set->CancelUntilGone()) << "\"取消\" left the lock window up";
  }

  // A password file that another program holds is stored, but cannot be
  // read: the lock waits on its set-password panel, whose "取消" closes
  // nothing, and takes the password once the file is let go.
  void ExpectTheFileWaitedFor(const Process& app, LockPanel panel) {
    ASSERT_EQ(panel, LockPanel::kSetting) << "the lock window shows " << Describe(panel);
    const std::optional<SetPasswordPanel> set = SetPasswordPanel::Find(app.Id());
    ASSERT_TRUE(set.has_value());
    ASSERT_TRUE(Click(set->Cancel()));
    // Typed after the click, a character in a box shows the click was taken.
    ASSERT_TRUE(Click(set->Boxes().front()));
    Type(L"x");
    ASSERT_TRUE(WaitUntil([&] { return TextLengthOf(set->Boxes().front()) == 1; }))
        << "the set-password panel takes no typing";
    ASSERT_TRUE(::IsWindow(set->Window())) << "\"取消\" closed the lock window";
    Lift();
    ASSERT_TRUE(WaitUntil([&] { return !::IsWindowVisible(set->Confirm()); }))
        << "the password file was let go, and the set-password panel stays";
  }

  // Waits until the panel's display shows `bytes` decoded.
  void ExpectDisplay(const ControlPanel& panel, std::string_view bytes) {
    const std::string expected = Utf8(Decoded(bytes));
    EXPECT_TRUE(WaitUntil([&] { return TextOf(panel.Display()) == expected; }))
        << "the panel shows " << Visible(TextOf(panel.Display())) << ", not " << Visible(expected);
  }

  std::optional<HeldFile> hold_;
  std::optional<ReadOnlyFolder> readOnly_;
};

TEST_P(BadPasswordFile, LockLoadPanelDisplayAndPasswordChange) {
  const BadFileCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Apply());
  if (IsSkipped()) return;
  Process* app = Start();
  ASSERT_NE(app, nullptr);

  // The lock window's load at start-up.
  {
    SCOPED_TRACE("the lock window's load at start-up");
    ASSERT_NO_FATAL_FAILURE(ExpectLockLoad(*app, c.unlocksWith));
  }
  const std::optional<ControlPanel> panel = ControlPanel::Find(app->Id());
  ASSERT_TRUE(panel.has_value()) << "no control panel";

  // The panel's display, read once a second. Its box starts empty: when the
  // row's display is empty too, the display is first made to show another
  // file, so that an empty box proves a read of the row's file.
  {
    SCOPED_TRACE("the panel's display");
    if (c.shown.empty()) {
      Lift();
      ASSERT_NO_FATAL_FAILURE(WritePasswordFile(kSentinel));
      ASSERT_NO_FATAL_FAILURE(ExpectDisplay(*panel, kSentinel));
      ASSERT_NO_FATAL_FAILURE(Apply());
    }
    ASSERT_NO_FATAL_FAILURE(ExpectDisplay(*panel, c.shown));
    EXPECT_TRUE(Answers(panel->Window())) << "the panel does not answer";
    EXPECT_TRUE(DialogBoxes(app->Id()).empty()) << "a message box came up";
    EXPECT_FALSE(::IsWindowVisible(panel->Window())) << "the panel came up by itself";
  }

  // The password change.
  {
    SCOPED_TRACE("the password change");
    std::string said;
    {
      FileWatcher watcher(PasswordFile(),
                          c.file ? std::optional<std::uint64_t>(c.file->size()) : std::nullopt,
                          kNewFile.size());
      said = panel->ChangePassword(kNewPassword);
      watcher.Stop();
      EXPECT_EQ(watcher.Stray(), "") << "another program saw this while the password changed";
      std::printf("[ %s ] the change says \"%s\"; the file was looked at %d times meanwhile\n",
                  c.description, said.c_str(), watcher.Looks());
    }
    if (c.changeStored) {
      EXPECT_EQ(said, Utf8(kPasswordChanged));
      EXPECT_EQ(ReadFileBytes(PasswordFile()), std::string(kNewFile));
    } else {
      std::vector<std::string> refusals;
      for (const DWORD error : c.refusedWith) refusals.push_back(RefusalFor(error));
      ASSERT_FALSE(refusals.empty()) << "the row names no reason for the refusal";
      EXPECT_NE(std::find(refusals.begin(), refusals.end(), said), refusals.end())
          << "the change says \"" << said << "\", not \"" << refusals.front() << "\"";
    }
    EXPECT_EQ(OtherFiles(), std::vector<std::string>{});
  }

  // The lock window's load again, from the panel.
  {
    SCOPED_TRACE("the lock window's load after the change");
    if (c.changeStored) {
      ASSERT_NO_FATAL_FAILURE(ExpectDisplay(*panel, kNewFile));
    }
    ASSERT_TRUE(ClickUntilItTakes(panel->LockNowButton(), [&] {
      return LockWindow::WaitForEitherPanel(app->Id(), 0ms).has_value();
    })) << "\"开启锁屏\" raises no lock window";
    ASSERT_NO_FATAL_FAILURE(ExpectLockLoad(
        *app, c.changeStored ? std::optional<std::string>(kNewPassword) : c.unlocksWith));
  }

  // Once the obstacle is gone, a refused change has left the file as it was.
  Lift();
  if (!c.changeStored) {
    EXPECT_EQ(ReadFileBytes(PasswordFile()), c.file) << "the refused change altered the file";
    ASSERT_NO_FATAL_FAILURE(ExpectDisplay(*panel, c.file.value_or("")));
  }
  EXPECT_TRUE(app->Running());
}

const std::string kTenMegabytes(10u << 20, '7');

INSTANTIATE_TEST_SUITE_P(
    BadFiles, BadPasswordFile,
    ::testing::Values(
        BadFileCase{"missing", std::nullopt, Obstacle::kNone, "", std::nullopt, true},
        BadFileCase{"empty", "", Obstacle::kNone, "", std::nullopt, true},
        BadFileCase{"only CR LF", "\r\n", Obstacle::kNone, "\r\n", std::nullopt, true},
        BadFileCase{"a lone LF inside a line", "ab\ncd\r\n", Obstacle::kNone, "ab\ncd\r\n", "ab",
                    true},
        BadFileCase{"no line end at the end", "abc", Obstacle::kNone, "abc\r\n", "abc", true},
        BadFileCase{"leading blanks", " \t abc\r\n", Obstacle::kNone, " \t abc\r\n", "abc", true},
        BadFileCase{"a quoted field with its closing quote", "\"a,b c\"d\r\n", Obstacle::kNone,
                    "\"a,b c\"d\r\n", "a,b c", true},
        BadFileCase{"a quoted field without its closing quote", "\"a,b c\r\n", Obstacle::kNone,
                    "\"a,b c\r\n", "a,b c", true},
        BadFileCase{"a comma", "abc,def\r\n", Obstacle::kNone, "abc,def\r\n", "abc", true},
        BadFileCase{"NUL bytes", std::string("ab\0cd\0\r\n", 8), Obstacle::kNone, "ab\r\n", "ab",
                    true},
        BadFileCase{"bytes not valid in code page 936", "x\xFF\x81\x20y\r\n", Obstacle::kNone,
                    "x\xFF\x81\x20y\r\n", "x\xFF\x81\x20y", true},
        BadFileCase{"a 10 MB single line", kTenMegabytes, Obstacle::kNone, "", std::nullopt, true},
        BadFileCase{"held open exclusively by another program",
                    "abc\r\n",
                    Obstacle::kHeldExclusively,
                    "",
                    "abc",
                    false,
                    // Windows refuses to replace a file open without sharing;
                    // Wine refuses to replace a file that is open at all.
                    {ERROR_SHARING_VIOLATION, ERROR_ACCESS_DENIED}},
        BadFileCase{"a read-only program folder",
                    "abc\r\n",
                    Obstacle::kReadOnlyFolder,
                    "abc\r\n",
                    "abc",
                    false,
                    {ERROR_ACCESS_DENIED}}),
    [](const auto& info) { return TestNamePart(info.param.description); });

}  // namespace
}  // namespace tavirel::e2e
