// The lock window "Tavirel" as a user and another program meet it: its
// unlock panel (the unlock box, "确定" and the prompt above them) worked with
// real typing and clicks, its set-password panel, and what a locked screen
// is.
#pragma once

#include <windows.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/driver.h"

namespace tavirel::e2e {

// Which of its two panels the lock window shows.
enum class LockPanel { kUnlocking, kSetting };
// The panel's name, for failures.
const char* Describe(LockPanel panel);

// The lock window of one process and the controls of its unlock panel.
class LockWindow {
 public:
  LockWindow() = default;
  // The lock window `window`, for the checks of a locked screen; its
  // controls are found by WaitForUnlockPanel.
  explicit LockWindow(HWND window) : window_(window) {}

  // The process's visible lock window, if any.
  static HWND VisibleOf(DWORD processId);
  // Waits until the process shows its lock window with one of the two panels
  // visible for good (past the first countdown tick, when the set-password
  // panel gives way to the unlock panel if there is a stored password), and
  // says which; nothing when none shows.
  static std::optional<LockPanel> WaitForEitherPanel(DWORD processId,
                                                     std::chrono::milliseconds timeout = kPatience);

  // Waits until the process shows its lock window with the unlock panel, and
  // takes the window and its controls.
  void WaitForUnlockPanel(const Process& process);

  HWND Window() const { return window_; }
  // The unlock panel: the parent of the "确定" button.
  HWND UnlockPanel() const { return panel_; }
  HWND Box() const { return box_; }
  // "确定".
  HWND Button() const { return button_; }
  // The caption above the box.
  HWND Prompt() const { return prompt_; }

  // --- As a user works it ---

  // How fast TypeIntoBox types: at once, or a key every `pace` as a person does.
  void SetTypingPace(std::chrono::milliseconds pace) { typingPace_ = pace; }
  // Clicks the unlock box, types the text into it and waits until it is there.
  void TypeIntoBox(std::wstring_view text) const;
  // Empties the unlock box with Backspace.
  void ClearBox() const;
  // Types `password` into the unlock box and clicks "确定" once.
  void TryUnlock(std::wstring_view password) const;
  // Types the right password, clicks "确定" and waits until the window is gone.
  void Unlock(std::wstring_view password = L"abc") const;
  // Clicks "确定" until the window is gone, repeating a click that came to
  // nothing (see ClickUntilItTakes); `lost` counts those.
  bool ClickUnlockUntilGone(int* lost = nullptr) const;
  // Whether the prompt says that the password was wrong.
  bool SaysWrongPassword() const;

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
  HWND window_ = nullptr;
  HWND panel_ = nullptr;
  HWND box_ = nullptr;
  HWND button_ = nullptr;
  HWND prompt_ = nullptr;
  std::chrono::milliseconds typingPace_{0};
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

// The set-password panel's caption while it counts down, in UTF-8.
std::string CountdownText(int seconds);
// Whether the caption (UTF-8) is a countdown of the set-password panel.
bool IsCountdown(std::string_view caption);

}  // namespace tavirel::e2e
