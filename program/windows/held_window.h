// What the Windows host reads of a window that holds the locked screen, and
// how it puts back what window_hold.h decided: the same for the lock window
// and the covers of other monitors, which add what only they know (whether
// they are in front, where they belong).
#pragma once

#include <optional>

#include "forms/window_hold.h"
#include "program/system/windows_api.h"

namespace tavirel::win32 {

// The rectangle of the whole monitor the window is on, the taskbar included,
// which a maximized window without a frame covers.
bool WholeMonitor(HWND window, RECT& rect);
ScreenRect ToScreenRect(const RECT& rect);

// What lies around the lock window `window` on its monitor `monitor`: the
// visible windows of other programs above it, and the lock window of another
// process of this program's file there, the topmost one above it or the
// first window of another program below it (see SeenWindow). `standsInFor`:
// the locked process this one stands in for, or null.
void LookAround(HWND window, const RECT& monitor, HANDLE standsInFor, SeenWindow& seen);

// What the program made a held window, to be put back.
struct HeldWindowDesign {
  HWND owner = nullptr;  // the owner it was given
  // Extended styles it was never given and must not have: layered and
  // transparent to clicks, and for the lock window never activated.
  LONG_PTR foreignExStyle = WS_EX_LAYERED | WS_EX_TRANSPARENT;
};

// Reads what another program may have changed about the window into `seen`:
// whether it exists, is shown, minimized, maximized, topmost, has a parent,
// another owner, foreign extended styles, is disabled; on a `thorough`
// look also its region and the visible windows of other programs inside it
// and (when another window lies above it) owned by it.
void LookAtWindow(HWND window, const HeldWindowDesign& design, bool thorough, SeenWindow& seen);

// The change another thread made to the window, when the message tells of
// one: moved, sized, shown, hidden, put in another order or given a region
// (its frame changed), restyled, enabled or disabled. The system sends these
// to the window from the thread that made the change; the program's own
// changes come from its own thread.
std::optional<WindowChange> HeardChange(UINT message);

// Puts the window back: `show` is the ShowWindow command for fixes.show.
// Other programs' windows are hidden without waiting for their threads.
void FixWindow(HWND window, const HeldWindowDesign& design, const WindowFixes& fixes);

}  // namespace tavirel::win32
