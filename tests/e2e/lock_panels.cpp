/*
 * Finds and works the lock window's two panels from outside the program by reading a process's
 * windows. VisibleLockWindow picks the top-level window by class and caption. Each panel is found
 * through its visible buttons: the first button's parent is taken as the panel, and its edit and
 * static children are then told apart by their text. UnlockControls keeps the handles that WaitFor
 * found, and every later typing, clearing or clicking step works on those handles and reports
 * through Outcome, so WaitFor must succeed first. Typing steps check the foreground window and
 * focus, then poll the box's text length to confirm the keys landed.
 */
#include "tests/e2e/lock_panels.h"

#include <algorithm>

#include "tests/e2e/input.h"
#include "tests/e2e/program_texts.h"
#include "tests/e2e/text.h"
#include "tests/e2e/unix_side.h"
#include "tests/e2e/window_queries.h"

namespace tavirel::e2e {

namespace {

// The control of the window with this text, if it is a visible button.
HWND VisibleButton(HWND window, std::wstring_view text) {
  const HWND button = FindChild(window, L"Button", text);
  // A button that exists but is hidden counts as absent, so a panel that is built but not shown
  // does not match.
  return button && ::IsWindowVisible(button) ? button : nullptr;
}

}  // namespace

const char* Describe(LockPanel panel) {
  // Any value other than kUnlocking is named as the set-password panel.
  return panel == LockPanel::kUnlocking ? "the unlock panel" : "the set-password panel";
}

// --- The lock window ---

HWND VisibleLockWindow(DWORD processId) {
  for (HWND window : VisibleTopLevelWindows(processId)) {
    // Class and caption must both match; the first match in the enumeration wins, and other
    // windows of the same class are passed over.
    if (ClassOf(window) == L"TavirelForm" && TextOf(window) == Utf8(kLockCaption)) return window;
  }
  // No visible window matched, or the process has no visible top-level windows.
  return nullptr;
}

std::optional<LockPanel> WaitForLockPanel(DWORD processId, std::chrono::milliseconds timeout) {
  // Stays empty if the wait runs out, so nullopt means that neither panel settled within the
  // timeout.
  std::optional<LockPanel> shown;
  WaitUntil(
      [&] {
        const HWND window = VisibleLockWindow(processId);
        if (!window) return false;
        // Checked first: a visible unlock button settles the answer at once, without the caption
        // checks below.
        if (VisibleButton(window, kUnlockButton)) {
          shown = LockPanel::kUnlocking;
          return true;
        }
        // Every load starts on the set-password panel, which confirms the stored
        // password at the first tick of its countdown timer and then gives way
        // to the unlock panel. It stays only once its caption has moved on from
        // its design text and from the countdown's first value.
        const std::optional<SetPasswordPanel> set = SetPasswordPanel::Find(processId);
        if (!set) return false;
        const std::string caption = TextOf(set->Caption());
        // A caption such as CountdownText(2) or any other text settles it as the set-password
        // panel; the design text or CountdownText(1) keeps polling.
        if (caption == Utf8(kSetPasswordCaption) || caption == CountdownText(1)) return false;
        shown = LockPanel::kSetting;
        return true;
      },
      timeout);
  return shown;
}

// --- The unlock panel ---

Found<UnlockControls> UnlockControls::WaitFor(DWORD processId, std::chrono::milliseconds timeout,
                                              const std::function<bool()>& running) {
  // With no `running` callback this is always false, so the wait ends only on finding the button
  // or on timeout; it is read again after the wait to choose the failure text.
  const auto ended = [&] { return running && !running(); };
  HWND window = nullptr;
  HWND button = nullptr;
  WaitUntil(
      [&] {
        if (ended()) return true;
        window = VisibleLockWindow(processId);
        // Both handles are reassigned at every look, so after the wait they hold the last look's
        // result.
        button = window ? VisibleButton(window, kUnlockButton) : nullptr;
        return button != nullptr;
      },
      timeout);
  if (!button) {
    return Found<UnlockControls>::Missing(
        ended() ? "the program ended" : "no visible lock window with a visible \"确定\" button");
  }
  UnlockControls found(window);
  found.button_ = button;
  // The box and the prompt are looked for only among this parent's children.
  found.panel_ = ::GetParent(button);
  const std::vector<HWND> boxes = ChildrenOfClass(found.panel_, L"Edit");
  // Exactly one edit control is required; zero or several are rejected, and the count is put in
  // the message.
  if (boxes.size() != 1) {
    return Found<UnlockControls>::Missing("the unlock panel holds " + std::to_string(boxes.size()) +
                                          " text boxes, not one");
  }
  found.box_ = boxes.front();
  // The caption above the box: the panel's one label besides the box's own.
  // It says "请输入密码解锁", or, in a lock started again while wrong
  // passwords are paused, how long the pause lasts.
  for (const HWND label : ChildrenOfClass(found.panel_, L"Static")) {
    // Every static that is not the box's label is taken, so with several such labels the last one
    // enumerated wins.
    if (TextOf(label) != Utf8(kUnlockLabel)) found.prompt_ = label;
  }
  if (!found.prompt_) {
    return Found<UnlockControls>::Missing("the unlock panel has no caption above its box");
  }
  return found;
}

Outcome UnlockControls::ClickIntoBox() const {
  if (!Click(box_)) return Outcome::Failed("cannot click the unlock box; " + WhatLiesUnder(box_));
  // Focus is per thread, so it is read on the lock window's own GUI thread rather than the test's.
  if (!WaitUntil([&] { return FocusOfThreadOf(window_) == box_; })) {
    return Outcome::Failed("the unlock box has not got the keyboard focus; it is at " +
                           Describe(FocusOfThreadOf(window_)));
  }
  return Outcome::Done();
}

Outcome UnlockControls::TypeIntoBox(std::wstring_view text, std::chrono::milliseconds pace,
                                    Keys keys) const {
  // A destroyed window is reported before any input is sent.
  if (!::IsWindow(window_)) return Outcome::Failed("the lock window is gone");
  // Synthesized keys go to the foreground window, so typing cannot start until the lock window is
  // foreground.
  if (!WaitUntil([&] { return ::GetForegroundWindow() == window_; })) {
    return Outcome::Failed("the lock window is not the foreground window; it is " +
                           Describe(::GetForegroundWindow()));
  }
  // Read before the click and the keys, so that text already in the box is counted in the expected
  // length.
  const std::optional<int> before = TextLengthOf(box_);
  if (!before) return Outcome::Failed("the unlock box does not answer");
  // The box is clicked only when it lacks focus, so a box that is already focused is not clicked
  // again.
  if (FocusOfThreadOf(window_) != box_) {
    if (Outcome focused = ClickIntoBox(); !focused) return focused;
  }
  if (keys == Keys::kSendInput) {
    Type(text, pace);
  } else if (!TypeAtTheKeyboard(Utf8(text), pace)) {
    return Outcome::Failed("cannot type \"" + Utf8(text) + "\" at the keyboard" +
                           (RunningUnderWine() ? " (xdotool through the X server)" : ""));
  }
  // `text.size()` counts wchar_t units: a box that already holds 3 characters and is then typed
  // L"abc" is waited on until it holds 6.
  const int expected = *before + static_cast<int>(text.size());
  if (!WaitUntil([&] { return TextLengthOf(box_) == expected; })) {
    // -1 in the message means the box stopped answering the length query.
    return Outcome::Failed("the unlock box holds " +
                           std::to_string(TextLengthOf(box_).value_or(-1)) + " characters, not " +
                           std::to_string(expected));
  }
  return Outcome::Done();
}

Outcome UnlockControls::ClearBox() const {
  const std::optional<int> length = TextLengthOf(box_);
  if (!length) return Outcome::Failed("the unlock box does not answer");
  if (Outcome focused = ClickIntoBox(); !focused) return focused;
  // Presses as many Backspaces as the length read before the click, then polls until the box holds
  // nothing.
  for (int i = 0; i < *length; ++i) Press(VK_BACK);
  if (!WaitUntil([&] { return TextLengthOf(box_) == 0; })) {
    return Outcome::Failed("the unlock box still holds " +
                           std::to_string(TextLengthOf(box_).value_or(-1)) + " characters");
  }
  return Outcome::Done();
}

Outcome UnlockControls::TryUnlock(std::wstring_view password, std::chrono::milliseconds pace,
                                  Keys keys) const {
  if (Outcome typed = TypeIntoBox(password, pace, keys); !typed) return typed;
  // Nothing is awaited after the click; the caller reads the prompt or the window's fate itself.
  if (!Click(button_)) {
    return Outcome::Failed("cannot click \"确定\"; " + WhatLiesUnder(button_));
  }
  return Outcome::Done();
}

Outcome UnlockControls::Unlock(std::wstring_view password, std::chrono::milliseconds pace,
                               Keys keys) const {
  if (Outcome tried = TryUnlock(password, pace, keys); !tried) return tried;
  return GoneAfterPassword(kPatience);
}

bool UnlockControls::ClickUnlockUntilGone(int* lost) const {
  // The stop condition is the lock window no longer existing; `lost` is passed through to
  // ClickUntilItTakes unchanged.
  return ClickUntilItTakes(
      button_, [&] { return !::IsWindow(window_); }, lost);
}

bool UnlockControls::SaysWrongPassword() const {
  // Only an exact match of the whole prompt counts.
  return TextOf(prompt_) == Utf8(kWrongPassword);
}

bool UnlockControls::SaysPaused() const {
  // Delegates to PauseSeconds, so a pause of any number of seconds counts.
  return PauseSeconds(TextOf(prompt_)).has_value();
}

Outcome UnlockControls::UnlockByMessages(std::wstring_view password,
                                         std::chrono::milliseconds timeout) const {
  // Copied into an owned wstring because a wstring_view need not be null-terminated, and
  // WM_SETTEXT reads a C string.
  const std::wstring text(password);
  // What the two messages answer says nothing: whether the window goes does.
  SendWithin(box_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  // Sent after the text, so the button's handler sees the new password.
  SendWithin(button_, BM_CLICK, 0, 0);
  return GoneAfterPassword(timeout);
}

Outcome UnlockControls::GoneAfterPassword(std::chrono::milliseconds timeout) const {
  // Only destruction counts; a window that is merely hidden keeps the wait going.
  if (!WaitUntil([&] { return !::IsWindow(window_); }, timeout)) {
    return Outcome::Failed("the lock window is still there after the right password: " +
                           Describe(window_));
  }
  return Outcome::Done();
}

// --- The set-password panel ---

std::optional<SetPasswordPanel> SetPasswordPanel::Find(DWORD processId) {
  SetPasswordPanel found;
  found.window_ = VisibleLockWindow(processId);
  if (!found.window_) return std::nullopt;
  found.confirm_ = VisibleButton(found.window_, kConfirmButton);
  found.cancel_ = VisibleButton(found.window_, kCancelButton);
  // Both buttons must be visible; otherwise the panel counts as not showing.
  if (!found.confirm_ || !found.cancel_) return std::nullopt;
  const HWND panel = ::GetParent(found.confirm_);
  found.boxes_ = ChildrenOfClass(panel, L"Edit");
  // Sorted by screen top, so boxes_[0] is the upper box whatever the child order.
  std::sort(found.boxes_.begin(), found.boxes_.end(),
            [](HWND a, HWND b) { return WindowRectOf(a).top < WindowRectOf(b).top; });
  // The caption is the one static control that is not a box's label.
  for (HWND label : ChildrenOfClass(panel, L"Static")) {
    const std::string text = TextOf(label);
    if (text != Utf8(kNewPasswordLabel) && text != Utf8(kRepeatPasswordLabel)) {
      // The last static that is not one of the two box labels is taken as the caption.
      found.caption_ = label;
    }
  }
  // Exactly two boxes and a caption are needed; anything else counts as not found.
  if (!found.caption_ || found.boxes_.size() != 2) return std::nullopt;
  return found;
}

bool SetPasswordPanel::AsksForAPassword() const {
  for (const HWND box : boxes_) {
    // A box that already holds text returns false without clicking, because only empty boxes bring
    // up the empty-password message.
    if (TextLengthOf(box) != 0) return false;
  }
  // Up to five clicks, each waiting 2 s for the message, since a timer tick may overwrite the
  // caption before it is read.
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (!Click(confirm_)) return false;
    if (WaitUntil([&] { return TextOf(caption_) == Utf8(kPasswordEmpty); }, 2s)) return true;
  }
  return false;
}

bool SetPasswordPanel::CancelUntilGone() const {
  // No `lost` counter is kept here.
  return ClickUntilItTakes(cancel_, [&] { return !::IsWindow(window_); });
}

std::optional<int> PauseSeconds(const std::string& prompt) {
  const std::string before = Utf8(kPauseBefore), after = Utf8(kPauseAfter);
  if (!prompt.starts_with(before) || !prompt.ends_with(after)) return std::nullopt;
  // For example, a prompt of the before-text, then "30", then the after-text leaves digits "30",
  // which gives 30.
  const std::string digits =
      prompt.substr(before.size(), prompt.size() - before.size() - after.size());
  // Empty digits or any non-digit character, such as a sign or a space, give nullopt.
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  return std::stoi(digits);
}

std::string CountdownText(int seconds) {
  // CountdownText(5) is the before-text, then "5", then the after-text, all in UTF-8.
  return Utf8(kCountdownBefore) + std::to_string(seconds) + Utf8(kCountdownAfter);
}

bool IsCountdown(std::string_view caption) {
  const std::string before = Utf8(kCountdownBefore);
  const std::string after = Utf8(kCountdownAfter);
  // The strict > requires at least one byte between the two parts, but that middle part is not
  // checked to be digits.
  return caption.size() > before.size() + after.size() &&
         caption.substr(0, before.size()) == before &&
         caption.substr(caption.size() - after.size()) == after;
}

}  // namespace tavirel::e2e
