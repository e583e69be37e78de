// The lock window "Tavirel" as the tests meet it: its unlock panel worked
// with real typing and clicks, and what a locked screen is, each step a
// GoogleTest assertion. Built on the lock window's core (lock_panels.h,
// locked_screen.h), which says what each step came to and asserts nothing;
// the set-password panel comes from there as it is.
#pragma once

#include <windows.h>

#include <chrono>
#include <optional>
#include <string_view>

#include "tests/e2e/driver.h"
#include "tests/e2e/lock_panels.h"
#include "tests/e2e/locked_screen.h"

namespace tavirel::e2e {

// The lock window of one process and the controls of its unlock panel.
class LockWindow {
 public:
  LockWindow() = default;
  // The lock window `window`, for the checks of a locked screen; its
  // controls are found by WaitForUnlockPanel.
  explicit LockWindow(HWND window) : unlock_(window) {}

  // The process's visible lock window, if any.
  static HWND VisibleOf(DWORD processId) { return VisibleLockWindow(processId); }
  // Waits until the process shows its lock window with one of the two panels
  // visible for good (past the first countdown tick, when the set-password
  // panel gives way to the unlock panel if there is a stored password), and
  // says which; nothing when none shows.
  static std::optional<LockPanel> WaitForEitherPanel(
      DWORD processId, std::chrono::milliseconds timeout = kPatience) {
    return WaitForLockPanel(processId, timeout);
  }

  // Waits until the process shows its lock window with the unlock panel, and
  // takes the window and its controls.
  void WaitForUnlockPanel(const Process& process);

  HWND Window() const { return unlock_.Window(); }
  // The unlock panel: the parent of the "确定" button.
  HWND UnlockPanel() const { return unlock_.Panel(); }
  HWND Box() const { return unlock_.Box(); }
  // "确定".
  HWND Button() const { return unlock_.Button(); }
  // The caption above the box.
  HWND Prompt() const { return unlock_.Prompt(); }

  // --- As a user works it ---

  // How fast TypeIntoBox types: at once, or a key every `pace` as a person does.
  void SetTypingPace(std::chrono::milliseconds pace) { typingPace_ = pace; }
  // How its keys reach the program from now on (SendInput at first).
  void SetKeys(Keys keys) { keys_ = keys; }
  // Clicks the unlock box, types the text into it and waits until it is there.
  void TypeIntoBox(std::wstring_view text) const;
  // Empties the unlock box with Backspace.
  void ClearBox() const;
  // Types `password` into the unlock box and clicks "确定" once.
  void TryUnlock(std::wstring_view password) const;
  // Types the right password, clicks "确定" and waits until the window is gone.
  void Unlock(std::wstring_view password = L"abc") const;
  // The same as another program does it, with messages and no keyboard or
  // mouse (UnlockControls::UnlockByMessages).
  void UnlockByMessages(std::wstring_view password = L"abc") const;
  // Clicks "确定" until the window is gone, repeating a click that came to
  // nothing (see ClickUntilItTakes); `lost` counts those.
  bool ClickUnlockUntilGone(int* lost = nullptr) const {
    return unlock_.ClickUnlockUntilGone(lost);
  }
  // Whether the prompt says that the password was wrong.
  bool SaysWrongPassword() const { return unlock_.SaysWrongPassword(); }
  // Whether the prompt says that guessing is paused ("请 N 秒后再试").
  bool SaysPaused() const { return unlock_.SaysPaused(); }

  // --- What a locked screen is ---

  // The window is visible, topmost with nothing that is not topmost above
  // it, covers its whole monitor, and is what lies under the corners, the
  // middle and the taskbar's place.
  void ExpectLockedScreen() const;
  // Within `within` of an attempt, the window is whole again, as the
  // program made it, whatever another program did to it: visible, without
  // a parent, a window region or a layered or click-through style, enabled,
  // topmost with no visible window of another process above it or inside
  // it, and over its whole monitor.
  void ExpectWhole(std::chrono::milliseconds within = 2s) const;
  // The window stays what lies under the middle of its monitor, looked at
  // again and again for `duration`; a window that only takes turns in front
  // fails this.
  void ExpectStaysInFront(std::chrono::milliseconds duration = 1s) const;

 private:
  UnlockControls unlock_;
  std::chrono::milliseconds typingPace_{0};
  Keys keys_ = Keys::kSendInput;
};

}  // namespace tavirel::e2e
