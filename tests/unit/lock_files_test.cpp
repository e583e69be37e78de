// The files of a locked screen, through the host's seam: the password file
// and the count of wrong passwords are held for the lock alone from the load
// of its window until it goes; a file another program holds is waited for.
#include <gtest/gtest.h>

#include "store/wrong_guesses_file.h"
#include "tests/support/program_fixture.h"

namespace tavirel {
namespace {

constexpr TextView kGuessFile = u"C:\\Tavirel\\Tavirel.guesses";

class LockFilesTest : public testing::ProgramTest {
 protected:
  void Lock() { program.runtime.Show(lock); }
  bool Unlocking() const { return !lock.Picture1.Visible() && lock.Picture2.Visible(); }
};

TEST_F(LockFilesTest, HeldFromTheLoadOfTheLockWindowUntilItGoes) {
  host.files[Text(kGuessFile)] = "3\r\n1765670000000\r\n";
  Lock();
  EXPECT_FALSE(host.OpenToOthers(kPasswordFile)) << "the password file, held from the load on";
  EXPECT_FALSE(host.OpenToOthers(kGuessFile)) << "the count, held from the load on";
  host.Advance(60000);
  EXPECT_FALSE(host.OpenToOthers(kPasswordFile));
  EXPECT_FALSE(host.OpenToOthers(kGuessFile));
  ASSERT_NO_FATAL_FAILURE(Unlock());
  EXPECT_TRUE(host.OpenToOthers(kPasswordFile)) << "let go at the unlock";
  EXPECT_TRUE(host.heldFiles.empty());
  // The right password deleted the count: emptied at once, gone once let go.
  EXPECT_FALSE(host.files.contains(kGuessFile));
}

// The count's file is made at the load, so that a lock that a watchdog
// starts in this one's place holds the very same file; one the lock made
// holds no count, and goes with the lock.
TEST_F(LockFilesTest, AMissingCountIsMadeEmptyAndHeldFromTheLoadAndGoesWithTheLock) {
  Lock();
  EXPECT_EQ(host.files[Text(kGuessFile)], "") << "made empty";
  EXPECT_FALSE(host.OpenToOthers(kGuessFile)) << "held from the load on";
  ASSERT_NO_FATAL_FAILURE(Unlock());
  EXPECT_FALSE(host.files.contains(kGuessFile)) << "left behind after the unlock";
}

TEST_F(LockFilesTest, AMissingPasswordFileStaysMissingAndOneThatAppearsIsHeldFromThenOn) {
  host.files.erase(Text(kPasswordFile));
  Lock();
  host.Advance(2000);
  EXPECT_FALSE(host.files.contains(kPasswordFile)) << "the lock made a password file";
  // Another program makes one while the screen is locked.
  host.files[Text(kPasswordFile)] = "abc\r\n";
  EXPECT_TRUE(host.OpenToOthers(kPasswordFile));
  host.Advance(555);
  EXPECT_FALSE(host.OpenToOthers(kPasswordFile)) << "held at the lock's next look";
  // With no password stored at the load, "取消" closes the lock; the count
  // file made for it goes with it.
  host.Click(lock.ControlNamed("Command2"));
  EXPECT_FALSE(lock.Loaded());
  EXPECT_FALSE(host.files.contains(kGuessFile));
}

// In a folder the user may not write to no count file can be made: the
// lock counts in memory alone (see guess_pause_test.cpp).
TEST_F(LockFilesTest, NoCountFileWhereNoneCanBeMade) {
  host.readOnlyFolders.insert(u"C:\\Tavirel");
  Lock();
  host.Advance(2000);
  EXPECT_FALSE(host.files.contains(kGuessFile));
  EXPECT_TRUE(host.FilesHeld()) << "a file that cannot be made is no file another program holds";
  ASSERT_NO_FATAL_FAILURE(Unlock());
}

TEST_F(LockFilesTest, APasswordFileThatAnotherProgramHoldsIsWaitedForAndNothingElseTaken) {
  host.lockedFiles.insert(Text(kPasswordFile));
  Lock();
  host.Advance(1000);
  EXPECT_FALSE(Unlocking()) << "no password is known yet";
  EXPECT_FALSE(lock.AcceptedPassword.has_value());
  // A password is stored, so the set-password panel sets none and closes nothing.
  host.Click(lock.ControlNamed("Command2"));
  EXPECT_TRUE(lock.Loaded()) << "\"取消\" closed the lock";
  host.Type(lock.Text1, u"ours");
  host.Type(lock.Text2, u"ours");
  host.Click(lock.ControlNamed("Command1"));
  EXPECT_FALSE(lock.AcceptedPassword.has_value()) << "a password typed in was taken";

  host.lockedFiles.erase(Text(kPasswordFile));
  host.Advance(555);
  EXPECT_TRUE(Unlocking()) << "the password is taken once the file is let go";
  EXPECT_FALSE(host.OpenToOthers(kPasswordFile)) << "and held from then on";
  TryUnlock(u"ours");
  EXPECT_TRUE(lock.Loaded());
  host.Advance(100);
  TryUnlock(u"abc");
  EXPECT_FALSE(lock.Loaded());
}

TEST_F(LockFilesTest, AnEmptyPasswordFileLetGoAsksForAPassword) {
  host.files[Text(kPasswordFile)] = "";
  host.lockedFiles.insert(Text(kPasswordFile));
  Lock();
  host.Advance(1000);
  host.lockedFiles.erase(Text(kPasswordFile));
  host.Advance(555);
  EXPECT_EQ(lock.Label4.Caption(), u"密码不能为空");
  host.Click(lock.ControlNamed("Command2"));
  EXPECT_FALSE(lock.Loaded()) << "with no password stored, \"取消\" closes the lock";
}

// Another program holds the count without sharing it: typically the lock
// window of another instance of the program, loaded first. That lock
// judges by the count; this one judges nothing, wrong or right, and an
// attempt empties its box, as during a pause. Once the count is let go, it
// is held here and taken as it stands.
TEST_F(LockFilesTest, ACountThatAnotherProgramHoldsIsJudgedByNothingUntilItIsLetGo) {
  host.files[Text(kGuessFile)] = FormatWrongGuesses({5, 1765670000000, 1765660000000});
  host.lockedFiles.insert(Text(kGuessFile));
  Lock();
  host.Advance(100);
  ASSERT_TRUE(Unlocking()) << "the password is this lock's";
  for (const TextView password : {u"wrong", u"abc"}) {
    TryUnlock(password);
    EXPECT_TRUE(lock.Loaded()) << "judged: " << std::string(password.begin(), password.end());
    EXPECT_EQ(lock.Text3.GetText(), u"") << "the box keeps what was typed";
    EXPECT_EQ(lock.TSY.Caption(), u"请输入密码解锁") << "the prompt says it was judged";
  }
  EXPECT_EQ(ParseWrongGuesses(host.files[Text(kGuessFile)])->count, 5u);
  EXPECT_FALSE(host.FilesHeld());

  host.lockedFiles.erase(Text(kGuessFile));
  host.Advance(555);
  EXPECT_FALSE(host.OpenToOthers(kGuessFile)) << "held at the lock's next look";
  TryUnlock(u"wrong");
  EXPECT_EQ(lock.TSY.Caption(), u"请 2 秒后再试") << "the sixth, counted on from the file's five";
  host.Advance(2000);
  TryUnlock(u"abc");
  EXPECT_FALSE(lock.Loaded());
}

// While another program holds the password file (the lock window of another
// instance, loaded first), this lock waits for it and leaves the count
// alone: had it taken the count, neither lock could judge a password.
TEST_F(LockFilesTest, ALockThatWaitsForThePasswordLeavesTheCountToTheLockThatHasIt) {
  host.files[Text(kGuessFile)] = FormatWrongGuesses({1, 1765670000000, 1765670000000});
  host.lockedFiles.insert(Text(kPasswordFile));
  Lock();
  host.Advance(2000);
  EXPECT_TRUE(host.OpenToOthers(kGuessFile)) << "the count was taken";
  host.lockedFiles.erase(Text(kPasswordFile));
  host.Advance(555);
  EXPECT_TRUE(Unlocking());
  EXPECT_FALSE(host.OpenToOthers(kGuessFile)) << "held once the password is";
}

}  // namespace
}  // namespace tavirel
