// The lock window holds the whole screen while it is loaded: the other
// monitors covered, the shell's keys kept from the desktop and the process
// WATCHDOGED_KEEP; and the keys that count as the shell's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/screen.h"
#include "forms/shell_keys.h"
#include "tests/support/program_fixture.h"

namespace tavirel {
namespace {

// ScreenRect reads as left, top, right, bottom here: kPrimary is 1280 by 800 at the origin, and
// {1280, 0, 2304, 768} is a 1024 by 768 monitor to its right.
constexpr ScreenRect kPrimary{0, 0, 1280, 800};

TEST(OtherMonitors, AreEveryMonitorButTheLockWindowsOwn) {
  const struct {
    const char* description;
    std::vector<ScreenRect> monitors;
    ScreenRect own;
    std::vector<ScreenRect> covered;
  } cases[] = {
      {"one monitor", {kPrimary}, kPrimary, {}},
      {"two side by side", {kPrimary, {1280, 0, 2304, 768}}, kPrimary, {{1280, 0, 2304, 768}}},
      {"the lock on the second of two",
       {kPrimary, {1280, 0, 2304, 768}},
       {1280, 0, 2304, 768},
       {kPrimary}},
      {"one above another", {kPrimary, {0, -1024, 1280, 0}}, kPrimary, {{0, -1024, 1280, 0}}},
      {"negative coordinates on the left",
       {{-1920, -200, 0, 880}, kPrimary, {1280, 0, 2560, 1024}},
       kPrimary,
       {{-1920, -200, 0, 880}, {1280, 0, 2560, 1024}}},
      {"a mirrored monitor, and one inside the lock's",
       {kPrimary, kPrimary, {0, 0, 1024, 768}},
       kPrimary,
       {}},
      {"the same monitor reported twice",
       {kPrimary, {1280, 0, 2304, 768}, {1280, 0, 2304, 768}},
       kPrimary,
       {{1280, 0, 2304, 768}}},
  };
  // Covered is every monitor but the lock's own, in the order given; a duplicate is reported once,
  // and a monitor equal to or inside the lock's is dropped.
  for (const auto& c : cases) {
    EXPECT_EQ(OtherMonitors(c.monitors, c.own), c.covered) << c.description;
  }
}

class ScreenHoldTest : public testing::ProgramTest {
 protected:
  static constexpr ScreenRect kRight{1280, 0, 2304, 768};
  static constexpr ScreenRect kAbove{0, -900, 1440, 0};

  // Each test starts with two monitors, the primary and one to its right, so a held screen covers
  // exactly kRight.
  ScreenHoldTest() { host.monitors = {kPrimary, kRight}; }

  // Locked and unlocked as a user sees it: covers, keys and watchdog come
  // and go together, the watchdog by the lock window's first tick.
  void ExpectHeld() {
    // 23 ms is one tick of the lock window; the watchdog only comes with that tick, so a check
    // made earlier would see the screen only partly held.
    host.Advance(23);
    EXPECT_TRUE(host.ScreenLocked());
    EXPECT_EQ(host.covers, std::vector<ScreenRect>{kRight});
  }
  // Released means no covers at all and ScreenLocked false, checked right after the unlock with no
  // wait.
  void ExpectReleased() {
    EXPECT_FALSE(host.ScreenLocked());
    EXPECT_EQ(host.covers, std::vector<ScreenRect>{});
  }
};

TEST_F(ScreenHoldTest, WhicheverWayTheLockComesTheScreenIsHeldUntilItIsUnlocked) {
  // The three ways are start-up, idle time past kIdleLimitMs, and the panel's Command1; the final
  // hook count of 3 shows one hook install for each of the three locks.
  program.Start();
  SCOPED_TRACE("start-up");
  ExpectHeld();
  Unlock();
  ExpectReleased();
  {
    SCOPED_TRACE("the idle lock");
    host.UserInput();
    // UserInput restarts the idle clock, so the lock is due 1000 ms before this advance ends.
    host.Advance(kIdleLimitMs + 1000);
    ASSERT_TRUE(lock.Loaded());
    ExpectHeld();
    Unlock();
    ExpectReleased();
  }
  {
    SCOPED_TRACE("\"开启锁屏\"");
    ShowPanel();
    ClickPanel("Command1");
    ExpectHeld();
    Unlock();
    ExpectReleased();
  }
  EXPECT_EQ(host.keyHookInstalls, 3);
}

TEST_F(ScreenHoldTest, ASecondInstanceHoldsTheScreenWithItsOwnLockWindow) {
  // A previous instance does not stop this one from locking; after the unlock this instance asks
  // to quit.
  host.prevInstance = true;
  program.Start();
  ExpectHeld();
  Unlock();
  ExpectReleased();
  EXPECT_TRUE(host.QuitRequested());
}

TEST_F(ScreenHoldTest, TheLockOnTheSecondMonitorCoversTheFirst) {
  // Putting the lock on monitor 1, kRight, turns kPrimary into the monitor to cover.
  host.monitorOfWindow[&lock] = 1;
  program.Start();
  EXPECT_EQ(host.covers, std::vector<ScreenRect>{kPrimary});
}

// The lock comes again and again while the user stays away: its covers are
// asked for once, not at every show nor at every tick.
TEST_F(ScreenHoldTest, ShowingTheLockAgainAndItsTicksLeaveTheCoversAlone) {
  program.Start();
  // The idle period brings the lock up again and again; coverRequests counts the host calls for
  // covers and must not grow, while the covers stay right.
  const int requests = host.coverRequests;
  host.Advance(kIdleLimitMs + 10000);
  EXPECT_TRUE(lock.Loaded());
  EXPECT_EQ(host.coverRequests, requests);
  ExpectHeld();
}

TEST_F(ScreenHoldTest, MonitorsChangedWhileLockedAreCoveredWithinOneTick) {
  program.Start();
  // The 100 ms lets the lock pass its first ticks, so each change is measured against a settled
  // hold.
  host.Advance(100);
  const struct {
    const char* description;
    std::vector<ScreenRect> monitors;
    std::vector<ScreenRect> covered;
  } changes[] = {
      {"a monitor added above", {kPrimary, kRight, kAbove}, {kRight, kAbove}},
      {"the right one resized",
       {kPrimary, {1280, 0, 3200, 1080}, kAbove},
       {{1280, 0, 3200, 1080}, kAbove}},
      {"the others removed", {kPrimary}, {}},
      {"one back", {kPrimary, kRight}, {kRight}},
  };
  // Each change must leave the covers alone until the next 23 ms tick, then match the new
  // monitors; with the other monitors removed, nothing is covered.
  for (const auto& change : changes) {
    SCOPED_TRACE(change.description);
    const std::vector<ScreenRect> before = host.covers;
    host.ChangeMonitors(change.monitors);
    EXPECT_EQ(host.covers, before) << "nothing changes before the tick";
    host.Advance(23);
    EXPECT_EQ(host.covers, change.covered);
  }
  EXPECT_TRUE(host.ScreenLocked());
}

// Each case starts with some keys already down (held as the hook is
// installed), then presses and releases keys in order and lists the events
// kept from the desktop.
TEST(ShellKeyFilter, KeepsTheShellsKeysFromTheDesktopAndLetsEveryOtherKeyPass) {
  using namespace vk;
  // Virtual-key codes: a letter key's code is its uppercase character, F4 is 0x73 and Space 0x20.
  constexpr std::uint32_t kA = 'A';
  constexpr std::uint32_t kR = 'R';
  constexpr std::uint32_t kF4 = 0x73;
  constexpr std::uint32_t kSpace = 0x20;
  constexpr std::uint32_t kProcessKey = 0xE5;  // IME input
  // One key event and whether the filter must swallow it.
  struct Event {
    bool down;
    std::uint32_t key;
    bool swallowed;
  };
  // The rules the cases set out: a Windows key is always swallowed, even a release whose press
  // came before the hook; Tab under Alt, Esc under Ctrl or Alt and any key under a Windows key are
  // swallowed, and so is the later release of a key whose press was swallowed; the modifiers
  // themselves, Alt+F4, Ctrl+A and plain typing pass.
  const struct {
    const char* description;
    std::vector<Event> events;
    std::vector<std::uint32_t> downAtStart = {};
  } cases[] = {
      {"the left Windows key alone", {{true, kLeftWindows, true}, {false, kLeftWindows, true}}},
      {"the right Windows key alone", {{true, kRightWindows, true}, {false, kRightWindows, true}}},
      {"a Windows key pressed before the lock, released after it", {{false, kLeftWindows, true}}},
      {"Win+R, the Windows key released first",
       {{true, kLeftWindows, true},
        {true, kR, true},
        {false, kLeftWindows, true},
        {false, kR, true}}},
      {"Ctrl+Esc",
       {{true, kLeftControl, false},
        {true, kEscape, true},
        {false, kEscape, true},
        {false, kLeftControl, false}}},
      {"Alt+Tab, Alt released first",
       {{true, kLeftMenu, false},
        {true, kTab, true},
        {false, kLeftMenu, false},
        {false, kTab, true}}},
      {"Alt+Shift+Tab with the right Alt",
       {{true, kRightMenu, false},
        {true, kLeftShift, false},
        {true, kTab, true},
        {false, kTab, true},
        {false, kLeftShift, false},
        {false, kRightMenu, false}}},
      {"Alt+Esc", {{true, kMenu, false}, {true, kEscape, true}, {false, kEscape, true}}},
      {"Ctrl+Shift+Esc",
       {{true, kRightControl, false},
        {true, kRightShift, false},
        {true, kEscape, true},
        {false, kEscape, true}}},
      {"a held Tab repeating under Alt",
       {{true, kLeftMenu, false}, {true, kTab, true}, {true, kTab, true}, {false, kTab, true}}},
      {"typing: Shift+A, Space, Tab, Esc, an IME key",
       {{true, kLeftShift, false},
        {true, kA, false},
        {false, kA, false},
        {false, kLeftShift, false},
        {true, kSpace, false},
        {false, kSpace, false},
        {true, kTab, false},
        {false, kTab, false},
        {true, kEscape, false},
        {false, kEscape, false},
        {true, kProcessKey, false},
        {false, kProcessKey, false}}},
      {"Alt+F4 and Ctrl+A pass",
       {{true, kLeftMenu, false},
        {true, kF4, false},
        {false, kF4, false},
        {false, kLeftMenu, false},
        {true, kLeftControl, false},
        {true, kA, false},
        {false, kA, false},
        {false, kLeftControl, false}}},
      {"Tab after Alt was released passes",
       {{true, kLeftMenu, false},
        {false, kLeftMenu, false},
        {true, kTab, false},
        {false, kTab, false}}},
      {"Ctrl held as the hook is installed, then Esc",
       {{true, kEscape, true}, {false, kEscape, true}, {false, kLeftControl, false}},
       {kLeftControl}},
      {"Alt held as the hook is installed, then Tab, Alt still repeating",
       {{true, kTab, true}, {true, kMenu, false}, {true, kTab, true}, {false, kTab, true}},
       {kMenu, kLeftMenu}},
      {"a Windows key held as the hook is installed, then R",
       {{true, kR, true}, {false, kR, true}, {false, kRightWindows, true}},
       {kRightWindows}},
      {"Shift held as the hook is installed, then A and Tab",
       {{true, kA, false}, {true, kTab, false}, {false, kTab, false}},
       {kLeftShift}},
      {"a key that is no modifier held as the hook is installed changes nothing",
       {{true, kTab, false}, {false, kTab, false}},
       {kA, kF4}},
  };
  for (const auto& c : cases) {
    // A new filter for each case, since a filter keeps which keys are down across calls.
    ShellKeyFilter filter;
    // AlreadyDown records the keys held as the hook is installed; only modifiers among them change
    // later decisions, as the case with A and F4 shows.
    for (const std::uint32_t key : c.downAtStart) filter.AlreadyDown(key);
    for (std::size_t i = 0; i < c.events.size(); ++i) {
      const Event& event = c.events[i];
      // The message gives the event's index, direction and key in hex, so a failing step in a long
      // sequence can be found.
      EXPECT_EQ(filter.Swallow(event.key, event.down), event.swallowed)
          << c.description << ", event " << i << " (" << (event.down ? "press" : "release")
          << " of key 0x" << std::hex << event.key << ")";
    }
  }
}

}  // namespace
}  // namespace tavirel
