// Guessing slowed down: the rule of the pauses, the file that keeps the
// count, the count a running lock keeps whatever becomes of that file, and
// the lock window that applies them on the virtual clock, alone and with a
// stand-in that shares its files.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "lock/guess_pause.h"
#include "tests/support/program_fixture.h"

namespace tavirel {
namespace {

constexpr std::int64_t kLast = 1765670400000;

TEST(GuessPauseRule, FiveFreeThenTwoSecondsDoublingUpToAMinute) {
  const struct {
    std::uint32_t count;
    std::int64_t pause;
  } rows[] = {{0, 0},     {1, 0},      {5, 0},      {6, 2000},   {7, 4000},   {8, 8000},
              {9, 16000}, {10, 32000}, {11, 60000}, {12, 60000}, {40, 60000}, {UINT32_MAX, 60000}};
  for (const auto& row : rows) EXPECT_EQ(GuessPauseAfter(row.count), row.pause) << row.count;
}

TEST(GuessPauseRule, ThePauseLeftOnTheSystemClock) {
  const struct {
    const char* description;
    WrongGuesses guesses;
    std::int64_t now;
    std::int64_t left;
  } rows[] = {
      {"the fifth wrong one starts no pause", {5, kLast}, kLast, 0},
      {"just after the sixth", {6, kLast}, kLast, 2000},
      {"half a second after the sixth", {6, kLast}, kLast + 500, 1500},
      {"the moment it ends", {6, kLast}, kLast + 2000, 0},
      {"a restart later", {11, kLast}, kLast + 45000, 15000},
      {"the clock set back: the pause starts over in full", {11, kLast}, kLast - 3600000, 60000},
      {"the clock set forward: over", {11, kLast}, kLast + 3600000, 0},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(GuessPauseLeft(row.guesses, row.now), row.left) << row.description;
  }
}

TEST(GuessPauseRule, OneMoreWrongPasswordCountsAndKeepsTheMomentOfTheFirst) {
  const struct {
    const char* description;
    WrongGuesses before;
    WrongGuesses after;
  } rows[] = {
      {"the first: its moment is the first", {}, {1, kLast + 9, kLast + 9}},
      {"a later one: the first stays", {6, kLast, kLast - 5000}, {7, kLast + 9, kLast - 5000}},
      {"after an older build's count: the first stays unknown", {6, kLast}, {7, kLast + 9}},
      {"the highest count stays", {UINT32_MAX, kLast, kLast}, {UINT32_MAX, kLast + 9, kLast}},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(OneMoreWrongGuess(row.before, kLast + 9), row.after) << row.description;
  }
}

TEST(GuessPauseRule, ARunningLockKeepsTheHigherOfItsOwnCountAndTheStoredOne) {
  const WrongGuesses own{7, kLast, kLast - 60000};
  const struct {
    const char* description;
    WrongGuesses stored;
    WrongGuesses kept;
  } rows[] = {
      {"the same as its own", own, own},
      {"none (deleted, emptied, unreadable, malformed)", {}, own},
      {"lower", {2, kLast - 1000, kLast - 2000}, {7, kLast, kLast - 60000}},
      {"lower, with a later last one: the pause is never shorter",
       {2, kLast + 5000, kLast - 2000},
       {7, kLast + 5000, kLast - 60000}},
      {"higher: another lock counted on",
       {9, kLast + 3000, kLast - 60000},
       {9, kLast + 3000, kLast - 60000}},
      {"higher, with an earlier last one",
       {9, kLast - 3000, kLast - 90000},
       {9, kLast, kLast - 90000}},
      {"an older build's, without the first", {9, kLast + 3000}, {9, kLast + 3000}},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(KeptWrongGuesses(own, row.stored), row.kept) << row.description;
  }
  EXPECT_EQ(KeptWrongGuesses({}, own), own) << "a lock that knew of none takes the file's";
  EXPECT_EQ(KeptWrongGuesses({}, {}), WrongGuesses{});
}

TEST(WrongGuessesFile, ReadsBackWhatItWritesAndAnOlderBuildsFileAndNothingElse) {
  const WrongGuesses record{7, 1765670400123, 1765670300456};
  EXPECT_EQ(FormatWrongGuesses(record), "7\r\n1765670400123\r\n1765670300456\r\n");
  EXPECT_EQ(ParseWrongGuesses(FormatWrongGuesses(record)), record);
  const WrongGuesses older{7, 1765670400123};
  EXPECT_EQ(ParseWrongGuesses("7\r\n1765670400123\r\n"), older)
      << "an older build's file: the first moment unknown";
  EXPECT_EQ(FormatWrongGuesses(older), "7\r\n1765670400123\r\n");
  for (const char* bad :
       {"", "7\r\n", "7\r\n1765670400123", "7\n1765670400123\n", "-1\r\n5\r\n", "7\r\n-5\r\n",
        "+7\r\n5\r\n", " 7\r\n5\r\n", "7\r\n5\r\nmore", "7\r\n5\r\n6", "7\r\n5\r\n6\r\nmore",
        "7\r\n5\r\n-6\r\n", "7\r\n5\r\n6\r\n8\r\n", "7\r\n5\r\n\r\n", "4294967296\r\n5\r\n",
        "x\r\n5\r\n", "7\r\n99999999999999999999\r\n", "7\r\n5\r\n99999999999999999999\r\n"}) {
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
  std::optional<WrongGuesses> Stored() const {
    const auto file = host.files.find(kGuessFile);
    if (file == host.files.end()) return std::nullopt;
    return ParseWrongGuesses(file->second);
  }
  std::uint32_t StoredCount() const { return Stored() ? Stored()->count : 0; }
  // A password typed and tried at `form` of `on`: whether it was judged
  // (a wrong one counted in the file, the right one unlocked). Judged or
  // not, the box is empty afterwards.
  static bool JudgedAt(testing::FakeHost& on, Form2& form, TextView password, std::uint32_t before,
                       const std::function<std::uint32_t()>& count) {
    on.UserInput();
    on.Type(form.Text3, password);
    on.Click(form.ControlNamed("Command3"));
    if (form.Loaded()) {
      EXPECT_EQ(form.Text3.GetText(), u"") << "the box keeps what was typed";
    }
    return !form.Loaded() || count() != before;
  }
  bool Judged(TextView password = u"wrong") {
    return JudgedAt(host, lock, password, StoredCount(), [this] { return StoredCount(); });
  }
};

TEST_F(GuessPauseTest, TheSixthWrongPasswordStartsAPauseInWhichNothingIsJudged) {
  const std::int64_t first = host.SystemClock();
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(Judged()) << i;
    EXPECT_EQ(lock.TSY.Caption(), u"错误!请重新输入");
  }
  EXPECT_TRUE(Judged());
  EXPECT_EQ(lock.TSY.Caption(), u"请 2 秒后再试");
  EXPECT_EQ(Stored(), (WrongGuesses{6, host.SystemClock(), first}));

  host.Advance(1000);
  EXPECT_FALSE(Judged(u"abc")) << "the right password is not judged during the pause either";
  EXPECT_TRUE(lock.Loaded());
  EXPECT_EQ(lock.TSY.Caption(), u"请 1 秒后再试");
  EXPECT_FALSE(Judged()) << "nor a wrong one";
  EXPECT_EQ(Stored()->count, 6u);

  host.Advance(1200);
  EXPECT_EQ(lock.TSY.Caption(), u"错误!请重新输入") << "back to its text once the pause is over";
  EXPECT_TRUE(Judged()) << "the seventh";
  EXPECT_EQ(lock.TSY.Caption(), u"请 4 秒后再试");
  host.Advance(4000);
  EXPECT_TRUE(Judged(u"abc"));
  EXPECT_FALSE(lock.Loaded());
  EXPECT_EQ(Stored(), std::nullopt) << "the right password starts the count afresh";

  program.runtime.Show(lock);
  host.Advance(100);
  EXPECT_EQ(lock.TSY.Caption(), u"请输入密码解锁");
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(Judged()) << "five free again: " << i;
}

// An attempt during a pause takes what was typed with it, whatever it was:
// the right password typed then is typed again afterwards, as any other.
TEST_F(GuessPauseTest, AnAttemptDuringAPauseEmptiesTheBoxAndTheNextStartsClean) {
  for (int i = 0; i < 6; ++i) Judged();
  ASSERT_EQ(lock.TSY.Caption(), u"请 2 秒后再试");
  const struct {
    const char* description;
    std::function<void()> attempt;
  } attempts[] = {
      {"the right password, clicked", [&] { TryUnlock(u"abc"); }},
      {"the right password, sent by another program",
       [&] {
         host.Type(lock.Text3, u"abc");
         program.runtime.Clicked(lock.ControlNamed("Command3"));
       }},
  };
  for (const auto& attempt : attempts) {
    attempt.attempt();
    EXPECT_TRUE(lock.Loaded()) << attempt.description;
    EXPECT_EQ(lock.Text3.GetText(), u"") << attempt.description;
    EXPECT_EQ(lock.TSY.Caption(), u"请 2 秒后再试")
        << "the pause's text stays: " << attempt.description;
  }
  EXPECT_EQ(StoredCount(), 6u) << "nothing was judged";

  host.Advance(2600);  // past the pause and the next tick of the prompt
  EXPECT_EQ(lock.TSY.Caption(), u"错误!请重新输入");
  host.Click(lock.ControlNamed("Command3"));
  EXPECT_TRUE(lock.Loaded()) << "the box kept the password typed during the pause";
  EXPECT_EQ(StoredCount(), 7u) << "an empty box is a wrong password";
  host.Advance(4000);
  TryUnlock(u"abc");
  EXPECT_FALSE(lock.Loaded()) << "typed again after the pause, it unlocks";
}

// A device typing a guess every millisecond for ten seconds: five judged at
// once, the sixth starts 2 s of pause, the seventh 4 s, the eighth 8 s.
TEST_F(GuessPauseTest, GuessesAsFastAsTheyComeAreJudgedOnlyAsThePausesAllow) {
  int judged = 0;
  for (int ms = 0; ms < 10000; ++ms) {
    if (Judged()) ++judged;
    host.Advance(1);
  }
  EXPECT_EQ(judged, 8);
  EXPECT_EQ(StoredCount(), 8u);
}

// The lock ended and started again (the watchdog, a second start, the
// machine restarted): a new process that knows only the files.
TEST_F(GuessPauseTest, ThePauseHoldsInALockStartedAgainAndOnTheSystemClock) {
  for (int i = 0; i < 11; ++i) {
    Judged();
    host.Advance(60000);
  }
  ASSERT_EQ(StoredCount(), 11u);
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
  const auto count = [&] { return ParseWrongGuesses(restarted.files[Text(kGuessFile)])->count; };
  EXPECT_FALSE(JudgedAt(restarted, again.form2, u"abc", 11, count));
  restarted.Advance(15000);
  EXPECT_TRUE(JudgedAt(restarted, again.form2, u"abc", 11, count));
}

TEST_F(GuessPauseTest, AClockSetBackStartsThePauseOverInFull) {
  for (int i = 0; i < 6; ++i) Judged();
  host.SetClock(host.SystemClock() - 3600000);
  host.Advance(2100);
  EXPECT_FALSE(Judged(u"abc"));
  EXPECT_EQ(lock.TSY.Caption(), u"请 2 秒后再试");
}

// In a folder the user may not write to, no count file can be made: the
// count goes on in memory for as long as the program runs.
TEST(GuessPauseInMemory, ACountThatCannotBeStoredIsKeptForAsLongAsTheProgramRuns) {
  testing::FakeHost host;
  Program program{host, host};
  host.Attach(program.runtime);
  host.files[u"C:\\Tavirel\\Zazived.ini"] = "abc\r\n";
  host.readOnlyFolders.insert(u"C:\\Tavirel");
  program.runtime.Show(program.form2);
  host.Advance(100);
  Form2& lock = program.form2;
  const auto guess = [&](TextView password) {
    host.Type(lock.Text3, password);
    host.Click(lock.ControlNamed("Command3"));
  };
  for (int i = 0; i < 5; ++i) guess(u"wrong");
  EXPECT_EQ(lock.TSY.Caption(), u"错误!请重新输入");
  guess(u"wrong");
  EXPECT_EQ(lock.TSY.Caption(), u"请 2 秒后再试") << "the sixth, counted in memory";
  EXPECT_FALSE(host.files.contains(u"C:\\Tavirel\\Tavirel.guesses"));
  ASSERT_FALSE(host.reports.empty());
  EXPECT_EQ(host.reports.back().substr(0, 36), u"keeping the count of wrong passwords");
  guess(u"abc");
  EXPECT_TRUE(lock.Loaded()) << "judged during the pause";
  host.Advance(2000);
  guess(u"abc");
  EXPECT_FALSE(lock.Loaded());
}

// The count file as it may be read at the next attempt of a running lock
// that has counted seven wrong passwords: rewritten by a lock that shares
// it, read from a failing disk, or anything else. The lock goes on from the
// higher count, never from a lower one, and the file carries that count on.
TEST_F(GuessPauseTest, WhatBecomesOfTheFileNeverLowersTheCountOfARunningLock) {
  const struct {
    const char* description;
    std::function<void(testing::FakeHost&, std::int64_t lastAt)> change;
    // After the next wrong password: the count and the prompt.
    std::uint32_t countAfter;
    const char16_t* promptAfter;
  } rows[] = {
      {"unreadable",
       [](testing::FakeHost& h, std::int64_t) { h.unreadableFiles.insert(Text(kGuessFile)); }, 8,
       u"请 8 秒后再试"},
      {"deleted", [](testing::FakeHost& h, std::int64_t) { h.files.erase(Text(kGuessFile)); }, 8,
       u"请 8 秒后再试"},
      {"emptied", [](testing::FakeHost& h, std::int64_t) { h.files[Text(kGuessFile)] = ""; }, 8,
       u"请 8 秒后再试"},
      {"rewritten lower",
       [](testing::FakeHost& h, std::int64_t at) {
         h.files[Text(kGuessFile)] = FormatWrongGuesses({2, at, at});
       },
       8, u"请 8 秒后再试"},
      {"rewritten higher: taken, and the pause of the ninth with it, not judged",
       [](testing::FakeHost& h, std::int64_t at) {
         h.files[Text(kGuessFile)] = FormatWrongGuesses({9, at, at - 1000});
       },
       9, u"请 12 秒后再试"},
      {"malformed",
       [](testing::FakeHost& h, std::int64_t) { h.files[Text(kGuessFile)] = "x\r\n0\r\n"; }, 8,
       u"请 8 秒后再试"},
      {"over 64 bytes",
       [](testing::FakeHost& h, std::int64_t at) {
         h.files[Text(kGuessFile)] = FormatWrongGuesses({1, at, at}) + std::string(64, '0');
       },
       8, u"请 8 秒后再试"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.description);
    testing::FakeHost h;
    Program p{h, h};
    h.Attach(p.runtime);
    h.files[Text(kPasswordFile)] = "abc\r\n";
    p.runtime.Show(p.form2);
    h.Advance(100);
    for (int i = 0; i < 7; ++i) {
      h.Type(p.form2.Text3, u"wrong");
      h.Click(p.form2.ControlNamed("Command3"));
      h.Advance(4600);  // past the pause of the seventh and the prompt's next tick
    }
    ASSERT_EQ(ParseWrongGuesses(h.files[Text(kGuessFile)])->count, 7u);
    ASSERT_EQ(p.form2.TSY.Caption(), u"错误!请重新输入") << "the pause after the seventh is over";

    row.change(h, h.SystemClock() - 10000);
    h.Type(p.form2.Text3, u"wrong");
    h.Click(p.form2.ControlNamed("Command3"));
    EXPECT_EQ(p.form2.TSY.Caption(), row.promptAfter);
    h.unreadableFiles.clear();
    const std::optional<WrongGuesses> stored = ParseWrongGuesses(h.files[Text(kGuessFile)]);
    ASSERT_TRUE(stored.has_value()) << "the file holds no count";
    EXPECT_EQ(stored->count, row.countAfter);
  }
}

// The locked program and a stand-in that its watchdog started while it
// stood still: two lock windows of one folder, each in a process of its
// own, holding the very same files. Each judges by the count both keep;
// together they judge no more passwords than one alone.
class TwoLocksTest : public GuessPauseTest {
 protected:
  TwoLocksTest() {
    standInHost = std::make_unique<testing::FakeHost>(host);
    standInHost->InheritHeldFilesOf(host);
    standInHost->prevInstance = true;
    standIn = std::make_unique<Program>(*standInHost, *standInHost);
    standInHost->Attach(standIn->runtime);
    standIn->Start();
    Advance(100);
  }
  // The same time passes for both processes.
  void Advance(std::uint64_t milliseconds) {
    host.Advance(milliseconds);
    standInHost->Advance(milliseconds);
  }
  bool JudgedAtStandIn(TextView password = u"wrong") {
    return JudgedAt(*standInHost, standIn->form2, password, StoredCount(),
                    [this] { return StoredCount(); });
  }

  std::unique_ptr<testing::FakeHost> standInHost;
  std::unique_ptr<Program> standIn;
};

TEST_F(TwoLocksTest, BothHoldTheFilesAndJudgeNoMoreThanOneLockAlone) {
  ASSERT_TRUE(standIn->form2.Loaded());
  EXPECT_FALSE(standIn->form2.Picture1.Visible()) << "the stand-in knows the stored password";
  EXPECT_FALSE(host.OpenToOthers(kGuessFile));
  EXPECT_EQ(standInHost->heldFiles, host.heldFiles) << "the same files, held by both";

  // A device typing a guess every millisecond at each, for ten seconds.
  int judged = 0;
  for (int ms = 0; ms < 10000; ++ms) {
    if (Judged()) ++judged;
    if (JudgedAtStandIn()) ++judged;
    Advance(1);
  }
  EXPECT_EQ(judged, 8) << "as many as at one lock alone";
  EXPECT_EQ(StoredCount(), 8u);
}

TEST_F(TwoLocksTest, WhileOneJudgesTheOtherJudgesNothing) {
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Judged());
  // The locked program in the middle of its update (its process may stand
  // still right there).
  ASSERT_TRUE(host.BeginFileUpdate(kGuessFile));
  EXPECT_FALSE(JudgedAtStandIn()) << "a wrong password";
  EXPECT_FALSE(JudgedAtStandIn(u"abc")) << "the right one";
  EXPECT_TRUE(standIn->form2.Loaded());
  host.EndFileUpdate(kGuessFile);
  EXPECT_TRUE(JudgedAtStandIn()) << "once it is over";
  EXPECT_EQ(StoredCount(), 4u);
}

// The stand-in unlocked: it deletes the count the two shared. The locked
// program, which goes on, keeps its own, and writes it again.
TEST_F(TwoLocksTest, TheOtherUnlockedAndTheFileDeletedTheCountGoesOn) {
  for (int i = 0; i < 7; ++i) {
    Judged();
    Advance(4000);
  }
  ASSERT_EQ(StoredCount(), 7u);
  ASSERT_TRUE(JudgedAtStandIn(u"abc"));
  EXPECT_EQ(host.files[Text(kGuessFile)], "") << "emptied, to go once both let it go";
  EXPECT_TRUE(Judged());
  EXPECT_EQ(lock.TSY.Caption(), u"请 8 秒后再试") << "the eighth";
  standIn.reset();
  standInHost.reset();  // the stand-in's process ends
  EXPECT_EQ(StoredCount(), 8u) << "written again, the file stays";
}

}  // namespace
}  // namespace tavirel
