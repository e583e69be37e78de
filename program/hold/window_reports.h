// The system's reports of changes to windows while the screen is locked:
// window-event hooks outside the process's context, so that the system
// calls back on the window thread, through its message loop. They report
// what other programs do: a window shown or hidden, put in another order,
// given another parent, made the foreground window, and the input switched
// to another desktop. What another program does to the held windows
// themselves the windows hear in their own messages as well (see
// NativeForm and CoverWindow); under Wine that is the only report of it
// (docs/performance.md has which events each system sends).
//
// The callback only tells whose window the report names and passes on what
// the hold is to look at (NewsOf); it never changes a window itself.
#pragma once

#include <windows.h>

#include <vector>

#include "forms/outcome.h"
#include "program/hold/hold_news.h"
#include "program/system/handles.h"

namespace tavirel::win32 {

// At most one per process.
class WindowReports {
 public:
  // `holds`: whether a window is one that holds the screen.
  WindowReports(HoldNewsPost& news, bool (*holds)(HWND)) : news_(news), holds_(holds) {}
  ~WindowReports() { Stop(); }
  WindowReports(const WindowReports&) = delete;
  WindowReports& operator=(const WindowReports&) = delete;

  // The system's reason when a hook cannot be installed; none is then.
  Outcome Start();
  void Stop();

 private:
  static void CALLBACK OnEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child,
                               DWORD thread, DWORD time);
  ChangedWindow Whose(HWND window) const;

  static inline WindowReports* active_ = nullptr;
  HoldNewsPost& news_;
  bool (*holds_)(HWND);
  std::vector<UniqueWinEventHook> hooks_;
};

}  // namespace tavirel::win32
