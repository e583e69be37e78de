// The program's one thread besides the window thread. It runs the jobs given
// to it one after another (the lock window's picture, decoded and scaled
// while the windows are made) and, between them, waits on the one handle it
// is told to watch (the guard process while the screen is locked), telling a
// window when that handle is signalled. One thread for both, made at its
// first use and kept to the end of the process: under Wine every thread
// holds at least a megabyte of committed stack, and one that has ended leaves
// its stack behind until another ends.
#pragma once

#include <deque>
#include <functional>

#include "app/win32/handles.h"

namespace tavirel::win32 {

class BackgroundThread {
 public:
  BackgroundThread() = default;
  ~BackgroundThread();  // after the job under way; jobs not yet begun are dropped
  BackgroundThread(const BackgroundThread&) = delete;
  BackgroundThread& operator=(const BackgroundThread&) = delete;

  // Runs `job` on the thread, after the jobs given before it; COM is set up
  // there (multithreaded apartment). False when the thread cannot be made.
  bool Run(std::function<void()> job);
  // From now on, posts `message` to `window` once `handle` is signalled (the
  // thread waits on a copy of it); a null handle: nothing is watched.
  void Watch(HANDLE handle, HWND window, UINT message);

 private:
  struct Watched {
    UniqueKernelObject handle;
    HWND window = nullptr;
    UINT message = 0;
  };

  bool Started();
  static DWORD WINAPI Main(void* self);

  UniqueKernelObject thread_;
  UniqueKernelObject wake_;  // set when there are jobs, something else to watch, or the end
  SRWLOCK lock_ = SRWLOCK_INIT;
  // Under lock_: for the thread to take when it wakes.
  std::deque<std::function<void()>> jobs_;
  bool rewatch_ = false;
  Watched next_;
  bool closing_ = false;
};

}  // namespace tavirel::win32
