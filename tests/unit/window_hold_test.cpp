// What the program puts back of a window that holds the locked screen, as a
// decision over what it sees, and as it goes on the fake host: a lock window
// and a cover that other programs tamper with are whole again within one
// sweep, whatever was done to them, and at once when the system reports it.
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
      {"waiting behind another lock: repaired, shown without the foreground, left behind it",
       [](SeenWindow& s) {
         s.waitsBehind = true;
         s.lockInFront = LockInFront{.window = kTheirs};
         s.visible = s.active = s.first = false;
         s.parented = true;
       },
       {.detach = true, .show = ShowFix::ShowWithoutActivating}},
      {"waiting behind another lock while above it: put right behind it",
       [](SeenWindow& s) {
         s.waitsBehind = true;
         s.lockInFront = LockInFront{.window = kTheirs};
       },
       {.behind = kTheirs}},
      {"windows that stay over it: hidden, and it is put in front",
       [](SeenWindow& s) {
         s.first = false;
         s.overTheLock = {kTheirs, kTheirs + 4};
       },
       InFront({.hide = {kTheirs, kTheirs + 4}})},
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

// A lock waits behind another only while that one holds the screen with its
// hold running, or asked a moment ago and not answering yet; a lock that
// holds its files, only behind the lock it stands in for, once that one
// runs again. A window that merely looks like a lock window, in a process
// of another program file or of this one, makes no lock that holds its
// files wait.
TEST(WaitsBehind, OnlyALockHoldingTheScreenWithItsHoldRunning) {
  const LockInFront holding{.window = kTheirs,
                            .formClass = true,
                            .sameProgramFile = true,
                            .visible = true,
                            .topmost = true,
                            .overItsMonitor = true};
  const auto standsInFor = [](LockInFront& l) { l.standsInFor = true; };
  const auto same = [](LockInFront&) {};
  using enum HoldBeats;
  const struct {
    const char* description;
    void (*change)(LockInFront&);
    HoldBeats beats;
    bool waitsWithoutItsFiles;  // another lock holds this one's files
    bool waitsWithItsFiles;
  } cases[] = {
      {"a lock of the program's file holding the screen", same, Beating, true, false},
      {"a lock asked a moment ago, its answer awaited", same, Awaited, true, false},
      {"a lock whose hold does not run", same, Silent, false, false},
      {"the lock it stands in for, running again", standsInFor, Beating, true, true},
      {"the lock it stands in for, its answer awaited", standsInFor, Awaited, true, false},
      {"the lock it stands in for, standing still", standsInFor, Silent, false, false},
      {"the same class in a program of another file",
       [](LockInFront& l) { l.sameProgramFile = false; }, Beating, false, false},
      {"another class in the program's file", [](LockInFront& l) { l.formClass = false; }, Beating,
       false, false},
      {"hidden", [](LockInFront& l) { l.visible = false; }, Beating, false, false},
      {"not topmost", [](LockInFront& l) { l.topmost = false; }, Beating, false, false},
      {"off its monitor (an 8 x 8 window off the screen)",
       [](LockInFront& l) { l.overItsMonitor = false; }, Beating, false, false},
  };
  for (const auto& c : cases) {
    LockInFront other = holding;
    c.change(other);
    EXPECT_EQ(WaitsBehind(other, false, c.beats), c.waitsWithoutItsFiles) << c.description;
    EXPECT_EQ(WaitsBehind(other, true, c.beats), c.waitsWithItsFiles) << c.description;
  }
}

// A window above the lock window is hidden once it is above it again after
// the lock put itself on top: one the lock cannot put itself above, in a
// band of the system's or put back on top as often as the lock does. An
// ordinary topmost window goes below the lock at its first look and stays.
TEST(HidesOverTheLock, WhatTheLockCannotPutItselfAboveUnlessAnInputTool) {
  const struct {
    const char* description;
    WindowAbove above;
    bool aboveAtTheLastLook;
    bool hidden;
  } cases[] = {
      {"a window that has just come up over it", {kTheirs}, false, false},
      {"a window in a band above the topmost, or one put back on top at once",
       {kTheirs},
       true,
       true},
      {"the on-screen keyboard in its band", {kTheirs, true}, true, false},
      {"the on-screen keyboard, just come up", {kTheirs, true}, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HidesOverTheLock(c.above, c.aboveAtTheLastLook), c.hidden) << c.description;
  }
}

// Another lock's hold runs while the count of its beats went up within the
// last two seconds of questions; one that was asked is awaited for two
// seconds of questions from the first; one that never answered in that time
// does not run, for all that is known. The time this lock was away (its own
// thread busy, no question asked and no answer taken) counts only as long
// as the pause between two questions.
TEST(BeatsSeen, RunningWhileTheCountGoesUpWithinTwoSecondsOfQuestions) {
  using enum HoldBeats;
  BeatsSeen beats;
  EXPECT_EQ(beats.Seen(0), Silent) << "never asked";
  EXPECT_TRUE(beats.Due(0));
  beats.Answered(std::nullopt, 0);
  EXPECT_EQ(beats.Seen(0), Awaited) << "asked, no answer";
  EXPECT_TRUE(beats.Due(23)) << "one not known to run is asked at every look";
  beats.Answered(std::nullopt, 500);
  EXPECT_EQ(beats.Seen(1999), Awaited) << "asked again, no answer";
  EXPECT_EQ(beats.Seen(2000), Silent) << "no answer two seconds after the first question";
  beats.Answered(7, 2000);
  EXPECT_EQ(beats.Seen(2000), Beating) << "a first answer";
  EXPECT_FALSE(beats.Due(2499)) << "one that runs is asked every half second";
  EXPECT_TRUE(beats.Due(2500));
  beats.Answered(7, 2500);
  beats.Answered(std::nullopt, 3000);
  beats.Answered(7, 3500);
  EXPECT_EQ(beats.Seen(3999), Beating) << "the same count, but within two seconds of the last beat";
  beats.Answered(7, 4000);
  EXPECT_EQ(beats.Seen(4000), Silent) << "the same count for two seconds";
  beats.Answered(8, 4500);
  EXPECT_EQ(beats.Seen(4500), Beating) << "beating again";

  // Away for three seconds, the answer given meanwhile not taken yet.
  beats.Answered(std::nullopt, 7500);
  EXPECT_EQ(beats.Seen(7500), Beating) << "this lock's own absence counted as silence";
  beats.Answered(std::nullopt, 8000);
  beats.Answered(std::nullopt, 8500);
  EXPECT_EQ(beats.Seen(8999), Beating);
  beats.Answered(std::nullopt, 9000);
  EXPECT_EQ(beats.Seen(9000), Silent) << "two seconds of questions since the last beat";

  beats.Answered(9, 0xFFFFFF00u);
  EXPECT_EQ(beats.Seen(100), Beating) << "across the tick count's wrap";
}

// What the hold looks at when the system reports a change: thoroughly when
// its own windows changed, whatever changed, and for windows of other
// programs inside them or owned by them unless they were hidden; its
// windows for another program's window that may now lie over the lock or
// take its keys; nothing else.
TEST(NewsOf, LooksAtWhatTheChangeMayHaveTouched) {
  using enum WindowChange;
  using enum ChangedWindow;
  const struct {
    ChangedWindow window;
    HoldNews shown, hidden, moved, reordered, reparented, foreground, restyled;
  } cases[] = {
      {Held, kNewsThorough, kNewsThorough, kNewsThorough, kNewsThorough, kNewsThorough,
       kNewsThorough, kNewsThorough},
      {InsideHeld, kNewsThorough, kNewsNone, kNewsThorough, kNewsThorough, kNewsThorough,
       kNewsThorough, kNewsThorough},
      {OwnedByHeld, kNewsThorough, kNewsNone, kNewsThorough, kNewsThorough, kNewsThorough,
       kNewsThorough, kNewsThorough},
      {OtherProgram, kNewsWindows, kNewsNone, kNewsNone, kNewsWindows, kNewsNone, kNewsWindows,
       kNewsNone},
      {Unheld, kNewsNone, kNewsNone, kNewsNone, kNewsNone, kNewsNone, kNewsNone, kNewsNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.window));
    EXPECT_EQ(NewsOf(Shown, c.window), c.shown);
    EXPECT_EQ(NewsOf(Hidden, c.window), c.hidden);
    EXPECT_EQ(NewsOf(MovedOrSized, c.window), c.moved);
    EXPECT_EQ(NewsOf(Reordered, c.window), c.reordered);
    EXPECT_EQ(NewsOf(Reparented, c.window), c.reparented);
    EXPECT_EQ(NewsOf(Foreground, c.window), c.foreground);
    EXPECT_EQ(NewsOf(Restyled, c.window), c.restyled);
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

TEST_F(WindowHoldTest, WhateverIsDoneToTheLockWindowOrACoverIsPutBackWithinASweep) {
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
        host.Flood(kSweepEvery + kHoldLate);
        EXPECT_EQ(host.TicksDelivered(lock), ticks) << "a timer message came";
      } else {
        host.Advance(kSweepEvery + 23);
      }
      EXPECT_TRUE(Whole());
      EXPECT_TRUE(lock.Loaded());
    }
  }
}

// Most of it is put back at the next tick: all but the region and other
// programs' windows inside, which only a thorough look sees: at the sweep,
// or at once when the system reports such a window.
TEST_F(WindowHoldTest, AllButTheRegionAndWindowsInsideArePutBackAtTheNextTick) {
  HeldState& held = host.Tamper(lock).held;
  held.parented = held.disabled = held.foreignExStyle = true;
  held.first = false;
  held.shaped = true;
  held.intruders = {kTheirs};
  host.Advance(23);
  EXPECT_FALSE(held.parented || held.disabled || held.foreignExStyle);
  EXPECT_TRUE(held.first);
  EXPECT_TRUE(held.shaped);
  host.Tell(NewsOf(WindowChange::Shown, ChangedWindow::InsideHeld));
  EXPECT_TRUE(held.intruders.empty()) << "hidden as soon as the system reports it";
  EXPECT_FALSE(held.shaped) << "the region went with the same look";
  held.shaped = true;
  const int looks = host.thoroughLooks;
  host.Advance(kSweepEvery + 23);  // the first tick a sweep's pace after the last
  EXPECT_EQ(host.thoroughLooks, looks + 1);
  EXPECT_FALSE(held.shaped);
}

// What the system reports is put back at once, before any tick: the lock
// window hidden or moved, another window over it, windows of other programs
// inside it, owned by it or inside a cover.
TEST_F(WindowHoldTest, WhatTheSystemReportsIsPutBackAtOnce) {
  const struct {
    const char* description;
    std::function<void(testing::FakeHost&)> done;
    WindowChange change;
    ChangedWindow window;
  } cases[] = {
      {"the lock window hidden", [&](testing::FakeHost& h) { h.Tamper(lock).visible = false; },
       WindowChange::Hidden, ChangedWindow::Held},
      {"the lock window moved",
       [&](testing::FakeHost& h) {
         h.Tamper(lock).held.movedTo = ScreenRect{0, 0, 10, 10};
       },
       WindowChange::MovedOrSized, ChangedWindow::Held},
      {"the lock window cut down to a region (a change of its frame)",
       [&](testing::FakeHost& h) { h.Tamper(lock).held.shaped = true; }, WindowChange::MovedOrSized,
       ChangedWindow::Held},
      {"another program's window shown over it",
       [&](testing::FakeHost& h) { h.Tamper(lock).held.first = false; }, WindowChange::Shown,
       ChangedWindow::OtherProgram},
      {"another program's window shown inside it",
       [&](testing::FakeHost& h) { h.Tamper(lock).held.intruders = {kTheirs}; },
       WindowChange::Shown, ChangedWindow::InsideHeld},
      {"another program's window made a child of it",
       [&](testing::FakeHost& h) { h.Tamper(lock).held.intruders = {kTheirs}; },
       WindowChange::Reparented, ChangedWindow::InsideHeld},
      {"an owned window of another program shown",
       [&](testing::FakeHost& h) { h.Tamper(lock).held.intruders = {kTheirs}; },
       WindowChange::Shown, ChangedWindow::OwnedByHeld},
      {"another program's window shown inside a cover",
       [](testing::FakeHost& h) { h.coverWindows.at(0).held.intruders = {kTheirs}; },
       WindowChange::Shown, ChangedWindow::InsideHeld},
  };
  host.Advance(kSweepEvery);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    host.Advance(kSweepEvery / 2);  // halfway between two sweeps
    c.done(host);
    ASSERT_FALSE(Whole());
    host.Tell(NewsOf(c.change, c.window));
    EXPECT_TRUE(Whole());
  }
}

// While the system reports changes the hold sweeps once a second; while the
// reports cannot be had (reported, and tried again) as often as the thorough
// look may run.
TEST_F(WindowHoldTest, SweepsSeldomOnlyWhileTheSystemReportsChanges) {
  ASSERT_TRUE(host.windowChangesWatched);
  int looks = host.thoroughLooks;
  host.Advance(10 * kSweepEvery);
  EXPECT_EQ(host.thoroughLooks - looks, 10);
  Unlock();
  EXPECT_FALSE(host.windowChangesWatched);

  host.windowChangesFail = true;
  program.runtime.Show(lock);
  looks = host.thoroughLooks;
  host.Advance(10 * kSweepEvery);
  EXPECT_GE(host.thoroughLooks - looks, static_cast<int>(10 * kSweepEvery / kSweepUntold) - 1);
  ASSERT_FALSE(host.reports.empty());
  EXPECT_EQ(host.reports.front(), u"hearing of changes to windows: 拒绝访问。");
  const std::size_t reports = host.reports.size();
  EXPECT_GE(reports, 10u) << "tried again once a second";
  host.windowChangesFail = false;
  host.Advance(kSweepEvery);
  EXPECT_TRUE(host.windowChangesWatched);
  looks = host.thoroughLooks;
  host.Advance(10 * kSweepEvery);
  EXPECT_LE(host.thoroughLooks - looks, 11);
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
  host.Advance(kSweepEvery);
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
