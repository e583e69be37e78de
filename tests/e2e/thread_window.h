// Windows that the tests put up themselves, as another program would: each
// made and kept answering by a thread of its own.
#pragma once

#include <windows.h>

#include <functional>

#include "tests/e2e/handles.h"

namespace tavirel::e2e {

// A window of this process made and served by a thread of its own, as
// another program's window would be: `make` runs on that thread and returns
// the window (null when it could not be made), and the thread keeps it
// answering until the object goes, and the window with it.
class ThreadWindow {
 public:
  explicit ThreadWindow(std::function<HWND()> make);
  ~ThreadWindow();
  ThreadWindow(const ThreadWindow&) = delete;
  ThreadWindow& operator=(const ThreadWindow&) = delete;

  HWND Window() const { return window_; }

 private:
  static DWORD WINAPI Run(void* self);
  std::function<HWND()> make_;
  HWND window_ = nullptr;
  DWORD threadId_ = 0;
  UniqueKernelObject thread_;
  UniqueKernelObject ready_;
};

// A topmost window over `area`, as another program might put up. It does not
// take the focus.
class TopmostWindow : public ThreadWindow {
 public:
  explicit TopmostWindow(const RECT& area);
};

}  // namespace tavirel::e2e
