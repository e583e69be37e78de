// The files of a locked screen, through the host's seam: the password file
// and the count of wrong passwords are held for the lock alone from the load
// of its window until it goes; a file another program holds is waited for.
#include <gtest/gtest.h>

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

TEST_F(LockFilesTest, AMissingFileStaysMissingAndOneThatAppearsIsHeldFromThenOn) {
  Lock();
  host.Advance(2000);
  EXPECT_FALSE(host.files.contains(kGuessFile)) << "the lock made a file that was missing";
  // Another program makes one while the screen is locked.
  host.files[Text(kGuessFile)] = "1\r\n1765670000000\r\n";
  EXPECT_TRUE(host.OpenToOthers(kGuessFile));
  host.Advance(555);
  EXPECT_FALSE(host.OpenToOthers(kGuessFile)) << "held at the lock's next look";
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

}  // namespace
}  // namespace tavirel
