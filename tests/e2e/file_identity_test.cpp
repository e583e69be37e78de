// The password change gives the password file new content and nothing else:
// a hidden file stays hidden, a read-only one is refused and stays as it
// was, a file another program holds open is either refused or changed
// whole, and no temporary file is left beside it. One program serves the
// whole table; each row puts the file in its state, changes the password on
// the panel and looks at the file afterwards.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/e2e/attacks.h"
#include "tests/e2e/control_panel.h"
#include "tests/e2e/tavirel_fixture.h"

namespace tavirel::e2e {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The attributes that make up what a file is, besides its content.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM;

enum class Result {
  kStored,
  kRefused,
  // Windows replaces a file that its holder shares for deleting; Wine
  // refuses to replace a file that is open at all.
  kStoredOrRefused,
};

struct IdentityCase {
  const char* description;
  DWORD attributes;            // of the file before the change
  std::optional<DWORD> share;  // the share mode of another program's handle
  Result result;
};

class PasswordFileIdentity : public TavirelTest {};

TEST_F(PasswordFileIdentity, AChangeKeepsTheFilesAttributesAndLeavesNoTemporaryFile) {
  const IdentityCase cases[] = {
      {"a plain file", FILE_ATTRIBUTE_ARCHIVE, std::nullopt, Result::kStored},
      {"a hidden file", FILE_ATTRIBUTE_HIDDEN, std::nullopt, Result::kStored},
      {"a read-only file", FILE_ATTRIBUTE_READONLY, std::nullopt, Result::kRefused},
      {"a plain file held with no sharing", FILE_ATTRIBUTE_ARCHIVE, 0, Result::kRefused},
      {"a hidden file held with no sharing", FILE_ATTRIBUTE_HIDDEN, 0, Result::kRefused},
      {"a read-only file held with no sharing", FILE_ATTRIBUTE_READONLY, 0, Result::kRefused},
      {"a plain file held sharing everything", FILE_ATTRIBUTE_ARCHIVE, kShareAll,
       Result::kStoredOrRefused},
      {"a hidden file held sharing everything", FILE_ATTRIBUTE_HIDDEN, kShareAll,
       Result::kStoredOrRefused},
      {"a read-only file held sharing everything", FILE_ATTRIBUTE_READONLY, kShareAll,
       Result::kRefused},
  };

  RunningProgram app;
  ASSERT_NO_FATAL_FAILURE(StartLocked(app));
  ASSERT_NO_FATAL_FAILURE(app.lock.Unlock());
  const std::optional<ControlPanel> panel = ControlPanel::Find(app.process->Id());
  ASSERT_TRUE(panel.has_value()) << "no control panel";

  const std::string refused = Utf8(kPasswordNotChanged);
  std::string old = "abc\r\n";
  int row = 0;
  for (const IdentityCase& c : cases) {
    SCOPED_TRACE(c.description);
    // A password of its own for each row, so that a change shows.
    const std::string password = "row" + std::to_string(++row);
    ::SetFileAttributesW(PasswordFile().c_str(), FILE_ATTRIBUTE_NORMAL);
    ASSERT_TRUE(WriteFileWhenFree(PasswordFile(), old));
    ASSERT_TRUE(::SetFileAttributesW(PasswordFile().c_str(), c.attributes));
    std::optional<HeldFile> hold;
    if (c.share) {
      hold.emplace(PasswordFile(), *c.share);
      ASSERT_TRUE(hold->Held()) << "cannot hold the file open";
    }

    const std::string said = panel->ChangePassword(password);
    hold.reset();
    const std::optional<std::string> now = ReadFileBytes(PasswordFile());
    const bool stored = said == Utf8(kPasswordChanged);
    std::printf("[ %s ] the change says \"%s\"\n", c.description, said.c_str());

    if (c.result == Result::kStored) {
      EXPECT_TRUE(stored) << "the change says \"" << said << "\"";
    }
    if (c.result == Result::kRefused) {
      EXPECT_EQ(said.rfind(refused, 0), 0u) << "the change says \"" << said << "\"";
    }
    EXPECT_TRUE(stored || said.rfind(refused, 0) == 0) << "the change says \"" << said << "\"";
    EXPECT_EQ(now, stored ? password + "\r\n" : old) << "the file holds the wrong content";
    const DWORD attributes = ::GetFileAttributesW(PasswordFile().c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << "the password file is gone";
    EXPECT_EQ(attributes & kKeptAttributes, c.attributes & kKeptAttributes)
        << "attributes 0x" << std::hex << c.attributes << " became 0x" << attributes;
    EXPECT_EQ(OtherFiles(), std::vector<std::string>{}) << "files left beside the program";
    if (stored) old = password + "\r\n";
  }
  ::SetFileAttributesW(PasswordFile().c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
}  // namespace tavirel::e2e
