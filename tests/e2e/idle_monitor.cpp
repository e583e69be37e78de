#include "tests/e2e/idle_monitor.h"

#include "tests/e2e/driver.h"
#include "tests/e2e/program_texts.h"

namespace tavirel::e2e {

HWND IdleMonitor::Window() const {
  return FindTopLevelWindow(processId_, kMonitorCaption);
}

bool IdleMonitor::WaitUntilStopped() const {
  return WaitUntil([&] { return !Runs(); });
}

}  // namespace tavirel::e2e
