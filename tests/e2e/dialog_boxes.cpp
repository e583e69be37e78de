/*
 * Page objects for the program's dialog boxes. Each one wraps the handle of a window of class
 * "#32770" that was found by its caption among a process's visible top-level windows. The finders
 * return raw handles, and a test wraps one of them in MessageBoxWindow or InputBox to read or
 * drive it through the driver's helpers. Closing goes through ClickUntilGone, which repeats a
 * click that came to nothing until the box is hidden or destroyed.
 */
#include "tests/e2e/dialog_boxes.h"

#include <gtest/gtest.h>

#include "tests/e2e/driver.h"
#include "tests/e2e/program_texts.h"

namespace tavirel::e2e {

// --- Either ---

HWND ProgramDialog::Button(std::wstring_view text) const {
  return FindChild(window_, L"Button", text);
}

bool ProgramDialog::ClickUntilGone(HWND button) const {
  // A null button gives false at once, without a click. The effect accepts a box that is destroyed
  // and also one that is only hidden.
  return button && ClickUntilItTakes(
                       button, [&] { return !::IsWindow(window_) || !::IsWindowVisible(window_); });
}

// --- Message boxes ---

std::vector<HWND> MessageBoxWindow::ShownBy(DWORD processId) {
  return DialogBoxes(processId, kMessageBoxCaption);
}

std::vector<HWND> MessageBoxWindow::WaitFor(DWORD processId) {
  std::vector<HWND> boxes;
  // The wait uses WaitUntil's default patience. `boxes` keeps the result of the last look, so it
  // is empty when the wait ran out.
  WaitUntil([&] {
    boxes = ShownBy(processId);
    return !boxes.empty();
  });
  return boxes;
}

std::string MessageBoxWindow::Text() const {
  // The class check keeps another control that happens to have this id from being read as the
  // message.
  if (HWND text = ::GetDlgItem(window_, 0xFFFF); text && ClassOf(text) == L"Static") {
    return TextOf(text);
  }
  std::string message;
  for (HWND label : ChildrenOfClass(window_, L"Static")) {
    std::string text = TextOf(label);
    // Only a strictly longer text replaces the kept one, so of two texts of equal length the first
    // found wins.
    if (text.size() > message.size()) message = std::move(text);
  }
  return message;
}

void MessageBoxWindow::ClickOk() const {
  const HWND ok = ::GetDlgItem(window_, IDOK);
  ASSERT_NE(ok, nullptr) << "the message box has no OK button: " << Describe(window_);
  ASSERT_TRUE(ClickUntilItTakes(ok))
      << "cannot click " << Describe(ok) << "; " << WhatLiesUnder(ok);
  // This waits for the window to be destroyed, which is stricter than ClickUntilGone's test of
  // hidden or destroyed.
  ASSERT_TRUE(WaitUntil([&] { return !::IsWindow(window_); })) << "the message box stays";
}

bool MessageBoxWindow::ClickOkUntilGone() const {
  const std::vector<HWND> buttons = ChildrenOfClass(window_, L"Button");
  // A box with no button or with several buttons gives false without any click.
  return buttons.size() == 1 && ClickUntilGone(buttons.front());
}

void ReadAndCloseMessage(DWORD processId, std::string& text) {
  const std::vector<HWND> boxes = MessageBoxWindow::WaitFor(processId);
  ASSERT_FALSE(boxes.empty()) << "no message box";
  ASSERT_EQ(boxes.size(), 1u) << "more than one message box";
  const MessageBoxWindow message(boxes.front());
  text = message.Text();
  ASSERT_NO_FATAL_FAILURE(message.ClickOk());
}

void ExpectNoMessage(DWORD processId, std::chrono::milliseconds watch) {
  const auto end = std::chrono::steady_clock::now() + watch;
  std::vector<HWND> boxes;
  // The loop stops at the first box seen or when `watch` runs out. Each look is followed by a 20
  // ms pause, so a 100 ms watch looks about five times.
  while (std::chrono::steady_clock::now() < end && boxes.empty()) {
    boxes = MessageBoxWindow::ShownBy(processId);
    Pause(20ms);
  }
  EXPECT_TRUE(boxes.empty()) << "a message box came up: \""
                             << MessageBoxWindow(boxes.front()).Text() << "\"";
}

// --- The input box ---

std::vector<HWND> InputBox::ShownBy(DWORD processId) {
  return DialogBoxes(processId, kInputBoxCaption);
}

HWND InputBox::Prompt() const {
  return FindChild(window_, L"Static", kInputBoxPrompt);
}

HWND InputBox::Edit() const {
  const std::vector<HWND> edits = ChildrenOfClass(window_, L"Edit");
  // No text box, or more than one, gives null.
  return edits.size() == 1 ? edits.front() : nullptr;
}

bool InputBox::WaitForFocusInEdit() const {
  const HWND edit = Edit();
  return edit && WaitUntil([&] { return FocusOfThreadOf(window_) == edit; });
}

bool InputBox::TypeOverSuggestion(std::wstring_view text) const {
  const HWND edit = Edit();
  if (!edit) return false;
  Type(text);
  // TextOf returns UTF-8, so `text` is converted before comparing. The typing replaces the
  // suggestion only while the suggestion is selected.
  return WaitUntil([&] { return TextOf(edit) == Utf8(text); });
}

bool InputBox::ClickOkUntilGone() const {
  return ClickUntilGone(Button(kInputBoxOkButton));
}

}  // namespace tavirel::e2e
