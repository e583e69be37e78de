// Guessing slowed down: the rule of the pauses, the file that keeps the
// count, and the lock window that applies both on the virtual clock.
#include <gtest/gtest.h>

#include "lock/guess_pause.h"
#include "tests/support/program_fixture.h"

namespace tavirel {
namespace {

TEST(GuessPauseRule, FiveFreeThenTwoSecondsDoublingUpToAMinute) {
  const struct {
    std::uint32_t count;
    std::int64_t pause;
  } rows[] = {{0, 0},     {1, 0},      {5, 0},      {6, 2000},   {7, 4000},   {8, 8000},
              {9, 16000}, {10, 32000}, {11, 60000}, {12, 60000}, {40, 60000}, {UINT32_MAX, 60000}};
  for (const auto& row : rows) EXPECT_EQ(GuessPauseAfter(row.count), row.pause) << row.count;
}

TEST(GuessPauseRule, ThePauseLeftOnTheSystemClock) {
  const std::int64_t last = 1765670400000;
  const struct {
    const char* description;
    WrongGuesses guesses;
    std::int64_t now;
    std::int64_t left;
  } rows[] = {
      {"the fifth wrong one starts no pause", {5, last}, last, 0},
      {"just after the sixth", {6, last}, last, 2000},
      {"half a second after the sixth", {6, last}, last + 500, 1500},
      {"the moment it ends", {6, last}, last + 2000, 0},
      {"a restart later", {11, last}, last + 45000, 15000},
      {"the clock set back: the pause starts over in full", {11, last}, last - 3600000, 60000},
      {"the clock set forward: over", {11, last}, last + 3600000, 0},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(GuessPauseLeft(row.guesses, row.now), row.left) << row.description;
  }
  EXPECT_EQ(OneMoreWrongGuess({6, last}, last + 9), (WrongGuesses{7, last + 9}));
  EXPECT_EQ(OneMoreWrongGuess({UINT32_MAX, last}, last).count, UINT32_MAX);
}

TEST(WrongGuessesFile, ReadsBackWhatItWritesAndNothingElse) {
  const WrongGuesses record{7, 1765670400123};
  EXPECT_EQ(FormatWrongGuesses(record), "7\r\n1765670400123\r\n");
  EXPECT_EQ(ParseWrongGuesses(FormatWrongGuesses(record)), record);
  for (const char* bad : {"", "7\r\n", "7\r\n1765670400123", "7\n1765670400123\n", "-1\r\n5\r\n",
                          "7\r\n-5\r\n", "+7\r\n5\r\n", " 7\r\n5\r\n", "7\r\n5\r\nmore",
                          "4294967296\r\n5\r\n", "x\r\n5\r\n", "7\r\n99999999999999999999\r\n"}) {
    EXPECT_EQ(ParseWrongGuesses(bad), std::nullopt) << bad;
  }
}

class GuessPauseTest : public testing::ProgramTest {
 protected:
  static constexpr TextView kGuessFile = u"C:\\Tavirel\\Tavirel.guesses";

  GuessPauseTest() {
    program.runtime.Show(lock);
    host.Advance(100);
  }
  // A wrong password typed and tried; whether it was judged (the box emptied).
  bool Guess(TextView password = u"wrong") {
    TryUnlock(password);
    return lock.Text3.GetText().empty();
  }
  std::optional<WrongGuesses> Stored() {
    const auto file = host.files.find(kGuessFile);
    if (file == host.files.end()) return std::nullopt;
    return ParseWrongGuesses(file->second);
  }
};

TEST_F(GuessPauseTest, TheSixthWrongPasswordStartsAPauseInWhichNothingIsJudged) {
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(Guess()) << i;
    EXPECT_EQ(lock.TSY.Caption(), u"错误!请重新输入");
  }
  EXPECT_TRUE(Guess());
  EXPECT_EQ(lock.TSY.Caption(), u"请 2 秒后再试");
  EXPECT_EQ(Stored(), (WrongGuesses{6, host.SystemClock()}));

  host.Advance(1000);
  EXPECT_FALSE(Guess(u"abc")) << "the right password is not judged during the pause either";
  EXPECT_TRUE(lock.Loaded());
  EXPECT_EQ(lock.Text3.GetText(), u"abc") << "nothing judged, nothing emptied";
  EXPECT_EQ(lock.TSY.Caption(), u"请 1 秒后再试");

  host.Advance(1200);
  EXPECT_EQ(lock.TSY.Caption(), u"错误!请重新输入") << "back to its text once the pause is over";
  EXPECT_TRUE(Guess()) << "the seventh";
  EXPECT_EQ(lock.TSY.Caption(), u"请 4 秒后再试");
  host.Advance(4000);
  TryUnlock(u"abc");
  EXPECT_FALSE(lock.Loaded());
  EXPECT_EQ(Stored(), std::nullopt) << "the right password starts the count afresh";

  program.runtime.Show(lock);
  host.Advance(100);
  EXPECT_EQ(lock.TSY.Caption(), u"请输入密码解锁");
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(Guess()) << "five free again: " << i;
}

// A device typing a guess every millisecond for ten seconds: five judged at
// once, the sixth starts 2 s of pause, the seventh 4 s, the eighth 8 s.
TEST_F(GuessPauseTest, GuessesAsFastAsTheyComeAreJudgedOnlyAsThePausesAllow) {
  int judged = 0;
  for (int ms = 0; ms < 10000; ++ms) {
    if (Guess()) ++judged;
    host.Advance(1);
  }
  EXPECT_EQ(judged, 8);
  EXPECT_EQ(Stored()->count, 8u);
}

// The lock ended and started again (the watchdog, a second start, the
// machine restarted): a new process that knows only the files.
TEST_F(GuessPauseTest, ThePauseHoldsInALockStartedAgainAndOnTheSystemClock) {
  for (int i = 0; i < 11; ++i) {
    Guess();
    host.Advance(60000);
  }
  ASSERT_EQ(Stored()->count, 11u);
  const std::int64_t lastWrong = Stored()->lastAt;

  testing::FakeHost restarted;
  Program again{restarted, restarted};
  restarted.Attach(again.runtime);
  restarted.files = host.files;
  restarted.SetClock(lastWrong + 45000);  // a different tick count: a restarted machine
  restarted.SetTickCount(5000);
  again.runtime.Show(again.form2);
  restarted.Advance(100);
  EXPECT_EQ(again.form2.TSY.Caption(), u"请 15 秒后再试");
  restarted.Type(again.form2.Text3, u"abc");
  restarted.Click(again.form2.ControlNamed("Command3"));
  EXPECT_TRUE(again.form2.Loaded());
  restarted.Advance(15000);
  restarted.Click(again.form2.ControlNamed("Command3"));
  EXPECT_FALSE(again.form2.Loaded());
}

TEST_F(GuessPauseTest, AClockSetBackStartsThePauseOverInFull) {
  for (int i = 0; i < 6; ++i) Guess();
  host.SetClock(host.SystemClock() - 3600000);
  host.Advance(2100);
  EXPECT_FALSE(Guess(u"abc"));
  EXPECT_EQ(lock.TSY.Caption(), u"请 2 秒后再试");
}

TEST_F(GuessPauseTest, ACountThatCannotBeStoredIsKeptForAsLongAsTheProgramRuns) {
  host.lockedFiles.insert(Text(kGuessFile));
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(Guess());
  EXPECT_FALSE(Guess(u"abc"));
  EXPECT_FALSE(host.reports.empty());
  EXPECT_EQ(host.reports.back().substr(0, 36), u"keeping the count of wrong passwords");
  host.Advance(2000);
  TryUnlock(u"abc");
  EXPECT_FALSE(lock.Loaded());
}

// Another lock window of the program (a second instance) counted too.
TEST_F(GuessPauseTest, WrongPasswordsCountedByAnotherLockCountHere) {
  host.files[Text(kGuessFile)] = FormatWrongGuesses({9, host.SystemClock() - 1000});
  EXPECT_FALSE(Guess(u"abc"));
  EXPECT_EQ(lock.TSY.Caption(), u"请 15 秒后再试");
}

}  // namespace
}  // namespace tavirel
