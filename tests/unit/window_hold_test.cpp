// What the program puts back of a window that holds the locked screen, as a
// decision over what it sees, and as it goes on the fake host: a lock window
// and a cover that other programs tamper with are whole again within one
// thorough look, whatever was done to them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "forms/window_hold.h"
#include "tests/support/program_fixture.h"

namespace tavirel {
namespace {

constexpr ScreenRect kMonitor{0, 0, 1280, 800};
constexpr ScreenRect kRight{1280, 0, 2304, 768};
constexpr ForeignWindow kTheirs = 0x1234;

// The lock window as the program keeps it: nothing to put back.
SeenWindow WholeLock() {
  SeenWindow seen;
  seen.role = HoldRole::Front;
  seen.maximizes = true;
  seen.maximized = true;
  seen.active = true;
  seen.place = kMonitor;
  seen.monitor = kMonitor;
  return seen;
}

SeenWindow WholeCover() {
  SeenWindow seen;
  seen.role = HoldRole::Cover;
  seen.place = kRight;
  seen.monitor = kRight;
  return seen;
}

// Put in front and active again, as after anything done to the lock window.
WindowFixes InFront(WindowFixes fixes = {}) {
  fixes.toTop = true;
  fixes.activate = true;
  return fixes;
}

TEST(FixesFor, PutBackWhatOtherProgramsDidToTheLockWindowAndNothingElse) {
  const struct {
    const char* description;
    std::function<void(SeenWindow&)> done;
    WindowFixes fixes;
  } cases[] = {
      {"nothing", [](SeenWindow&) {}, {}},
      {"minimized", [](SeenWindow& s) { s.minimized = true; },
       InFront({.show = ShowFix::ShowMaximized})},
      {"hidden", [](SeenWindow& s) { s.visible = false; },
       InFront({.show = ShowFix::ShowMaximized})},
      {"restored to a normal window", [](SeenWindow& s) { s.maximized = false; },
       InFront({.show = ShowFix::ShowMaximized})},
      {"moved and shrunk, maximized in name",
       [](SeenWindow& s) {
         s.place = ScreenRect{100, 100, 400, 300};
       },
       InFront({.coverAt = kMonitor})},
      {"smaller than a display that grew",
       [](SeenWindow& s) {
         s.monitor = {0, 0, 1920, 1200};
       },
       InFront({.coverAt = ScreenRect{0, 0, 1920, 1200}})},
      {"no longer topmost", [](SeenWindow& s) { s.topmost = false; }, InFront()},
      {"another window above it", [](SeenWindow& s) { s.first = false; }, InFront()},
      {"another window active", [](SeenWindow& s) { s.active = false; }, InFront()},
      {"made a child of another window", [](SeenWindow& s) { s.parented = true; },
       InFront({.detach = true})},
      {"given another owner", [](SeenWindow& s) { s.ownerChanged = true; },
       InFront({.reown = true})},
      {"cut down to a region", [](SeenWindow& s) { s.shaped = true; }, InFront({.unshape = true})},
      {"layered and transparent", [](SeenWindow& s) { s.foreignExStyle = true; },
       InFront({.restyle = true})},
      {"disabled", [](SeenWindow& s) { s.disabled = true; }, InFront({.enable = true})},
      {"another program's window inside it",
       [](SeenWindow& s) { s.intruders = {kTheirs}; },
       {.hide = {kTheirs}}},
      {"all at once",
       [](SeenWindow& s) {
         s.parented = s.ownerChanged = s.shaped = s.foreignExStyle = s.disabled = true;
         s.visible = false;
         s.intruders = {kTheirs, kTheirs + 4};
       },
       InFront({.detach = true,
                .reown = true,
                .unshape = true,
                .restyle = true,
                .enable = true,
                .hide = {kTheirs, kTheirs + 4},
                .show = ShowFix::ShowMaximized})},
      {"a newer instance's lock window in front: it gives way, but is repaired",
       [](SeenWindow& s) {
         s.givesWay = true;
         s.active = s.first = false;
         s.parented = true;
       },
       {.detach = true}},
      {"held hidden by the program and pushed back: kept topmost only",
       [](SeenWindow& s) {
         s.held = false;
         s.visible = s.first = s.active = s.topmost = false;
       },
       {.toTop = true}},
  };
  for (const auto& c : cases) {
    SeenWindow seen = WholeLock();
    c.done(seen);
    EXPECT_EQ(FixesFor(seen), c.fixes) << c.description;
  }
}

// Only the lock window of an instance of this program file started later
// takes the screen from the lock; a window that merely has the program's
// window class, in a program of any name, does not.
TEST(GivesWayTo, OnlyALockWindowOfTheSameProgramFileStartedLater) {
  const ForeignForeground newer{.formClass = true,
                                .sameProgramFile = true,
                                .startedLater = true,
                                .visible = true,
                                .topmost = true,
                                .overItsMonitor = true};
  const struct {
    const char* description;
    void (*change)(ForeignForeground&);
    bool givesWay;
  } cases[] = {
      {"a newer instance's lock window, shown over its monitor", [](ForeignForeground&) {}, true},
      {"the same class in a program of another file",
       [](ForeignForeground& f) { f.sameProgramFile = false; }, false},
      {"another class in the same program file", [](ForeignForeground& f) { f.formClass = false; },
       false},
      {"an older instance's window", [](ForeignForeground& f) { f.startedLater = false; }, false},
      {"hidden", [](ForeignForeground& f) { f.visible = false; }, false},
      {"not topmost", [](ForeignForeground& f) { f.topmost = false; }, false},
      {"off its monitor (an 8 x 8 window off the screen)",
       [](ForeignForeground& f) { f.overItsMonitor = false; }, false},
  };
  for (const auto& c : cases) {
    ForeignForeground foreground = newer;
    c.change(foreground);
    EXPECT_EQ(GivesWayTo(foreground), c.givesWay) << c.description;
  }
}

TEST(FixesFor, PutBackACoverWithoutEverActivatingIt) {
  const struct {
    const char* description;
    std::function<void(SeenWindow&)> done;
    WindowFixes fixes;
  } cases[] = {
      {"nothing", [](SeenWindow&) {}, {}},
      {"minimized",
       [](SeenWindow& s) { s.minimized = true; },
       {.show = ShowFix::ShowWithoutActivating}},
      {"hidden",
       [](SeenWindow& s) { s.visible = false; },
       {.show = ShowFix::ShowWithoutActivating}},
      {"moved",
       [](SeenWindow& s) {
         s.place = ScreenRect{0, 0, 10, 10};
       },
       {.toTop = true, .coverAt = kRight}},
      {"another program's window above it",
       [](SeenWindow& s) { s.first = false; },
       {.toTop = true}},
      {"cut down to a region",
       [](SeenWindow& s) { s.shaped = true; },
       {.unshape = true, .toTop = true}},
      {"made a child of another window",
       [](SeenWindow& s) { s.parented = true; },
       {.detach = true, .toTop = true}},
      {"never made, or destroyed by the system",
       [](SeenWindow& s) { s.exists = false; },
       {.remake = true}},
  };
  for (const auto& c : cases) {
    SeenWindow seen = WholeCover();
    c.done(seen);
    EXPECT_EQ(FixesFor(seen), c.fixes) << c.description;
  }
}

// The same on the fake host: the program at work, its ticks applying the fixes.
class WindowHoldTest : public testing::ProgramTest {
 protected:
  using HeldState = testing::FakeHost::HeldState;

  void SetUp() override {
    host.monitors = {kMonitor, kRight};
    program.Start();
    host.Advance(200);
    ASSERT_TRUE(Whole()) << "whole before anything is done to it";
  }

  bool Whole() {
    const testing::FakeHost::WindowRecord& window = host.Window(lock);
    bool whole = window.exists && window.visible && !window.minimized && !window.restored &&
                 window.held.Whole() && host.ActiveForm() == &lock;
    for (const testing::FakeHost::CoverWindow& cover : host.coverWindows) {
      whole = whole && cover.visible && !cover.minimized && cover.held.Whole();
    }
    return whole && host.coverWindows.size() == 1;
  }
};

TEST_F(WindowHoldTest, WhateverIsDoneToTheLockWindowOrACoverIsPutBackWithinAThoroughLook) {
  const struct {
    const char* description;
    std::function<void(testing::FakeHost&, Form&)> done;
  } cases[] = {
      {"the lock window hidden, given a parent, an owner, a region, "
       "layered styles and disabled",
       [](testing::FakeHost& host, Form& lock) {
         auto& window = host.Tamper(lock);
         window.visible = false;
         HeldState& held = window.held;
         held.parented = held.ownerChanged = held.shaped = held.foreignExStyle = held.disabled =
             true;
       }},
      {"the lock window minimized and pushed behind",
       [](testing::FakeHost& host, Form& lock) {
         host.Tamper(lock).minimized = true;
         host.Tamper(lock).held.topmost = host.Tamper(lock).held.first = false;
       }},
      {"the lock window restored and moved",
       [](testing::FakeHost& host, Form& lock) {
         host.Tamper(lock).restored = true;
         host.Tamper(lock).held.movedTo = ScreenRect{100, 100, 400, 300};
       }},
      {"another program's windows inside the lock window",
       [](testing::FakeHost& host, Form& lock) {
         host.Tamper(lock).held.intruders = {kTheirs, kTheirs + 4};
       }},
      {"the cover hidden, shaped, moved and pushed behind",
       [](testing::FakeHost& host, Form&) {
         testing::FakeHost::CoverWindow& cover = host.coverWindows.at(0);
         cover.visible = false;
         cover.held.shaped = true;
         cover.held.movedTo = ScreenRect{0, 0, 10, 10};
         cover.held.first = false;
       }},
      {"another program's window owned by the cover",
       [](testing::FakeHost& host, Form&) { host.coverWindows.at(0).held.intruders = {kTheirs}; }},
      {"the cover destroyed by the system",
       [](testing::FakeHost& host, Form&) { host.coverWindows.at(0).held.exists = false; }},
  };
  // Also with the lock's queue kept full by another program, so that no
  // timer message comes: the message loop runs the hold then.
  for (const bool flooded : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.description) + (flooded ? ", the queue kept full" : ""));
      c.done(host, lock);
      ASSERT_FALSE(Whole());
      if (flooded) {
        const int ticks = host.TicksDelivered(lock);
        host.Flood(kThoroughLookEvery * kHoldLate);
        EXPECT_EQ(host.TicksDelivered(lock), ticks) << "a timer message came";
      } else {
        host.Advance(kThoroughLookEvery * 23);
      }
      EXPECT_TRUE(Whole());
      EXPECT_TRUE(lock.Loaded());
    }
  }
}

// Most of it is put back at the next tick: all but the region and other
// programs' windows inside, which only a thorough look sees.
TEST_F(WindowHoldTest, AllButTheRegionAndWindowsInsideArePutBackAtTheNextTick) {
  HeldState& held = host.Tamper(lock).held;
  held.parented = held.disabled = held.foreignExStyle = true;
  held.first = false;
  held.shaped = true;
  host.Advance(23);
  EXPECT_FALSE(held.parented || held.disabled || held.foreignExStyle);
  EXPECT_TRUE(held.first);
  const int looks = host.thoroughLooks;
  host.Advance(kThoroughLookEvery * 23);
  EXPECT_EQ(host.thoroughLooks, looks + 1);
  EXPECT_FALSE(held.shaped);
}

TEST_F(WindowHoldTest, ACoverThatCannotBeMadeIsTriedAgainAfterAGrowingPauseAndReported) {
  host.coversUnmakeable = true;
  host.coverWindows.at(0).held.exists = false;
  host.Advance(2000);
  const std::size_t reports = host.reports.size();
  // Tried at once, then after 100, 300 and 1000 ms: four tries in two seconds.
  EXPECT_EQ(reports, 4u);
  for (const Text& report : host.reports) {
    EXPECT_EQ(report, u"making a cover of another monitor: 当前没有足够的资源");
  }
  host.coversUnmakeable = false;
  host.Advance(1000);
  EXPECT_TRUE(host.coverWindows.at(0).held.exists);
  EXPECT_EQ(host.reports.size(), reports);
}

// A lock window that the system destroyed behind the program's back (its
// new parent, given by another program, was destroyed) is made again as it
// stood: the unlock panel with what was typed, its timers going on, the
// screen still held.
TEST_F(WindowHoldTest, ALockWindowDestroyedBehindTheProgramsBackIsMadeAgainAsItStood) {
  host.Type(lock.Text3, u"ab");
  const int loads = host.Window(lock).loads;
  host.DestroyBehindTheProgramsBack(lock);
  EXPECT_EQ(host.Window(lock).loads, loads + 1);
  EXPECT_TRUE(host.Window(lock).visible);
  EXPECT_TRUE(lock.Loaded());
  EXPECT_TRUE(lock.Picture2.Visible());
  EXPECT_EQ(lock.Text3.GetText(), u"ab");
  host.Advance(kThoroughLookEvery * 23);
  EXPECT_TRUE(Whole()) << "with its cover made again";
  EXPECT_TRUE(host.ScreenLocked());
  const int ticks = host.Window(lock).keepOnTopCalls;
  host.Advance(230);
  EXPECT_EQ(host.Window(lock).keepOnTopCalls, ticks + 10) << "its 23 ms timer goes on";
  TryUnlock(u"abc");
  EXPECT_FALSE(lock.Loaded());
}

}  // namespace
}  // namespace tavirel
