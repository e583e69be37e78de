// The idle monitor "Tavirel监控模式": a hidden window of the program for as
// long as the monitor runs, which locks the screen after three minutes
// without input. The control panel's "开启监控模式" and "取消监控" start and
// stop it.
#pragma once

#include <windows.h>

namespace tavirel::e2e {

class IdleMonitor {
 public:
  explicit IdleMonitor(DWORD processId) : processId_(processId) {}

  // The monitor's window; null while the monitor is stopped.
  HWND Window() const;
  bool Runs() const { return Window() != nullptr; }
  // Waits until the monitor has stopped, with the driver's patience.
  bool WaitUntilStopped() const;

 private:
  DWORD processId_;
};

}  // namespace tavirel::e2e
