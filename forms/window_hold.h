// What another program may have done to a window that holds the locked
// screen, and what the program puts back. Any program of the session can
// hide, minimise, restore, move or shrink any window, push it back, take the
// foreground, give it a parent or an owner, cut it down to a region, make it
// transparent to the eye and to clicks, disable it, or slip a window of its
// own inside it or above it as an owned window. Each of these would leave
// the desktop open, or the user unable to unlock, while the window still
// seemed to be in front. At each tick the window system reports what it sees
// of the windows that hold the screen, and this decides what is put back;
// the window system only applies it.
//
// Two kinds of window hold the screen: the lock window, which is kept in
// front and active, and the covers of the other monitors, which are kept on
// top but never take the foreground from it.
//
// Nothing stays over the lock: a window of another program that lies above
// the lock window on its monitor again at the next look, after the lock put
// itself on top (a window in a band of the system's above every program's
// topmost windows, such as Task Manager's "Always on top"; one its program
// puts back on top as often as the lock does), is hidden, and shown again
// at the unlock unless its own program showed it meanwhile. The program's
// own other windows (its other forms, its boxes) count as another program's
// here: another program can put them on top too. The system's input and
// accessibility tools stay where they are.
//
// One lock at a time holds the screen. A lock window that finds the lock
// window of another process of the same program file in front of it, whole
// and with its hold running, waits behind it without fighting, so that two
// locks never take the screen in turns; it holds the screen again once that
// one is gone or stands still. Which one waits is decided by the one that
// waits (WaitsBehind), never by the one in front: a lock never lets go of
// the screen because of another window, so a process that runs the
// program's file but not its code (any program can start one and run code
// of its own in it) gains nothing by showing a window like the lock's.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "forms/screen.h"

namespace tavirel {

// A window of another program, as the window system names it.
using ForeignWindow = std::uintptr_t;

// A window of another program, or one of the program's own that does not
// hold the screen, that lies above a lock window on its monitor.
struct WindowAbove {
  ForeignWindow window = 0;
  // One of the system's input and accessibility tools (the on-screen or
  // touch keyboard, the magnifier, a screen reader, an input method's
  // window): a user may need it to type the password.
  bool inputTool = false;
};

// The lock window of another process of this program's file that lies in
// front of a lock window, as far as the window system tells. Any program
// can register a window class of the same name and make a window of it,
// and run code of its own in a process of this program's file; so what
// counts is that the window holds the screen as a lock window does and that
// its hold runs, and for a lock that holds its files, that it is the lock
// this one stands in for.
struct LockInFront {
  ForeignWindow window = 0;
  bool formClass = false;        // of the class of the program's windows
  bool sameProgramFile = false;  // its process runs this program's file (the file, not a name)
  bool visible = false;
  bool topmost = false;
  bool overItsMonitor = false;  // it covers its whole monitor
  // Its process is the locked one that this process stands in for (the
  // watchdog started this one in its place, with its files).
  bool standsInFor = false;
};

enum class HoldRole {
  Front,  // the lock window: on top of everything, active, over its whole monitor
  Cover,  // a cover of another monitor: on top of everything, never active
};

// A window that holds the screen, as the window system sees it now.
struct SeenWindow {
  // --- What the program made it ---
  HoldRole role = HoldRole::Front;
  // The program holds it shown. One it hides is only kept topmost.
  bool held = true;
  // It is a maximized window without a frame: maximized, it covers its whole monitor.
  bool maximizes = false;

  // --- Looked at on every tick ---
  // A cover that could not be made, or was destroyed by the system.
  bool exists = true;
  bool visible = true;
  bool minimized = false;
  bool maximized = false;
  bool topmost = true;
  bool active = false;  // the foreground window
  // The lock window: the first window of the screen. A cover: no visible
  // window of another program lies above it.
  bool first = true;
  // Where the window is and the whole monitor it is to cover, for a window
  // that covers a monitor (a cover, the maximized lock window).
  std::optional<ScreenRect> place;
  ScreenRect monitor;
  bool parented = false;        // a child of another window
  bool ownerChanged = false;    // owned by another window than the program gave it
  bool foreignExStyle = false;  // layered, transparent to clicks, or (lock) never activated
  bool disabled = false;        // it, or one of its controls

  // The lock window: the visible windows of other programs that lie above
  // it on its monitor, the topmost first; and the lock window of another
  // process of the program's file there: the topmost one above it, or, with
  // none above, the first visible window of another program below it when
  // that is one. (A window that comes up over the lock in front for a
  // moment, a tooltip or an input method's, hides nothing of it from a lock
  // that waits behind it.)
  std::vector<WindowAbove> above;
  std::optional<LockInFront> lockInFront;

  // --- Looked at on a thorough look only; as the program made them otherwise ---
  bool shaped = false;  // cut down to a window region
  // Visible windows of other programs inside it (children at any depth) or
  // owned by it, which lie over it and take clicks and keys.
  std::vector<ForeignWindow> intruders;

  // --- What the hold decided from what it saw before (ScreenHold) ---
  // The lock waits behind the lock in front of it (WaitsBehind).
  bool waitsBehind = false;
  // Windows above it that were above it at the last look too, after it had
  // put itself on top, and are to be hidden (HidesOverTheLock).
  std::vector<ForeignWindow> overTheLock;
};

enum class ShowFix {
  None,
  Show,
  ShowMaximized,
  Restore,  // from minimized, to its normal size
  ShowWithoutActivating,
};

// What is put back, in the order the window system applies it.
struct WindowFixes {
  std::optional<ForeignWindow> behind;  // right behind this window, without taking the foreground
  bool remake = false;                  // made anew (a cover that does not exist)
  bool detach = false;                  // no parent, a top-level popup again
  bool reown = false;                   // the owner the program gave it
  bool unshape = false;                 // no window region
  bool restyle = false;                 // its extended style as the program set it
  bool enable = false;
  // Other programs' windows hidden, without waiting for their programs:
  // a window whose thread does not answer takes no input either.
  std::vector<ForeignWindow> hide;
  ShowFix show = ShowFix::None;
  bool toTop = false;                 // topmost, first in the z-order
  bool activate = false;              // and the foreground window
  std::optional<ScreenRect> coverAt;  // moved and sized over this whole monitor

  bool operator==(const WindowFixes&) const = default;
  bool Any() const { return !(*this == WindowFixes{}); }
};

WindowFixes FixesFor(const SeenWindow& seen);

// Whether another lock's hold still runs, from the counts of its beats (its
// hold's runs) that it answered when asked now and then.
enum class HoldBeats {
  // Its count went up within the last kLockSilence of questions.
  Beating,
  // Asked, and no answer yet since the first question, kLockSilence of
  // questions ago at most: its thread may be busy for a moment (a lock that
  // has just come up starts its watchdog, a few hundred milliseconds or more
  // on a busy machine).
  Awaited,
  // It never answered, or its count stood still for kLockSilence of
  // questions: it does not run, for all that is known.
  Silent,
};
inline constexpr std::uint32_t kLockSilence = 2000;
inline constexpr std::uint32_t kLockAskedEvery = 500;
// The silence is counted in the time this lock kept asking, at most
// kLockAskedEvery from one question to the next: while its own thread was
// busy (a slow call, a new process started) it could neither ask nor take an
// answer, and the lock in front must not seem to stand still for that.
class BeatsSeen {
 public:
  // Whether it is to be asked at `now`: a lock not known to run at every
  // look, so that the answer that says it runs again comes as soon as it
  // does; one that runs every kLockAskedEvery.
  bool Due(std::uint32_t now) const;
  // Asked at `now`: its answer, nothing when it gave none.
  void Answered(std::optional<std::uint32_t> beats, std::uint32_t now);
  HoldBeats Seen(std::uint32_t now) const;

 private:
  std::optional<std::uint32_t> askedAt_;  // the last question
  std::optional<std::uint32_t> lastBeat_;
  // The silence counts from here: the first question, or the last answer
  // that changed the count, moved on by the time this lock was away.
  std::uint32_t quietSince_ = 0;
};

// Whether a lock waits behind the lock in front of it rather than holding
// the screen: only while that one holds the screen (a lock window shown,
// topmost and over its whole monitor) and its hold runs, or was asked and
// may still answer (HoldBeats). A lock that holds its files
// (Host::FilesHeld) holds the screen as well: no other lock of its folder
// can hold them, but the lock it stands in for, which shares them, and only
// once that one is seen to run again (its silence is why the stand-in
// runs); one that cannot hold them, because another lock loaded before it
// does, waits behind any lock in front of it.
bool WaitsBehind(const LockInFront& other, bool holdsItsFiles, HoldBeats beats);

// Whether a window above the lock window is hidden: one above it at the
// last look too, after the lock had put itself on top, unless it is an
// input or accessibility tool.
bool HidesOverTheLock(const WindowAbove& above, bool aboveAtTheLastLook);

// --- Told by the system ---
//
// The system reports changes to windows as they happen: to the program's
// own windows in their messages (moved, sized, shown, hidden, restyled,
// disabled by another program), to every window of the session through the
// window-event hooks (another window shown, given a parent, put in front,
// made the foreground window). The hold acts on such a report at once, and
// sweeps (takes the thorough look whatever was reported) only now and then,
// for what no report names (a window region) and for reports that were lost.

// A change the system reported.
enum class WindowChange {
  Shown,
  Hidden,
  MovedOrSized,  // or its frame changed (a region)
  Reordered,
  Reparented,
  Foreground,
  Restyled,  // its style changed, or it was enabled or disabled
};

// Whose window the report names.
enum class ChangedWindow {
  Held,          // a window that holds the screen
  InsideHeld,    // a window of another program inside one of them, at any depth
  OwnedByHeld,   // a window of another program owned by one of them
  OtherProgram,  // any other window of another program, or the order of the screen's windows
  Unheld,        // no window, or one of the program's own that it does not hold
};

// What the hold looks at now, gathered from the reports since it last
// looked (bits, so that reports that come together are looked at once).
using HoldNews = unsigned;
inline constexpr HoldNews kNewsNone = 0;
inline constexpr HoldNews kNewsWindows = 1;   // its windows, as at each tick
inline constexpr HoldNews kNewsThorough = 2;  // and thoroughly: regions, windows inside and owned
inline constexpr HoldNews kNewsInputDesktop = 4;  // the desktop receiving the input
inline constexpr HoldNews kNewsWatchdog = 8;      // the watchdog started watching, or ended

HoldNews NewsOf(WindowChange change, ChangedWindow window);

// How often the hold sweeps while the system reports changes, and while it
// cannot (the hooks could not be installed): then as often as the thorough
// look may run, every fourth 23 ms tick. Under Wine the window's region and
// the windows inside it cost a question to the window server each
// (docs/performance.md has the price), where everything a tick looks at
// costs next to nothing.
inline constexpr std::uint32_t kSweepEvery = 1000;
inline constexpr std::uint32_t kSweepUntold = 92;
constexpr std::uint32_t SweepEvery(bool told) {
  return told ? kSweepEvery : kSweepUntold;
}

}  // namespace tavirel
