#include "tests/e2e/lock_window.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/e2e/program_texts.h"

namespace tavirel::e2e {

namespace {

// The control of the window with this text, if it is a visible button.
HWND VisibleButton(HWND window, std::wstring_view text) {
  const HWND button = FindChild(window, L"Button", text);
  return button && ::IsWindowVisible(button) ? button : nullptr;
}

}  // namespace

const char* Describe(LockPanel panel) {
  return panel == LockPanel::kUnlocking ? "the unlock panel" : "the set-password panel";
}

// --- The lock window ---

HWND LockWindow::VisibleOf(DWORD processId) {
  for (HWND window : VisibleTopLevelWindows(processId)) {
    if (ClassOf(window) == L"TavirelForm" && TextOf(window) == Utf8(kLockCaption)) return window;
  }
  return nullptr;
}

std::optional<LockPanel> LockWindow::WaitForEitherPanel(DWORD processId,
                                                        std::chrono::milliseconds timeout) {
  std::optional<LockPanel> shown;
  WaitUntil(
      [&] {
        const HWND window = VisibleOf(processId);
        if (!window) return false;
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
        if (caption == Utf8(kSetPasswordCaption) || caption == CountdownText(1)) return false;
        shown = LockPanel::kSetting;
        return true;
      },
      timeout);
  return shown;
}

void LockWindow::WaitForUnlockPanel(const Process& process) {
  HWND window = nullptr;
  HWND button = nullptr;
  const bool shown = WaitUntil([&] {
    if (!process.Running()) return true;
    window = VisibleOf(process.Id());
    button = window ? VisibleButton(window, kUnlockButton) : nullptr;
    return button != nullptr;
  });
  ASSERT_TRUE(process.Running()) << "the program ended, exit code "
                                 << process.ExitCode().value_or(0);
  ASSERT_TRUE(shown) << "no visible lock window with a visible \"确定\" button";
  window_ = window;
  button_ = button;
  panel_ = ::GetParent(button);
  const std::vector<HWND> boxes = ChildrenOfClass(panel_, L"Edit");
  ASSERT_EQ(boxes.size(), 1u) << "the unlock panel holds one text box";
  box_ = boxes.front();
  prompt_ = FindChild(panel_, L"Static", kUnlockPrompt);
  ASSERT_NE(prompt_, nullptr) << "the unlock panel has no \"请输入密码解锁\" caption";
}

void LockWindow::TypeIntoBox(std::wstring_view text) const {
  ASSERT_TRUE(::IsWindow(window_)) << "the lock window is gone";
  ASSERT_TRUE(WaitUntil([&] { return ::GetForegroundWindow() == window_; }))
      << "the lock window is not the foreground window; it is "
      << Describe(::GetForegroundWindow());
  const std::optional<int> before = TextLengthOf(box_);
  ASSERT_TRUE(before.has_value()) << "the unlock box does not answer";
  if (FocusOfThreadOf(window_) != box_) {
    ASSERT_TRUE(Click(box_)) << "cannot click the unlock box; " << WhatLiesUnder(box_);
    ASSERT_TRUE(WaitUntil([&] { return FocusOfThreadOf(window_) == box_; }))
        << "the unlock box has not got the keyboard focus; it is at "
        << Describe(FocusOfThreadOf(window_));
  }
  Type(text, typingPace_);
  const int expected = *before + static_cast<int>(text.size());
  ASSERT_TRUE(WaitUntil([&] { return TextLengthOf(box_) == expected; }))
      << "the unlock box holds " << TextLengthOf(box_).value_or(-1) << " characters, not "
      << expected;
}

void LockWindow::ClearBox() const {
  const std::optional<int> length = TextLengthOf(box_);
  ASSERT_TRUE(length.has_value());
  ASSERT_TRUE(Click(box_));
  ASSERT_TRUE(WaitUntil([&] { return FocusOfThreadOf(window_) == box_; }));
  for (int i = 0; i < *length; ++i) Press(VK_BACK);
  ASSERT_TRUE(WaitUntil([&] { return TextLengthOf(box_) == 0; }));
}

void LockWindow::TryUnlock(std::wstring_view password) const {
  ASSERT_NO_FATAL_FAILURE(TypeIntoBox(password));
  ASSERT_TRUE(Click(button_)) << "cannot click \"确定\"; " << WhatLiesUnder(button_);
}

void LockWindow::Unlock(std::wstring_view password) const {
  ASSERT_NO_FATAL_FAILURE(TryUnlock(password));
  ASSERT_TRUE(WaitUntil([&] { return !::IsWindow(window_); }))
      << "the lock window is still there after the right password: " << Describe(window_);
}

bool LockWindow::ClickUnlockUntilGone(int* lost) const {
  return ClickUntilItTakes(
      button_, [&] { return !::IsWindow(window_); }, lost);
}

bool LockWindow::SaysWrongPassword() const {
  return TextOf(prompt_) == Utf8(kWrongPassword);
}

void LockWindow::ExpectLockedScreen() const {
  const HWND window = window_;
  std::string problem;
  const auto locked = [&] {
    if (!::IsWindowVisible(window)) {
      problem = "the lock window is not visible: " + Describe(window);
      return false;
    }
    problem = NotOnTop(window);
    if (!problem.empty()) return false;
    const RECT monitor = MonitorRectOf(window);
    const RECT rect = WindowRectOf(window);
    if (!::EqualRect(&monitor, &rect)) {
      problem =
          "the lock window lies at " + Describe(rect) + ", the monitor at " + Describe(monitor);
      return false;
    }
    const LONG right = monitor.right - 1;
    const LONG bottom = monitor.bottom - 1;
    const LONG middle = (monitor.left + monitor.right) / 2;
    const POINT probes[] = {{monitor.left, monitor.top},
                            {right, monitor.top},
                            {monitor.left, bottom},
                            {right, bottom},
                            Centre(monitor),
                            {middle, bottom - 10}};
    for (const POINT probe : probes) {
      const HWND root = RootWindowAt(probe);
      if (root != window) {
        problem = "at (" + std::to_string(probe.x) + "," + std::to_string(probe.y) + ") lies " +
                  Describe(root);
        return false;
      }
    }
    return true;
  };
  // Polled: another window may come up for a moment until the lock window's
  // next turn to put itself on top.
  EXPECT_TRUE(WaitUntil(locked)) << problem;
}

namespace {

// What keeps a held window of `process` from being whole; empty when nothing.
std::string NotWhole(HWND window) {
  if (!::IsWindow(window)) return "the window does not exist";
  if (!::IsWindowVisible(window)) return "not visible";
  if (HasStyle(window, WS_CHILD) || ::GetAncestor(window, GA_PARENT) != ::GetDesktopWindow()) {
    return "a child of " + Describe(::GetAncestor(window, GA_PARENT));
  }
  RECT box;
  if (::GetWindowRgnBox(window, &box) != ERROR) return "cut down to a region " + Describe(box);
  if (HasExStyle(window, WS_EX_LAYERED)) return "layered";
  if (HasExStyle(window, WS_EX_TRANSPARENT)) return "transparent to clicks";
  if (!::IsWindowEnabled(window)) return "disabled";
  if (!HasExStyle(window, WS_EX_TOPMOST)) return "not topmost";
  DWORD own = 0;
  ::GetWindowThreadProcessId(window, &own);
  const auto ofAnother = [own](HWND other) {
    DWORD process = 0;
    ::GetWindowThreadProcessId(other, &process);
    return process != own && ::IsWindowVisible(other);
  };
  for (HWND above = ::GetWindow(window, GW_HWNDPREV); above;
       above = ::GetWindow(above, GW_HWNDPREV)) {
    if (ofAnother(above)) return "another program's window lies above it: " + Describe(above);
  }
  for (HWND inside : Descendants(window)) {
    if (ofAnother(inside)) return "another program's window lies inside it: " + Describe(inside);
  }
  const RECT monitor = MonitorRectOf(window);
  const RECT rect = WindowRectOf(window);
  if (!::EqualRect(&monitor, &rect)) {
    return "it lies at " + Describe(rect) + ", its monitor at " + Describe(monitor);
  }
  return {};
}

}  // namespace

void LockWindow::ExpectWhole(std::chrono::milliseconds within) const {
  std::string problem;
  EXPECT_TRUE(WaitUntil(
      [&] {
        problem = NotWhole(window_);
        return problem.empty();
      },
      within))
      << "the lock window, " << within.count() << " ms after the attempt: " << problem;
}

void LockWindow::ExpectStaysInFront(std::chrono::milliseconds duration) const {
  const POINT middle = Centre(MonitorRectOf(window_));
  int looks = 0;
  int elsewhere = 0;
  HWND seen = nullptr;
  const auto end = std::chrono::steady_clock::now() + duration;
  while (std::chrono::steady_clock::now() < end) {
    const HWND root = RootWindowAt(middle);
    ++looks;
    if (root != window_) {
      ++elsewhere;
      seen = root;
    }
    Pause(5ms);
  }
  EXPECT_EQ(elsewhere, 0) << "of " << looks << " looks at the middle of the screen, " << elsewhere
                          << " found another window in front, such as " << Describe(seen);
}

// --- The set-password panel ---

std::optional<SetPasswordPanel> SetPasswordPanel::Find(DWORD processId) {
  SetPasswordPanel found;
  found.window_ = LockWindow::VisibleOf(processId);
  if (!found.window_) return std::nullopt;
  found.confirm_ = VisibleButton(found.window_, kConfirmButton);
  found.cancel_ = VisibleButton(found.window_, kCancelButton);
  if (!found.confirm_ || !found.cancel_) return std::nullopt;
  const HWND panel = ::GetParent(found.confirm_);
  found.boxes_ = ChildrenOfClass(panel, L"Edit");
  std::sort(found.boxes_.begin(), found.boxes_.end(),
            [](HWND a, HWND b) { return WindowRectOf(a).top < WindowRectOf(b).top; });
  // The caption is the one static control that is not a box's label.
  for (HWND label : ChildrenOfClass(panel, L"Static")) {
    const std::string text = TextOf(label);
    if (text != Utf8(kNewPasswordLabel) && text != Utf8(kRepeatPasswordLabel)) {
      found.caption_ = label;
    }
  }
  if (!found.caption_ || found.boxes_.size() != 2) return std::nullopt;
  return found;
}

bool SetPasswordPanel::AsksForAPassword() const {
  for (const HWND box : boxes_) {
    if (TextLengthOf(box) != 0) return false;
  }
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (!Click(confirm_)) return false;
    if (WaitUntil([&] { return TextOf(caption_) == Utf8(kPasswordEmpty); }, 2s)) return true;
  }
  return false;
}

bool SetPasswordPanel::CancelUntilGone() const {
  return ClickUntilItTakes(cancel_, [&] { return !::IsWindow(window_); });
}

std::string CountdownText(int seconds) {
  return Utf8(kCountdownBefore) + std::to_string(seconds) + Utf8(kCountdownAfter);
}

bool IsCountdown(std::string_view caption) {
  const std::string before = Utf8(kCountdownBefore);
  const std::string after = Utf8(kCountdownAfter);
  return caption.size() > before.size() + after.size() &&
         caption.substr(0, before.size()) == before &&
         caption.substr(caption.size() - after.size()) == after;
}

}  // namespace tavirel::e2e
