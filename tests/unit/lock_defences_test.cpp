// The lock's defences beside its windows, on the fake host's clock: the
// keyboard hook, the watchdog process and the input desktop come with the lock
// and go with it; one that cannot be set up is tried again after a pause
// that grows to a second, and every failure is reported.
#include <gtest/gtest.h>

#include <vector>

#include "forms/lock_defences.h"
#include "forms/retry.h"
#include "tests/support/program_fixture.h"

namespace tavirel {
namespace {

TEST(Retry, PausesLongerAfterEachFailureInARowUpToASecond) {
  const struct {
    unsigned failures;
    std::uint32_t pause;
  } cases[] = {{0, 0}, {1, 100}, {2, 300}, {3, 1000}, {4, 1000}, {50, 1000}};
  for (const auto& c : cases) {
    EXPECT_EQ(RetryPause(c.failures), c.pause) << c.failures << " failures";
  }
  Retry retry;
  const std::uint32_t start = 0xFFFFFF00u;  // the tick count wraps in between
  EXPECT_TRUE(retry.Due(start));
  retry.Failed(start);
  retry.Failed(start);
  EXPECT_FALSE(retry.Due(start + 299));
  EXPECT_TRUE(retry.Due(start + 300));
  retry.Succeeded();
  EXPECT_TRUE(retry.Due(start + 1));
}

class LockDefencesTest : public testing::ProgramTest {
 protected:
  // The virtual times at which watchdogs were started, from the lock on.
  std::vector<std::uint64_t> WatchdogStartsSince(std::uint64_t from) const {
    std::vector<std::uint64_t> since;
    for (std::uint64_t at : host.watchdogStarts) since.push_back(at - from);
    return since;
  }
};

TEST_F(LockDefencesTest, ComeWithTheLockAndGoWithIt) {
  program.Start();
  EXPECT_TRUE(host.processGuarded);
  EXPECT_TRUE(host.keyHookInstalled);
  EXPECT_TRUE(host.windowChangesWatched);
  EXPECT_EQ(host.watchdogPhase, WatchdogPhase::Gone) << "started once the window is on the screen";
  host.Advance(230);
  EXPECT_EQ(host.watchdogPhase, WatchdogPhase::Running);
  EXPECT_EQ(host.heartbeats, 10) << "a heartbeat at each tick of the hold";
  host.Flood(1000);
  EXPECT_EQ(host.heartbeats, 10 + 1000 / kHoldLate) << "and with the queue kept full";
  Unlock();
  const int beats = host.heartbeats;
  host.Advance(1000);
  EXPECT_EQ(host.heartbeats, beats) << "none once unlocked";
  EXPECT_FALSE(host.processGuarded);
  EXPECT_FALSE(host.keyHookInstalled);
  EXPECT_FALSE(host.windowChangesWatched);
  EXPECT_EQ(host.watchdogPhase, WatchdogPhase::Gone);
  EXPECT_EQ(host.watchdogEnds, 1) << "the program ends its own watchdog";
  EXPECT_TRUE(host.reports.empty());
}

TEST_F(LockDefencesTest, AKeyboardHookThatCannotBeInstalledIsTriedAgainAndReported) {
  host.keyHookFails = true;
  program.Start();
  host.Advance(2000);
  ASSERT_FALSE(host.keyHookInstalled);
  EXPECT_EQ(host.reports.size(), 4u) << "at once, then after 100, 300 and 1000 ms";
  EXPECT_EQ(host.reports.front(), u"installing the keyboard hook: 拒绝访问。");
  host.keyHookFails = false;
  host.Advance(1000);
  EXPECT_TRUE(host.keyHookInstalled);
  EXPECT_EQ(host.keyHookInstalls, 1);
}

TEST_F(LockDefencesTest, AProcessGuardThatCannotBeSetIsTriedAgainAndReported) {
  host.processGuardFails = true;
  program.Start();
  host.Advance(2000);
  ASSERT_FALSE(host.processGuarded);
  EXPECT_EQ(host.reports.size(), 4u) << "at once, then after 100, 300 and 1000 ms";
  EXPECT_EQ(host.reports.front(),
            u"guarding the process against the user's other programs: 拒绝访问。");
  host.processGuardFails = false;
  host.Advance(1000);
  EXPECT_TRUE(host.processGuarded);
  Unlock();
  EXPECT_FALSE(host.processGuarded);
}

// Windows removes a low-level hook whose thread stopped answering, without
// telling it: a lock whose ticks stood still installs it anew.
// Windows starts some threads without the call each new thread guards
// itself in: the hold's sweeps guard them, about once a second while the
// system reports changes to windows, never between two sweeps and never
// unlocked; a failure is reported at each.
TEST_F(LockDefencesTest, TheThreadsStartedMeanwhileAreGuardedAtEachSweep) {
  program.Start();
  ASSERT_TRUE(host.windowChangesWatched);
  host.Advance(10000);
  EXPECT_GE(host.newThreadGuards, 9);
  EXPECT_LE(host.newThreadGuards, 10);
  EXPECT_TRUE(host.reports.empty());
  host.threadGuardFails = true;
  host.Advance(1100);
  EXPECT_EQ(host.reports.size(), 1u);
  Unlock();
  const int looks = host.newThreadGuards;
  host.Advance(3000);
  EXPECT_EQ(host.newThreadGuards, looks) << "none once unlocked";
}

TEST_F(LockDefencesTest, AfterTheProcessStoodStillTheHookIsInstalledAnew) {
  program.Start();
  host.Advance(500);
  EXPECT_EQ(host.keyHookInstalls, 1);
  host.SetTickCount(host.GetTickCount() + 5000);  // suspended for five seconds
  host.Advance(23);
  EXPECT_TRUE(host.keyHookInstalled);
  EXPECT_EQ(host.keyHookInstalls, 2);
  host.Advance(5000);
  EXPECT_EQ(host.keyHookInstalls, 2) << "not while the ticks come";
}

// Replaced at once when the system reports its end, and at the next sweep
// should the report be lost.
TEST_F(LockDefencesTest, AWatchdogEndedWhileLockedIsReplacedWhenTheSystemSaysSo) {
  program.Start();
  host.Advance(3000);
  ASSERT_EQ(host.watchdogStarts.size(), 1u);
  host.watchdogPhase = WatchdogPhase::Gone;  // ended by another program
  host.Tell(kNewsWatchdog);
  ASSERT_EQ(host.watchdogStarts.size(), 2u);
  EXPECT_EQ(host.watchdogStarts[1], host.Now());
  EXPECT_EQ(host.reports.size(), 1u);

  host.Advance(3000);
  const std::uint64_t ended = host.Now();
  host.watchdogPhase = WatchdogPhase::Gone;  // and no report comes
  host.Advance(kSweepEvery + 23);
  ASSERT_EQ(host.watchdogStarts.size(), 3u);
  EXPECT_LE(host.watchdogStarts[2] - ended, kSweepEvery + 23);
}

// A watchdog that cannot start, or ends as soon as it started, is started again
// after a growing pause: never a loop of processes, at most one start a
// second from the third failure on, for as long as the screen is locked.
TEST_F(LockDefencesTest, AWatchdogThatFailsIsStartedAgainAfterAGrowingPause) {
  for (const auto behaviour : {0, 1}) {
    SCOPED_TRACE(behaviour == 0 ? "cannot start" : "ends at once");
    host.watchdogStarts.clear();
    host.reports.clear();
    host.watchdogStartFails = behaviour == 0;
    host.watchdogBehaviour = behaviour == 0 ? testing::FakeHost::WatchdogBehaviour::Watches
                                            : testing::FakeHost::WatchdogBehaviour::EndsAtOnce;
    const std::uint64_t locked = host.Now();
    program.runtime.Show(lock);
    host.Advance(10000);
    const std::size_t tries = behaviour == 0 ? host.reports.size() : host.watchdogStarts.size();
    // At 0, about 100, 400 and 1400 ms, then once a second up to 10 s.
    EXPECT_GE(tries, 11u);
    EXPECT_LE(tries, 13u);
    EXPECT_EQ(host.reports.size(), tries);
    if (behaviour == 1) {
      const std::vector<std::uint64_t> starts = WatchdogStartsSince(locked);
      for (std::size_t i = 4; i < starts.size(); ++i) {
        EXPECT_GE(starts[i] - starts[i - 1], 1000u) << "start " << i;
      }
    }
    host.watchdogStartFails = false;
    host.watchdogBehaviour = testing::FakeHost::WatchdogBehaviour::Watches;
    host.Advance(1100);
    EXPECT_EQ(host.watchdogPhase, WatchdogPhase::Running);
    Unlock();
  }
}

TEST_F(LockDefencesTest, AWatchdogThatNeverBeginsWatchingIsEndedAndStartedAnew) {
  host.watchdogBehaviour = testing::FakeHost::WatchdogBehaviour::NeverWatches;
  program.Start();
  host.Advance(kWatchdogStartLimit + 200);
  EXPECT_EQ(host.watchdogEnds, 1);
  ASSERT_EQ(host.reports.size(), 1u);
  EXPECT_EQ(host.reports[0], u"starting the watchdog: it did not begin watching in time");
  host.watchdogBehaviour = testing::FakeHost::WatchdogBehaviour::Watches;
  host.Advance(500);
  EXPECT_EQ(host.watchdogStarts.size(), 2u);
  EXPECT_EQ(host.watchdogPhase, WatchdogPhase::Running);
}

TEST_F(LockDefencesTest, TheInputIsSwitchedBackToTheProgramsDesktop) {
  const struct {
    const char* description;
    std::optional<Text> input;
    bool switchFails;
    int switches;
    std::vector<Text> reports;
  } cases[] = {
      {"its own desktop", u"Default", false, 0, {}},
      {"the secure desktop, which no program may open nor leave", std::nullopt, true, 0, {}},
      {"a desktop whose name it may not read, which the system lets it leave",
       std::nullopt,
       false,
       1,
       {u"the input desktop: it was one whose name cannot be read; switched back"}},
      {"another program's desktop",
       u"Hidden",
       false,
       1,
       {u"the input desktop: it was \"Hidden\"; switched back"}},
      {"another program's desktop, and the switch refused",
       u"Hidden",
       true,
       0,
       {u"switching the input back to the program's desktop from \"Hidden\": 拒绝访问。"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    host.reports.clear();
    host.desktopSwitches = 0;
    host.inputDesktop = u"Default";
    program.runtime.Show(lock);
    host.Advance(200);
    host.inputDesktop = c.input;
    host.desktopSwitchFails = c.switchFails;
    host.Tell(kNewsInputDesktop);
    EXPECT_EQ(host.desktopSwitches, c.switches);
    EXPECT_EQ(host.reports, c.reports);
    host.desktopSwitchFails = false;
    Unlock();
  }
  // Without a report (Wine's and older Windows' way), at the next sweep.
  program.runtime.Show(lock);
  host.inputDesktop = u"Hidden";
  host.Advance(kSweepEvery + 23);
  EXPECT_EQ(host.desktopSwitches, 1);
}

}  // namespace
}  // namespace tavirel
