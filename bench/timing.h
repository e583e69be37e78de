// The driver's clock, and how it waits for what it measures: often, so that
// a wait ends close to the moment its condition starts to hold.
#pragma once

#include <windows.h>

namespace tavirel::bench {

// Milliseconds of the performance counter.
double NowMs();

// Looks at `condition` every millisecond until it holds or `timeoutMs` has
// passed; true when it held.
bool WaitFor(const auto& condition, double timeoutMs) {
  const double deadline = NowMs() + timeoutMs;
  while (!condition()) {
    if (NowMs() > deadline) return false;
    ::Sleep(1);
  }
  return true;
}

}  // namespace tavirel::bench
