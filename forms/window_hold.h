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
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "forms/screen.h"

namespace tavirel {

enum class HoldRole {
  Front,  // the lock window: on top of everything, active, over its whole monitor
  Cover,  // a cover of another monitor: on top of everything, never active
};

// A window of another program, as the window system names it.
using ForeignWindow = std::uintptr_t;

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
  // The foreground window is the lock window of an instance started later,
  // which the older one lets have the screen until it is unlocked: two
  // windows taking the foreground in turn would leave the user able to type
  // into neither.
  bool givesWay = false;
  // Where the window is and the whole monitor it is to cover, for a window
  // that covers a monitor (a cover, the maximized lock window).
  std::optional<ScreenRect> place;
  ScreenRect monitor;
  bool parented = false;        // a child of another window
  bool ownerChanged = false;    // owned by another window than the program gave it
  bool foreignExStyle = false;  // layered, transparent to clicks, or (lock) never activated
  bool disabled = false;        // it, or one of its controls

  // --- Looked at on a thorough look only; as the program made them otherwise ---
  bool shaped = false;  // cut down to a window region
  // Visible windows of other programs inside it (children at any depth) or
  // owned by it, which lie over it and take clicks and keys.
  std::vector<ForeignWindow> intruders;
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
  bool remake = false;   // made anew (a cover that does not exist)
  bool detach = false;   // no parent, a top-level popup again
  bool reown = false;    // the owner the program gave it
  bool unshape = false;  // no window region
  bool restyle = false;  // its extended style as the program set it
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

// The foreground window, when it belongs to another process, as far as it
// matters whether the lock gives way to it (SeenWindow::givesWay). Any
// program can register a window class of the same name and make a window
// of it, so the class is not enough: the process must run the very program
// file this one runs, and the window must hold its screen as a lock window
// does.
struct ForeignForeground {
  bool formClass = false;        // of the class of the program's windows
  bool sameProgramFile = false;  // its process runs this program's file (the file, not a name)
  bool startedLater = false;     // its process started after this one
  bool visible = false;
  bool topmost = false;
  bool overItsMonitor = false;  // it covers its whole monitor
};

// Whether the lock gives way to that window: the lock window of an instance
// started later.
bool GivesWayTo(const ForeignForeground& foreground);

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
