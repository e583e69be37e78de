// What a locked screen is, looked at from outside on the lock window, with no
// test framework: each check says what it found as a value (outcome.h), and
// the tests' LockWindow (lock_window.h) expects it.
#pragma once

#include <windows.h>

#include <chrono>

#include "tests/e2e/outcome.h"

namespace tavirel::e2e {

// Waits until the window is visible, topmost with nothing that is not
// topmost above it, covers its whole monitor, and is what lies under the
// corners, the middle and the taskbar's place. Polled: another window may
// come up for a moment until the lock window's next turn to put itself on
// top.
Outcome WaitForLockedScreen(HWND window);
// Waits up to `within` until the window is whole again, as the program made
// it, whatever another program did to it: visible, without a parent, a
// window region or a layered or click-through style, enabled, topmost with
// no visible window of another process above it or inside it, and over its
// whole monitor.
Outcome WaitUntilWhole(HWND window, std::chrono::milliseconds within);
// Looks at the middle of the window's monitor again and again for
// `duration`: done when the window lay there at every look. A window that
// only takes turns in front fails this.
Outcome StaysInFront(HWND window, std::chrono::milliseconds duration);

}  // namespace tavirel::e2e
