// The windows of other programs around a lock window, with the program at
// work on the fake host: a window that stays over the lock is hidden within
// a look and shown again at the unlock; a lock waits behind another lock
// that holds the screen, and holds it again once that one stands still.
#include <gtest/gtest.h>

#include <functional>

#include "tests/support/program_fixture.h"

namespace tavirel {
namespace {

constexpr ForeignWindow kTheirs = 0x5678;
constexpr std::uint32_t kTick = 23;

// A lock window of another process of the program's file, holding the screen.
LockInFront TheirLock(bool standsInFor = false) {
  return LockInFront{.window = kTheirs,
                     .formClass = true,
                     .sameProgramFile = true,
                     .visible = true,
                     .topmost = true,
                     .overItsMonitor = true,
                     .standsInFor = standsInFor};
}

// A program started anew while that lock holds its password file, the
// lock answering `beats` when asked; each case of a table gets its own.
struct SecondStart {
  explicit SecondStart(std::optional<std::uint32_t> beats) {
    host.Attach(program.runtime);
    host.files[u"C:\\Tavirel\\Zazived.ini"] = "abc\r\n";
    host.lockedFiles.insert(u"C:\\Tavirel\\Zazived.ini");
    host.Tamper(program.form2).lockInFront = TheirLock();
    host.lockBeats[kTheirs] = beats;
  }
  testing::FakeHost host;
  Program program{host, host};
};

class OtherWindowsTest : public testing::ProgramTest {
 protected:
  using OtherWindow = testing::FakeHost::OtherWindow;

  void Start() {
    program.Start();
    host.Advance(200);
  }
  // A lock window of another process in front of this one's, holding the
  // screen with its hold running.
  void AnotherLockInFront(bool standsInFor = false) {
    host.Tamper(lock).lockInFront = TheirLock(standsInFor);
    host.lockBeats[kTheirs] = 1;
  }
  // Its hold runs on: the count it answers goes up.
  void ItsHoldRuns(std::uint64_t milliseconds) {
    for (std::uint64_t spent = 0; spent < milliseconds; spent += 100) {
      ++*host.lockBeats[kTheirs];
      host.Advance(100);
    }
  }
};

TEST_F(OtherWindowsTest, AWindowThatStaysOverTheLockIsHiddenAndShownAgainAtTheUnlock) {
  const struct {
    const char* description;
    OtherWindow window;
    bool hidden;
  } cases[] = {
      {"an ordinary topmost window come up over it", {}, false},
      {"a window in a band above every topmost window", {.inBand = true}, true},
      {"a window its program puts back on top as often as the lock does", {.fights = true}, true},
      {"the on-screen keyboard in its band", {.inBand = true, .inputTool = true}, false},
      {"a window in a band whose program hangs, hidden once it answers",
       {.inBand = true, .answers = false},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    testing::FakeHost host;
    Program program{host, host};
    host.Attach(program.runtime);
    host.files[u"C:\\Tavirel\\Zazived.ini"] = "abc\r\n";
    program.Start();
    host.Advance(200);
    host.otherWindows[kTheirs] = c.window;
    host.Advance(2 * kTick);
    if (!c.window.answers) {
      EXPECT_TRUE(host.otherWindows[kTheirs].visible) << "hidden before its program answered";
      const int beats = host.heartbeats;
      host.Advance(1000);
      EXPECT_GT(host.heartbeats, beats) << "the lock waited for the hung window";
      host.otherWindows[kTheirs].answers = true;
      host.Advance(kTick);
    }
    EXPECT_EQ(!host.otherWindows[kTheirs].visible, c.hidden);
    EXPECT_EQ(host.ActiveForm(), &program.form2) << "the lock in front";
    host.Advance(5000);
    EXPECT_EQ(!host.otherWindows[kTheirs].visible, c.hidden) << "and for as long as it is locked";
    host.UserInput();
    host.Type(program.form2.Text3, u"abc");
    host.Click(program.form2.ControlNamed("Command3"));
    ASSERT_FALSE(program.form2.Loaded());
    EXPECT_TRUE(host.otherWindows[kTheirs].visible) << "after the unlock";
    EXPECT_EQ(host.otherWindows[kTheirs].shownAgain, c.hidden ? 1 : 0);
  }
}

TEST_F(OtherWindowsTest, AHiddenWindowThatItsOwnProgramShowsAndHidesStaysAsItsProgramLeftIt) {
  Start();
  host.otherWindows[kTheirs] = {.inBand = true};
  host.Advance(3 * kTick);
  ASSERT_FALSE(host.otherWindows[kTheirs].visible);
  // Its program shows it again, below the lock, and hides it again itself.
  host.otherWindows[kTheirs].visible = true;
  host.otherWindows[kTheirs].above = false;
  host.Advance(kTick);
  host.otherWindows[kTheirs].visible = false;
  host.Advance(1000);
  ASSERT_NO_FATAL_FAILURE(Unlock());
  EXPECT_FALSE(host.otherWindows[kTheirs].visible) << "shown again by the lock";
  EXPECT_EQ(host.otherWindows[kTheirs].shownAgain, 0);
}

TEST_F(OtherWindowsTest, ALockThatHoldsItsFilesWaitsForNoLockButTheOneItStandsInFor) {
  Start();
  AnotherLockInFront();
  host.AnotherWindowActive();
  host.Advance(kTick);
  EXPECT_EQ(host.ActiveForm(), &lock)
      << "a window like a lock's, in front of a lock holding its files";
  EXPECT_FALSE(host.Window(lock).behind.has_value());

  AnotherLockInFront(true);
  host.AnotherWindowActive();
  ItsHoldRuns(5000);
  EXPECT_EQ(host.ActiveForm(), nullptr) << "the lock it stands in for runs again: it waits";
  EXPECT_EQ(host.Window(lock).behind, kTheirs) << "right behind it";
  // It stands still again: no answer changes its count.
  host.Advance(kLockSilence - 100);
  EXPECT_EQ(host.ActiveForm(), nullptr);
  host.Advance(600);
  EXPECT_EQ(host.ActiveForm(), &lock) << "two seconds after its hold's last beat";
}

TEST_F(OtherWindowsTest, ALockWhoseFilesAnotherLockHoldsWaitsBehindItWhileItsHoldRuns) {
  host.lockedFiles.insert(Text(kPasswordFile));
  AnotherLockInFront();
  Start();
  EXPECT_EQ(host.Window(lock).behindWhenFirstShown, kTheirs) << "shown where it is to wait";
  EXPECT_EQ(host.Window(lock).activations, 0) << "it came in front of the lock in front";
  EXPECT_TRUE(host.Window(lock).visible);
  host.AnotherWindowActive();
  const int beats = host.heartbeats;
  ItsHoldRuns(10000);
  EXPECT_EQ(host.ActiveForm(), nullptr) << "it took the foreground from the lock in front";
  EXPECT_GT(host.heartbeats, beats) << "its own hold runs meanwhile";
  EXPECT_TRUE(host.ScreenLocked()) << "with the lock's defences up";

  // The lock in front is unlocked: its window goes, its files are let go.
  host.Tamper(lock).lockInFront.reset();
  host.lockedFiles.erase(Text(kPasswordFile));
  host.Advance(555);
  EXPECT_EQ(host.ActiveForm(), &lock) << "it holds the screen now";
  ASSERT_NO_FATAL_FAILURE(Unlock());
}

// The lock behind is slow for a while itself: its first look at the lock in
// front takes long (under Wine, the first question about a program file's
// identity in a session starts a service), or its thread is busy with one
// message (a new process started) while the answers wait in its queue. The
// lock in front ran all the while: the one behind stays behind it.
TEST_F(OtherWindowsTest, ALockThatIsSlowItselfStillWaitsBehindTheRunningLockInFront) {
  const struct {
    const char* description;
    std::uint64_t firstLookTakes;
    std::uint64_t busyAfterwards;
  } cases[] = {
      {"its first look takes almost two seconds", 1950, 0},
      {"busy for three seconds behind it", 0, 3000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    SecondStart second(1);
    auto& [host, program] = second;
    host.nextLookTakes = c.firstLookTakes;
    program.Start();
    host.Advance(300);
    if (c.busyAfterwards > 0) {
      ++*host.lockBeats[kTheirs];
      host.Busy(c.busyAfterwards);
    }
    for (int i = 0; i < 20; ++i) {
      ++*host.lockBeats[kTheirs];
      host.Advance(100);
    }
    EXPECT_EQ(host.Window(program.form2).activations, 0) << "in front of a running lock";
  }
}

// The lock in front is busy for a moment and answers late: the lock behind
// it waits for the answer rather than coming in front; one that never
// answers holds the screen two seconds after the first question.
TEST_F(OtherWindowsTest, ALockWhoseFilesAnotherLockHoldsAwaitsTheAnswerOfTheLockInFront) {
  for (const bool answers : {true, false}) {
    SCOPED_TRACE(answers ? "it answers late" : "it never answers");
    SecondStart second(std::nullopt);
    auto& [host, program] = second;
    program.Start();
    EXPECT_EQ(host.Window(program.form2).behindWhenFirstShown, kTheirs);
    host.Advance(600);
    EXPECT_EQ(host.Window(program.form2).activations, 0) << "in front before the answer";
    if (answers) {
      for (std::uint32_t beat = 1; beat <= 30; ++beat) {
        host.lockBeats[kTheirs] = beat;
        host.Advance(100);
      }
      EXPECT_EQ(host.Window(program.form2).activations, 0) << "in front of a running lock";
    } else {
      host.Advance(1500);
      EXPECT_EQ(host.ActiveForm(), &program.form2) << "behind a lock that never answered";
    }
  }
}

}  // namespace
}  // namespace tavirel
