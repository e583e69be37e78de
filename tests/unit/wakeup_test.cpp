// How often the program wakes, counted in timer ticks delivered to each of
// its windows over virtual minutes: a program that spends its days hidden
// behind its icon must not wake the processor for ticks that change nothing.
// These are counts of behaviour on the virtual clock, not measures of speed.
#include <gtest/gtest.h>

#include "tests/support/program_fixture.h"

namespace tavirel {
namespace {

class WakeupTest : public testing::ProgramTest {
 protected:
  struct Counts {
    int panel = 0;
    int lock = 0;
    int monitor = 0;
    int Total() const { return panel + lock + monitor; }
  };
  // The ticks each window gets over `minutes` virtual minutes; with
  // `userAround`, somebody touches the keyboard every half minute.
  Counts Over(int minutes, bool userAround) {
    const Counts before = Now();
    for (int halfMinute = 0; halfMinute < 2 * minutes; ++halfMinute) {
      if (userAround) host.UserInput();
      host.Advance(30000);
    }
    const Counts after = Now();
    return {after.panel - before.panel, after.lock - before.lock, after.monitor - before.monitor};
  }
  Counts Now() const {
    return {host.TicksDelivered(panel), host.TicksDelivered(lock), host.TicksDelivered(monitor)};
  }
};

TEST_F(WakeupTest, UnlockedWithTheMonitorOnTheProgramWakesTwiceASecond) {
  program.Start();
  Unlock();
  const Counts ticks = Over(10, true);
  EXPECT_FALSE(lock.Loaded());
  EXPECT_EQ(ticks.panel, 600) << "the password display";
  EXPECT_EQ(ticks.monitor, 600) << "the idle check; the hidden monitor's 10 ms timer is still";
  EXPECT_EQ(ticks.lock, 0);
  EXPECT_LE(ticks.Total(), 3 * 600);
}

TEST_F(WakeupTest, UnlockedWithTheMonitorOffOnlyThePanelsDisplayTicks) {
  program.Start();
  Unlock();
  ShowPanel();
  ClickPanel("Command7");  // "取消监控"
  ASSERT_FALSE(monitor.Loaded());
  const Counts ticks = Over(10, false);
  EXPECT_FALSE(lock.Loaded()) << "no monitor, no idle lock";
  EXPECT_EQ(ticks.panel, 600);
  EXPECT_EQ(ticks.Total(), 600);
}

// Locked: the lock window's 23, 100, 555 and 1000 ms timers, the idle check
// and the panel's display. The monitor, shown once at start-up, hid at its
// first 10 ms tick and has not ticked at that pace since.
TEST_F(WakeupTest, LockedTheMonitorAddsOnlyItsIdleCheck) {
  program.Start();
  host.Advance(100);
  const Counts ticks = Over(1, false);
  EXPECT_TRUE(lock.Loaded());
  EXPECT_EQ(ticks.monitor, 60);
  EXPECT_EQ(ticks.panel, 60);
  EXPECT_NEAR(ticks.lock, 60000 / 23 + 600 + 60000 / 555 + 60, 2);
}

// "开启监控模式" with the monitor off shows its window once: hidden again at
// its first 10 ms tick, it stops that timer.
TEST_F(WakeupTest, TheMonitorShownAgainHidesAtOnceAndStopsItsFastTimer) {
  program.Start();
  Unlock();
  ShowPanel();
  ClickPanel("Command7");
  ClickPanel("Command6");  // "开启监控模式"
  ASSERT_TRUE(lock.Loaded()) << "the monitor's load raises the lock";
  EXPECT_TRUE(host.Window(monitor).visible);
  const int before = host.TicksDelivered(monitor);
  host.Advance(10);
  EXPECT_FALSE(host.Window(monitor).visible);
  host.Advance(990);
  EXPECT_EQ(host.TicksDelivered(monitor) - before, 2) << "one 10 ms tick, one idle check";
}

}  // namespace
}  // namespace tavirel
