// The lock window "Tavirel" and its two panels as any program can work them,
// with no test framework: its unlock panel (the unlock box, "确定" and the
// prompt above them), worked with real typing and clicks or through its
// controls' messages, and its set-password panel. Each step says what it
// came to as a value (outcome.h): the tests' LockWindow (lock_window.h)
// asserts on it, and the benchmark unlocks with it.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/outcome.h"
#include "tests/e2e/waiting.h"

namespace tavirel::e2e {

// Which of its two panels the lock window shows.
enum class LockPanel { kUnlocking, kSetting };
// The panel's name, for failures.
const char* Describe(LockPanel panel);

// The process's visible lock window, if any.
HWND VisibleLockWindow(DWORD processId);
// Waits until the process shows its lock window with one of the two panels
// visible for good (past the first countdown tick, when the set-password
// panel gives way to the unlock panel if there is a stored password), and
// says which; nothing when none shows.
std::optional<LockPanel> WaitForLockPanel(DWORD processId,
                                          std::chrono::milliseconds timeout = kPatience);

// The lock window's unlock panel and its controls.
// How a test's keys reach the program: through SendInput, or as a person's
// keyboard gives them (TypeAtTheKeyboard; under Wine through the X server).
enum class Keys { kSendInput, kAtTheKeyboard };

class UnlockControls {
 public:
  UnlockControls() = default;
  // The lock window `window`, whose controls are not looked for.
  explicit UnlockControls(HWND window) : window_(window) {}

  // Waits until the process shows its lock window with a visible "确定", and
  // finds the panel around it. `running`, when given, is asked at every look
  // and ends the wait once the process has ended.
  static Found<UnlockControls> WaitFor(DWORD processId,
                                       std::chrono::milliseconds timeout = kPatience,
                                       const std::function<bool()>& running = {});

  // The lock window.
  HWND Window() const { return window_; }
  // The unlock panel: the parent of the "确定" button.
  HWND Panel() const { return panel_; }
  HWND Box() const { return box_; }
  // "确定".
  HWND Button() const { return button_; }
  // The caption above the box.
  HWND Prompt() const { return prompt_; }

  // --- As a user works it ---

  // Clicks the unlock box, types the text into it, a key every `pace`, and
  // waits until it is there.
  Outcome TypeIntoBox(std::wstring_view text, std::chrono::milliseconds pace = 0ms,
                      Keys keys = Keys::kSendInput) const;
  // Empties the unlock box with Backspace.
  Outcome ClearBox() const;
  // Types `password` into the unlock box and clicks "确定" once.
  Outcome TryUnlock(std::wstring_view password, std::chrono::milliseconds pace = 0ms,
                    Keys keys = Keys::kSendInput) const;
  // Types the right password, clicks "确定" and waits until the window is gone.
  Outcome Unlock(std::wstring_view password, std::chrono::milliseconds pace = 0ms,
                 Keys keys = Keys::kSendInput) const;
  // Clicks "确定" until the window is gone, repeating a click that came to
  // nothing (see ClickUntilItTakes); `lost` counts those.
  bool ClickUnlockUntilGone(int* lost = nullptr) const;
  // Whether the prompt says that the password was wrong.
  bool SaysWrongPassword() const;
  // Whether the prompt says that guessing is paused ("请 N 秒后再试").
  bool SaysPaused() const;

  // --- As another program works it ---

  // Puts the right password into the unlock box (WM_SETTEXT) and presses
  // "确定" (BM_CLICK), with no keyboard or mouse, and waits up to `timeout`
  // until the window is gone.
  Outcome UnlockByMessages(std::wstring_view password,
                           std::chrono::milliseconds timeout = kPatience) const;

 private:
  // Clicks the unlock box and waits until it has the keyboard focus.
  Outcome ClickIntoBox() const;
  // Waits until the window is gone after the right password.
  Outcome GoneAfterPassword(std::chrono::milliseconds timeout) const;

  HWND window_ = nullptr;
  HWND panel_ = nullptr;
  HWND box_ = nullptr;
  HWND button_ = nullptr;
  HWND prompt_ = nullptr;
};

// The lock window's set-password panel: the two boxes, "确认", "取消" and
// the caption above them (Label4, which also counts down).
class SetPasswordPanel {
 public:
  // The set-password panel of the process's visible lock window, if it shows.
  static std::optional<SetPasswordPanel> Find(DWORD processId);

  // The lock window.
  HWND Window() const { return window_; }
  HWND Confirm() const { return confirm_; }
  HWND Cancel() const { return cancel_; }
  HWND Caption() const { return caption_; }
  // Top first.
  const std::vector<HWND>& Boxes() const { return boxes_; }

  // Whether it asks for a password: "确认" with both boxes empty puts
  // "密码不能为空" in its caption. The caption counts down again at the next
  // tick of its timer, which may come before it is read: the click is
  // repeated a few times.
  bool AsksForAPassword() const;
  // Clicks "取消" until the lock window is gone.
  bool CancelUntilGone() const;

 private:
  HWND window_ = nullptr;
  HWND confirm_ = nullptr;
  HWND cancel_ = nullptr;
  HWND caption_ = nullptr;
  std::vector<HWND> boxes_;
};

// The seconds of a pause after wrong passwords that the unlock panel's
// prompt (UTF-8) counts down; nothing when it counts none.
std::optional<int> PauseSeconds(const std::string& prompt);

// The set-password panel's caption while it counts down, in UTF-8.
std::string CountdownText(int seconds);
// Whether the caption (UTF-8) is a countdown of the set-password panel.
bool IsCountdown(std::string_view caption);

}  // namespace tavirel::e2e
