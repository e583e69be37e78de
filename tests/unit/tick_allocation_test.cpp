// The timers of a locked program with its idle monitor on allocate no memory
// once they run: all of the lock window's and the monitor's (whose fast
// one ticks only while the monitor is shown). The panel's once-a-second display of the password
// file is the one tick that does, as reading a file does.
//
// Allocations are counted by replacing the global operator new of this test
// program; the count is only read around the ticks below.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "forms/key_relay.h"
#include "forms/shell_keys.h"
#include "program/program.h"
#include "tests/support/fake_host.h"

namespace {
std::size_t allocations = 0;
}  // namespace

void* operator new(std::size_t size) {
  ++allocations;
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}

void operator delete(void* memory) noexcept {
  std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
  std::free(memory);
}

namespace tavirel {
namespace {

using testing::FakeHost;

TEST(TickAllocationTest, LockedProgramsTimerTicksAllocateNothingOnceRunning) {
  FakeHost host;
  Program program{host, host};
  host.Attach(program.runtime);
  host.files[u"C:\\Tavirel\\Zazived.ini"] = "abc\r\n";
  program.Start();
  ASSERT_TRUE(program.form2.Loaded());
  ASSERT_TRUE(program.form3.Loaded());
  // Every timer has ticked a few times; the countdown caption has the
  // length it keeps for the next hundred seconds. The fake host's own record
  // of the changes has room enough, so that it counts for nothing.
  host.Advance(5000);
  host.controlChanges.reserve(host.controlChanges.size() + 1000);

  // Between two whole seconds: every tick but the once-a-second ones.
  const std::size_t before = allocations;
  host.Advance(999);
  EXPECT_EQ(allocations - before, 0u) << "ticks of the 23, 100 and 555 ms timers";

  // The once-a-second ticks of the lock window and the monitor.
  const std::size_t beforeSeconds = allocations;
  program.form2.Timer5_Timer();
  program.form3.Timer2_Timer();
  EXPECT_EQ(allocations - beforeSeconds, 0u) << "the lock window's page countdown, the idle check";
}

// The keyboard hook's decisions run on every key event of the session: they
// allocate nothing, whatever keys come.
TEST(TickAllocationTest, TheKeyboardHooksDecisionsAllocateNothing) {
  ShellKeyFilter filter;
  KeyRelay relay;
  const std::size_t before = allocations;
  for (std::uint32_t key = 0; key < 300; ++key) {
    relay.Keep({key, key, 0}, key % 3 == 0);
    relay.Passed({key, key, 0}, key, key / 4, key * 40, key % 7 == 0);
    if (key % 2 == 0) relay.Came(key % 5 == 0 ? key - 2 : key, false);
    relay.KeepLost(key / 4, key * 40);
    if (key % 50 == 0) relay.GiveAll([](const KeyStroke&, bool) {});
  }
  for (std::uint32_t key = 0; key < 300; ++key) {
    filter.Swallow(vk::kLeftWindows, true);
    filter.Swallow(key, true);
    filter.Swallow(vk::kLeftMenu, true);
    filter.Swallow(key, false);
    filter.Swallow(vk::kLeftMenu, false);
    filter.Swallow(vk::kLeftWindows, false);
  }
  EXPECT_EQ(allocations - before, 0u);
}

}  // namespace
}  // namespace tavirel
