// The guard of a locked screen. While the screen is locked, a second process
// of the same program file watches this one; should this process end while
// locked (ended from Task Manager or by another program, crashed), the guard
// starts the program again, normally, and it locks the screen at once with
// the same stored password. This process watches the guard the same way and
// starts it again should it end while locked: both must be ended together to
// get through. When the screen is unlocked the guard ends by itself, and at
// sign-out it lets the program go.
//
// The guard has no window and no icon, and it does not count as a running
// instance of the program (it never takes the instance mutex). It waits on
// handles; nothing polls.
#pragma once

#include "app/win32/background_thread.h"
#include "app/win32/handles.h"

namespace tavirel::win32 {

// Whether the program was started as a guard: with the argument that only
// the locked process passes, followed by two handle values. Its whole life is
// then RunGuard's.
bool IsGuardCommandLine(const wchar_t* arguments);
// Waits until the locked process is unlocked (and returns) or ends (and
// starts the program again). The process's exit code.
int RunGuard(const wchar_t* arguments);

// The locked process's side.
class Guard {
 public:
  // `background` watches the guard process.
  Guard(HINSTANCE module, BackgroundThread& background);
  ~Guard() = default;
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;

  // The screen is locked: a guard starts. When it cannot start (out of
  // resources, the program file gone), the lock holds as it does without one.
  void Start();
  // The screen is unlocked: the guard ends by itself.
  void Stop();

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // The window, made at the first lock, after the lock window shows.
  bool Ready();
  void Launch();

  HINSTANCE module_;
  BackgroundThread& background_;
  // A hidden window: the background thread tells it when the guard ended,
  // and the sign-out messages reach it.
  UniqueWindow window_;
  bool locked_ = false;
  bool sessionEnding_ = false;
  UniqueKernelObject unlocked_;  // set when the screen is unlocked: the guard ends
  UniqueKernelObject guard_;     // the guard process
};

}  // namespace tavirel::win32
