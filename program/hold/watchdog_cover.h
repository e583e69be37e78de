// The watchdog's cover (see forms/lock_cover.h for when it shows): a window
// over each monitor, made hidden when the watchdog starts, so that showing
// them costs a SetWindowPos each. Topmost, without a frame or a taskbar
// button, never active, taking every click, and painted in one plain
// colour, the lock picture's average: the picture itself would cost the
// watchdog the picture decoder and a bitmap the size of each monitor
// (9 MiB for a 1920 x 1200 one), kept for a moment that may never come.
//
// While it shows, a low-level keyboard hook of the watchdog keeps the keys
// (which: CoverKeepsKey, with ShellKeyFilter): the shell's, and every key
// unless a lock's window has the foreground; whatever other window has the
// keyboard behind the cover is none the user may type into (Ctrl+Alt+Del is
// the system's own and still reaches it). The cover offers nothing to type
// into and nothing to close: it refuses WM_CLOSE and the system menu's
// commands, ignores a WM_DESTROY another program sends, and takes back from
// other programs any move, hide, restyle, parent or region they give it
// (refused as they come where the system asks the window first, put back at
// the next look otherwise).
#pragma once

#include <array>
#include <vector>

#include "forms/shell_keys.h"
#include "program/system/handles.h"
#include "program/system/windows_api.h"

namespace tavirel::win32 {

// At most one per process.
class WatchdogCover {
 public:
  // Made hidden, one window for each monitor there is now.
  WatchdogCover();
  ~WatchdogCover();
  WatchdogCover(const WatchdogCover&) = delete;
  WatchdogCover& operator=(const WatchdogCover&) = delete;

  bool Showing() const { return showing_; }
  // The processes whose lock windows the keys may go to while the cover
  // shows: the locked one and the one started in its place (0: none).
  void KeysGoTo(DWORD locked, DWORD standIn) { locks_ = {locked, standIn}; }
  // Shows the cover over every monitor and keeps the keys, or hides it and
  // lets them go; nothing when it is so already.
  void Show(bool show);
  // Puts back what another program changed: while it shows, its place,
  // styles, parent and region, and on top again when a window of another
  // process than `comesOver` came above it; while it is hidden, hidden.
  // `comesOver`: the program started in the locked process's place, whose
  // lock window comes up over the cover (0: none).
  void KeepWhole(DWORD comesOver);

 private:
  struct Cover {
    UniqueWindow window;
    RECT monitor{};
  };
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT Receive(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK KeyProc(int code, WPARAM wParam, LPARAM lParam);
  bool ForegroundIsALock() const;
  static BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, RECT* rect, LPARAM self);
  // Over its monitor and shown: on top of every other topmost window, or
  // where it lies in their order.
  void Place(const Cover& cover, bool onTop) const;

  // The cover made, for its window and hook procedures.
  static inline WatchdogCover* active_ = nullptr;
  UniqueBrush colour_;
  UniqueWindow owner_;  // hidden: the covers get no taskbar button
  std::vector<Cover> covers_;
  UniqueHook keys_;
  ShellKeyFilter shellKeys_;
  std::array<DWORD, 2> locks_{};
  bool showing_ = false;
  bool applying_ = false;  // inside the cover's own change of its windows
  bool destroying_ = false;
};

// Whether a lock window of process `process` holds the screen: a window of
// the program's forms class, visible, topmost, not minimized, over the
// whole of its monitor.
bool LockWindowHolds(DWORD process);

}  // namespace tavirel::win32
