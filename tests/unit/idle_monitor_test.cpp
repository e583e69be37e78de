// The idle monitor: when it raises the lock window, measured on a virtual
// clock, across the wrap of the tick count, and how it keeps itself hidden.
#include <gtest/gtest.h>

#include "tests/support/program_fixture.h"

namespace tavirel {
namespace {

class IdleMonitorTest : public testing::ProgramTest {
 protected:
  // Starts the monitor, which raises the lock window, and unlocks that.
  void StartMonitorAndUnlock() {
    program.runtime.Start(monitor);
    Unlock();
  }
};

TEST_F(IdleMonitorTest, StartingRaisesTheLockWindowAndTheMonitorHidesAtItsNextTick) {
  program.runtime.Start(monitor);
  EXPECT_TRUE(lock.Loaded());
  EXPECT_EQ(host.ActiveForm(), &lock);
  program.runtime.Show(monitor);
  EXPECT_TRUE(host.Window(monitor).visible);
  host.Advance(10);
  EXPECT_FALSE(host.Window(monitor).visible);
  EXPECT_EQ(host.Window(monitor).loads, 1);
}

TEST_F(IdleMonitorTest, LocksAtTheFirstTickAtLeast180000MsAfterTheStampWasSeen) {
  StartMonitorAndUnlock();  // input at 100 ms
  host.Advance(900);        // first tick at 1000 ms sees the new stamp
  EXPECT_EQ(monitor.StampSeenAt, host.GetTickCount());
  host.Advance(179999);
  EXPECT_FALSE(lock.Loaded()) << "179 000 ms measured at 180 000";
  host.Advance(1);
  EXPECT_TRUE(lock.Loaded());
  const int shows = host.Window(lock).showCalls;
  host.Advance(3000);
  EXPECT_EQ(host.Window(lock).showCalls, shows + 3) << "shown again at every idle tick";
  EXPECT_EQ(host.Window(lock).loads, 2) << "but loaded only once";
}

TEST_F(IdleMonitorTest, InputStartsTheCountAgain) {
  StartMonitorAndUnlock();
  host.Advance(100000);
  host.UserInput();
  host.Advance(179000);
  EXPECT_FALSE(lock.Loaded());
  host.Advance(2000);
  EXPECT_TRUE(lock.Loaded());
}

TEST_F(IdleMonitorTest, AStampOfZeroAtTheFirstTickCountsAsUnchanged) {
  host.SetTickCount(5000000);
  program.runtime.Start(monitor);  // no input since the system started: stamp 0
  Unlock();
  host.SetLastInput(0);
  host.Advance(900);
  EXPECT_TRUE(lock.Loaded()) << "measured from StampSeenAt = 0";
}

TEST_F(IdleMonitorTest, StoppedAndStartedAgainItMeasuresAfresh) {
  StartMonitorAndUnlock();
  host.Advance(170000);
  program.runtime.Unload(monitor);
  host.Advance(100000);
  EXPECT_FALSE(lock.Loaded());
  host.UserInput();  // the click that starts it again
  program.runtime.Show(monitor);
  Unlock();
  host.Advance(179000);
  EXPECT_FALSE(lock.Loaded());
  host.Advance(2000);
  EXPECT_TRUE(lock.Loaded());
}

// Before the machine sleeps or its display goes off, with the monitor on,
// the lock window comes up as an idle lock does; with the monitor off
// nothing changes. The system tells every window of the program.
TEST_F(IdleMonitorTest, LocksBeforeTheMachineSleepsWhileTheMonitorIsOn) {
  program.Start();
  Unlock();
  host.Advance(5000);
  host.Standby();
  ASSERT_TRUE(lock.Loaded());
  EXPECT_TRUE(host.Window(lock).visible);
  EXPECT_EQ(host.ActiveForm(), &lock);
  EXPECT_EQ(host.Window(lock).loads, 2);
  host.Standby();
  EXPECT_EQ(host.Window(lock).loads, 2) << "a lock window up already stays as it is";
  Unlock();

  ShowPanel();
  ClickPanel("Command7");  // "取消监控"
  ASSERT_FALSE(monitor.Loaded());
  host.Standby();
  EXPECT_FALSE(lock.Loaded());
}

struct IdleCase {
  const char* description;
  std::uint32_t stampSeenAt;
  std::uint32_t idleMs;  // tick count at the check minus stampSeenAt, modulo 2^32
  bool locks;
};

class IdleCheckTest : public IdleMonitorTest, public ::testing::WithParamInterface<IdleCase> {};

TEST_P(IdleCheckTest, ComparesTheElapsedTimeWithTheLimit) {
  const IdleCase& c = GetParam();
  StartMonitorAndUnlock();
  monitor.LastStamp = 77;
  monitor.StampSeenAt = c.stampSeenAt;
  host.SetLastInput(77);
  host.Advance(899);  // to just before the check at 1000 ms
  host.SetTickCount(c.stampSeenAt + c.idleMs - 1);
  host.Advance(1);
  EXPECT_EQ(lock.Loaded(), c.locks) << c.description;
}

INSTANTIATE_TEST_SUITE_P(
    Boundaries, IdleCheckTest,
    ::testing::Values(IdleCase{"179 999 ms", 5000, 179999, false},
                      IdleCase{"180 000 ms", 5000, 180000, true},
                      IdleCase{"across 2^31, short", 0x7FFF0000u, 179999, false},
                      IdleCase{"across 2^31, long enough", 0x7FFF0000u, 180000, true},
                      IdleCase{"across 2^32, short", 0xFFFF0000u, 179999, false},
                      IdleCase{"across 2^32, long enough", 0xFFFF0000u, 180000, true}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

}  // namespace
}  // namespace tavirel
