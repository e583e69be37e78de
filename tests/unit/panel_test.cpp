// The panel's notification record, its password change and its
// start-with-Windows shortcut.
#include <gtest/gtest.h>

#include <string>

#include "forms/version.h"
#include "tests/support/program_fixture.h"

namespace tavirel {
namespace {

// Started, unlocked, and the panel brought up from its icon.
class PanelTest : public testing::ProgramTest {
 protected:
  // Unlock comes between Start and ShowPanel because the program starts with its lock window up,
  // so the panel can only be reached once that lock is gone.
  PanelTest() {
    program.Start();
    Unlock();
    ShowPanel();
  }
  // Yields an empty Text rather than reading past an empty list, so a test can compare the last
  // message even when no message box was shown.
  Text LastMessage() const { return host.messages.empty() ? Text() : host.messages.back().text; }

  // The Startup folder the shortcut buttons write into; it only exists on the fake host once a
  // test inserts it into host.folders, and the failure test leaves it out on purpose.
  static constexpr TextView kStartup =
      u"C:\\Documents and Settings\\Administrator\\「开始」菜单\\程序\\启动";
};

// Assembles four bytes as a little-endian 32-bit value, e.g. bytes 88, 0, 0, 0 give 88; the top
// byte is made unsigned before its shift by 24 so a byte of 0x80 or more does not shift into a
// signed int's sign bit.
std::uint32_t Uint32At(const NotifyIconRecord& record, std::size_t offset) {
  return record[offset] | record[offset + 1] << 8 | record[offset + 2] << 16 |
         static_cast<std::uint32_t>(record[offset + 3]) << 24;
}

TEST_F(PanelTest, TheIconRecordHasTheAnsiLayoutWithTheTipPaddedWithSpaces) {
  ASSERT_EQ(host.notifyCalls.size(), 1u);
  const NotifyIconRecord& record = host.notifyCalls[0].record;
  const std::uint32_t icon = host.IconHandle(panel);
  ASSERT_NE(icon, 0u);
  // Six 4-byte fields fill offsets 0 to 23 of the 88-byte record, each checked at its fixed
  // offset; the tip takes the remaining 64 bytes.
  const struct {
    std::size_t offset;
    std::uint32_t value;
    const char* field;
  } fields[] = {{0, 88, "cbSize"},
                {4, host.WindowHandle(panel), "hWnd"},
                {8, icon, "uID: the icon's handle"},
                {12, 7, "uFlags: message, icon and tip"},
                {16, 0x200, "uCallbackMessage: WM_MOUSEMOVE"},
                {20, icon, "hIcon"}};
  for (const auto& field : fields)
    EXPECT_EQ(Uint32At(record, field.offset), field.value) << field.field;

  // Everything from offset 24 to the end is the tip buffer, which the last check requires to be
  // exactly 64 bytes long.
  std::string tip(record.begin() + 24, record.end());
  // "Tavirel(版本 " in code page 936, the version given by CMakeLists.txt, ")".
  const std::string text = "Tavirel(\xB0\xE6\xB1\xBE " + std::to_string(TAVIREL_VERSION_MAJOR) +
                           "." + std::to_string(TAVIREL_VERSION_MINOR) + "." +
                           std::to_string(TAVIREL_VERSION_REVISION) + ")";
  EXPECT_EQ(tip.substr(0, text.size()), text);
  // The text is NUL-terminated and the rest of the 64 bytes is spaces, not zeros: a text of 20
  // bytes leaves 64 - 20 - 1 = 43 spaces.
  EXPECT_EQ(tip[text.size()], '\0');
  EXPECT_EQ(tip.substr(text.size() + 1), std::string(64 - text.size() - 1, ' '));
}

TEST_F(PanelTest, ChangingThePasswordStoresItAndTheNextLockUsesIt) {
  // inputAnswers supplies what the prompt returns, so Command2 receives xyz without anyone typing
  // into a dialog.
  host.inputAnswers = {u"xyz"};
  ClickPanel("Command2");
  ASSERT_EQ(host.prompts.size(), 1u);
  EXPECT_EQ(host.prompts[0].prompt, u"请在下面↓输入新的密码!(字母或数字10个以内)");
  EXPECT_EQ(host.prompts[0].title, u"密码修改提示");
  EXPECT_EQ(host.prompts[0].defaultText, u"790582");
  // Stored as the password writer stores it, the answer followed by CR LF.
  EXPECT_EQ(host.files[Text(kPasswordFile)], "xyz\r\n");
  EXPECT_EQ(LastMessage(), u"密码修改成功!");
  // The panel's text box is checked only after a second has passed, and then holds the new file
  // with its line end.
  host.Advance(1000);
  EXPECT_EQ(panel.Text1.GetText(), u"xyz\r\n");

  // Command1 brings the lock up and the 100 ms lets it appear before typing; after that the old
  // password must fail and the new one must unlock.
  ClickPanel("Command1");
  host.Advance(100);
  TryUnlock(u"abc");
  EXPECT_TRUE(lock.Loaded()) << "the old password no longer unlocks";
  TryUnlock(u"xyz");
  EXPECT_FALSE(lock.Loaded());
}

TEST_F(PanelTest, CancelOrAnEmptyAnswerChangesNothingAndSaysNothing) {
  // An empty answer must leave the file as it was and show no message box at all.
  host.inputAnswers = {u""};
  ClickPanel("Command2");
  EXPECT_EQ(host.files[Text(kPasswordFile)], "abc\r\n");
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(PanelTest, ARefusedOrFailedChangeSaysWhyAndKeepsTheOldPassword) {
  // The writer refuses a comma, so the message carries the writer's reason and the file keeps abc.
  host.inputAnswers = {u"a,b"};
  ClickPanel("Command2");
  EXPECT_EQ(LastMessage(), u"密码未修改:密码不能包含逗号");
  EXPECT_EQ(host.files[Text(kPasswordFile)], "abc\r\n");

  // A locked file makes the write itself fail; rfind(prefix, 0) == 0 is a starts-with test, and
  // the inequality demands a reason after the prefix.
  host.lockedFiles.insert(Text(kPasswordFile));
  host.inputAnswers = {u"xyz"};
  ClickPanel("Command2");
  EXPECT_EQ(LastMessage().rfind(u"密码未修改:", 0), 0u);
  EXPECT_NE(LastMessage(), u"密码未修改:");
  EXPECT_EQ(host.files[Text(kPasswordFile)], "abc\r\n");
}

TEST_F(PanelTest, TheShortcutIsCreatedOnceAndDeletedOnce) {
  // Command3 creates the shortcut and Command4 deletes it; the second create must find the file
  // and leave it alone, which the overwritten content proves.
  host.folders.insert(Text(kStartup));
  const Text link = Text(kStartup) + u"\\Tavirel.lnk";
  ClickPanel("Command3");
  EXPECT_EQ(LastMessage(), u"OK!创建成功!Y");
  EXPECT_EQ(host.files[link], "shortcut to C:\\Tavirel\\Tavirel.exe");
  host.files[link] = "left alone";
  ClickPanel("Command3");
  EXPECT_EQ(LastMessage(), u"文件已存在!N");
  EXPECT_EQ(host.files[link], "left alone");

  ClickPanel("Command4");
  EXPECT_EQ(LastMessage(), u"删除成功!");
  EXPECT_FALSE(host.files.contains(link));
  ClickPanel("Command4");
  EXPECT_EQ(LastMessage(), u"文件未找到无需删除!");
}

TEST_F(PanelTest, AShortcutStoredUnderOtherLetterCaseCountsAsAbsentForCreationOnly) {
  // The file stored under other letter case is not found when creating, so a new Tavirel.lnk is
  // written next to it; deleting still reports success.
  host.folders.insert(Text(kStartup));
  host.files[Text(kStartup) + u"\\tavirel.LNK"] = "stored by hand";
  ClickPanel("Command3");
  EXPECT_EQ(LastMessage(), u"OK!创建成功!Y");
  EXPECT_EQ(host.files[Text(kStartup) + u"\\Tavirel.lnk"], "shortcut to C:\\Tavirel\\Tavirel.exe");
  ClickPanel("Command4");
  EXPECT_EQ(LastMessage(), u"删除成功!");
}

TEST_F(PanelTest, TheShortcutButtonsSayWhatFailedAndTheProgramGoesOn) {
  ClickPanel("Command3");  // the Startup folder does not exist
  EXPECT_EQ(LastMessage().rfind(u"开机启动未设置:", 0), 0u);
  EXPECT_NE(LastMessage(), u"开机启动未设置:");

  // With the scripting object unavailable, the message names exactly that cause.
  host.scriptShellMissing = true;
  ClickPanel("Command3");
  EXPECT_EQ(LastMessage(), u"开机启动未设置:无法创建 wscript.shell 对象");

  const Text link = Text(kStartup) + u"\\Tavirel.lnk";
  host.files[link] = "busy";
  // A locked link cannot be deleted: the reason is reported, the file stays, and the panel is
  // still loaded afterwards.
  host.lockedFiles.insert(link);
  ClickPanel("Command4");
  EXPECT_EQ(LastMessage().rfind(u"删除失败:", 0), 0u);
  EXPECT_TRUE(host.files.contains(link));
  EXPECT_TRUE(panel.Loaded());
}

}  // namespace
}  // namespace tavirel
