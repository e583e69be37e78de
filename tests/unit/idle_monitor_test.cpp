// The idle monitor: when it raises the lock window, measured on a virtual
// clock, across the wrap of the tick count, and how it keeps itself hidden.
#include <gtest/gtest.h>

#include "app/program.h"
#include "tests/support/fake_host.h"

namespace tavirel {
namespace {

using testing::FakeHost;

class IdleMonitorTest : public ::testing::Test {
 protected:
  IdleMonitorTest() {
    host.Attach(program.runtime);
    host.files[u"C:\\Tavirel\\Zazived.ini"] = "abc\r\n";
  }
  // Starts the monitor, which raises the lock window, and unlocks that.
  void StartMonitorAndUnlock() {
    program.runtime.Start(program.form3);
    Unlock();
  }
  void Unlock() {
    host.Advance(100);
    host.UserInput();
    host.Type(program.form2.Text3, u"abc");
    host.Click(program.form2.ControlNamed("Command3"));
    ASSERT_FALSE(program.form2.Loaded());
  }
  FakeHost host;
  Program program{host, host};
  Form3& monitor = program.form3;
};

TEST_F(IdleMonitorTest, StartingRaisesTheLockWindowAndTheMonitorHidesAtItsNextTick) {
  program.runtime.Start(monitor);
  EXPECT_TRUE(program.form2.Loaded());
  EXPECT_EQ(host.ActiveForm(), &program.form2);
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
  EXPECT_FALSE(program.form2.Loaded()) << "179 000 ms measured at 180 000";
  host.Advance(1);
  EXPECT_TRUE(program.form2.Loaded());
  const int shows = host.Window(program.form2).showCalls;
  host.Advance(3000);
  EXPECT_EQ(host.Window(program.form2).showCalls, shows + 3) << "shown again at every idle tick";
  EXPECT_EQ(host.Window(program.form2).loads, 2) << "but loaded only once";
}

TEST_F(IdleMonitorTest, InputStartsTheCountAgain) {
  StartMonitorAndUnlock();
  host.Advance(100000);
  host.UserInput();
  host.Advance(179000);
  EXPECT_FALSE(program.form2.Loaded());
  host.Advance(2000);
  EXPECT_TRUE(program.form2.Loaded());
}

TEST_F(IdleMonitorTest, AStampOfZeroAtTheFirstTickCountsAsUnchanged) {
  host.SetTickCount(5000000);
  program.runtime.Start(monitor);  // no input since the system started: stamp 0
  Unlock();
  host.SetLastInput(0);
  host.Advance(900);
  EXPECT_TRUE(program.form2.Loaded()) << "measured from StampSeenAt = 0";
}

TEST_F(IdleMonitorTest, StoppedAndStartedAgainItMeasuresAfresh) {
  StartMonitorAndUnlock();
  host.Advance(170000);
  program.runtime.Unload(monitor);
  host.Advance(100000);
  EXPECT_FALSE(program.form2.Loaded());
  host.UserInput();  // the click that starts it again
  program.runtime.Show(monitor);
  Unlock();
  host.Advance(179000);
  EXPECT_FALSE(program.form2.Loaded());
  host.Advance(2000);
  EXPECT_TRUE(program.form2.Loaded());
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
  EXPECT_EQ(program.form2.Loaded(), c.locks) << c.description;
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
