// The password file: what each reader makes of a file, what the writer
// stores and which passwords it refuses because they would not read back.
#include <gtest/gtest.h>

#include "store/password_file.h"
#include "tests/support/fake_host.h"

namespace tavirel {
namespace {

using testing::FakeHost;

// One file's bytes and what each of the two readers should make of them.
struct ReadCase {
  const char* description;
  std::string bytes;  // the file in code page 936
  Text display;       // every line, each followed by CR LF
  Text field;         // what the lock window reads
};

class PasswordFileReadTest : public ::testing::TestWithParam<ReadCase> {};

// Both readers run on the same bytes on a fresh host, so each case pins the display reader and the
// field reader against one file.
TEST_P(PasswordFileReadTest, BothReadersAgreeWithTheFileRules) {
  const ReadCase& c = GetParam();
  FakeHost host;
  host.files[u"C:\\Tavirel\\Zazived.ini"] = c.bytes;
  EXPECT_EQ(ReadPasswordLines(host), c.display) << c.description;
  EXPECT_EQ(ReadPasswordField(host), c.field) << c.description;
}

// The NUL case builds its string with an explicit length of 10, since a const char* constructor
// would stop at the first NUL. The size limit falls between 65536 bytes (65534 x's plus CR LF),
// read in full, and 65537 bytes, where both readers give an empty result.
INSTANTIATE_TEST_SUITE_P(
    Files, PasswordFileReadTest,
    ::testing::Values(
        ReadCase{"as the writer leaves it", "abc\r\n", u"abc\r\n", u"abc"},
        ReadCase{"empty file", "", u"", u""},
        ReadCase{"only a line end: an empty first line", "\r\n", u"\r\n", u""},
        ReadCase{"two lines: the display shows both, the field is the first", "one\r\ntwo\r\n",
                 u"one\r\ntwo\r\n", u"one"},
        ReadCase{"no line end after the last line", "abc\r\nlast", u"abc\r\nlast\r\n", u"abc"},
        ReadCase{"a CR alone ends a line", "a\rb", u"a\r\nb\r\n", u"a"},
        ReadCase{"a LF alone belongs to the display's line but ends the field's line", "a\nb\r\n",
                 u"a\nb\r\n", u"a"},
        ReadCase{"a comma ends the field", "a,b\r\n", u"a,b\r\n", u"a"},
        ReadCase{"leading blanks and tabs are skipped, trailing blanks kept", "  \tab c \r\n",
                 u"  \tab c \r\n", u"ab c "},
        ReadCase{"a quoted field runs to the closing quotation mark", "\"x, y\" rest\r\n",
                 u"\"x, y\" rest\r\n", u"x, y"},
        ReadCase{"a quoted field without its closing mark runs to the line end", "\"open\r\nx",
                 u"\"open\r\nx\r\n", u"open"},
        ReadCase{"code page 936 is decoded",
                 "\xC3\xDC\xC2\xEB"
                 "1\r\n",
                 u"密码1\r\n", u"密码1"},
        ReadCase{"a NUL ends the text", std::string("ab\0cd\r\nef\r\n", 10), u"ab\r\n", u"ab"},
        ReadCase{"a file of 64 KiB is read", std::string(65536 - 2, 'x') + "\r\n",
                 Text(65536 - 2, u'x') + u"\r\n", Text(65536 - 2, u'x')},
        ReadCase{"a larger file reads as unreadable", std::string(65536 - 1, 'x') + "\r\n", u"",
                 u""}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// Neither a missing file nor one the host reports locked is an error to the readers: both give an
// empty Text, the same as an empty file.
TEST(PasswordFileTest, AMissingOrLockedFileReadsAsEmpty) {
  FakeHost host;
  EXPECT_EQ(ReadPasswordLines(host), u"");
  EXPECT_EQ(ReadPasswordField(host), u"");
  host.files[u"C:\\Tavirel\\Zazived.ini"] = "abc\r\n";
  host.lockedFiles.insert(u"C:\\Tavirel\\Zazived.ini");
  EXPECT_EQ(ReadPasswordLines(host), u"");
  EXPECT_EQ(ReadPasswordField(host), u"");
}

// The file name is appended after one backslash without looking at how the directory ends.
TEST(PasswordFileTest, ThePathIsTheProgramDirectoryJoinedAsItIs) {
  FakeHost host;
  host.appPath = u"D:\\Tools\\Lock";
  EXPECT_EQ(PasswordFilePath(host), u"D:\\Tools\\Lock\\Zazived.ini");
  host.appPath = u"D:\\";  // a drive's root: two backslashes name the same file
  EXPECT_EQ(PasswordFilePath(host), u"D:\\\\Zazived.ini");
}

// The old second line is gone after the write, so the writer replaces the file rather than editing
// its first line. The Chinese password is stored as code page 936 bytes plus CR LF and reads back
// unchanged through the field reader.
TEST(PasswordFileTest, TheWriterReplacesTheWholeFileWithThePasswordAndCrLf) {
  FakeHost host;
  host.files[u"C:\\Tavirel\\Zazived.ini"] = "old\r\nsecond line\r\n";
  EXPECT_TRUE(WritePassword(host, u"abc").ok);
  EXPECT_EQ(host.files[u"C:\\Tavirel\\Zazived.ini"], "abc\r\n");
  EXPECT_TRUE(WritePassword(host, u"密码 ok!").ok);
  EXPECT_EQ(host.files[u"C:\\Tavirel\\Zazived.ini"], "\xC3\xDC\xC2\xEB ok!\r\n");
  EXPECT_EQ(ReadPasswordField(host), u"密码 ok!");
}

// A write into a locked file returns ok false with a non-empty reason, and the old contents stay
// byte for byte.
TEST(PasswordFileTest, AFailedWriteLeavesTheOldFileAndSaysWhy) {
  FakeHost host;
  host.files[u"C:\\Tavirel\\Zazived.ini"] = "old\r\n";
  host.lockedFiles.insert(u"C:\\Tavirel\\Zazived.ini");
  const Outcome outcome = WritePassword(host, u"new");
  EXPECT_FALSE(outcome.ok);
  EXPECT_FALSE(outcome.reason.empty());
  EXPECT_EQ(host.files[u"C:\\Tavirel\\Zazived.ini"], "old\r\n");
}

// A proposed password, whether the writer must accept it, and for some refusals the exact reason.
struct AnswerCase {
  const char* description;
  Text password;
  bool stored;
  const char16_t* refusal = nullptr;  // the reason a refused one is given, where it matters
};

class PasswordRefusalTest : public ::testing::TestWithParam<AnswerCase> {};

// Every password the writer accepts reads back exactly; every refused one
// would not, and leaves the file alone.
TEST_P(PasswordRefusalTest, StoresOnlyWhatReadsBackExactly) {
  // Each case starts from a file holding old, so a refusal is proven by the file still being old
  // plus CR LF.
  const AnswerCase& c = GetParam();
  FakeHost host;
  host.files[u"C:\\Tavirel\\Zazived.ini"] = "old\r\n";
  const Outcome outcome = WritePassword(host, c.password);
  EXPECT_EQ(outcome.ok, c.stored) << c.description;
  // An accepted password is checked by reading it back through the field reader, the one the lock
  // window uses.
  if (c.stored) {
    EXPECT_EQ(ReadPasswordField(host), c.password) << c.description;
  } else {
    EXPECT_FALSE(outcome.reason.empty()) << c.description;
    // Only cases that give a refusal text pin its wording; the rest only need some reason.
    if (c.refusal) {
      EXPECT_EQ(outcome.reason, c.refusal) << c.description;
    }
    EXPECT_EQ(host.files[u"C:\\Tavirel\\Zazived.ini"], "old\r\n") << c.description;
  }
}

// The refusals match the field reader's rules from the read cases: a leading blank or tab would be
// skipped, a comma ends the field, CR or LF end the line, a NUL ends the text, and a character
// outside code page 936 cannot be stored; a double quotation mark is refused wherever it stands.
// Trailing blanks and length pass because they read back as written. Text(u"ab\0cd", 5) keeps the
// NUL that the literal alone would cut off.
INSTANTIATE_TEST_SUITE_P(
    Answers, PasswordRefusalTest,
    ::testing::Values(
        AnswerCase{"nothing", u"", false, u"密码不能为空"},
        AnswerCase{"letters and digits", u"abc123", true},
        AnswerCase{"longer than ten characters", u"a long password of many words", true},
        AnswerCase{"punctuation", u"p@ss-word;!", true}, AnswerCase{"a single blank", u" ", false},
        AnswerCase{"trailing blanks", u"abc  ", true},
        AnswerCase{"full-width characters", u"ａｂｃ中文", true},
        AnswerCase{"a comma", u"a,b", false},
        AnswerCase{"a double quotation mark", u"say\"hi", false},
        AnswerCase{"a leading blank", u" abc", false}, AnswerCase{"a leading tab", u"\tabc", false},
        AnswerCase{"a line break", u"ab\r\ncd", false}, AnswerCase{"a lone LF", u"ab\ncd", false},
        AnswerCase{"a NUL character", Text(u"ab\0cd", 5), false},
        AnswerCase{"a character code page 936 lacks", u"caf\u00E9\u0E01", false}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

}  // namespace
}  // namespace tavirel
