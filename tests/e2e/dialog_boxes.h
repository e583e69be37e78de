// The program's dialog boxes, one page object each: its message boxes
// (captioned "Tavirel", with one OK button) and the input box "密码修改提示"
// that the control panel's "密码↑修改" raises, read and closed as a user
// reads and closes them.
#pragma once

#include <windows.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace tavirel::e2e {

// What the two have in common: a dialog box (class "#32770") by its window.
class ProgramDialog {
 public:
  explicit ProgramDialog(HWND window) : window_(window) {}

  HWND Window() const { return window_; }
  // The button with this text; null when there is none.
  HWND Button(std::wstring_view text) const;

 protected:
  // Clicks the button until the box goes, repeating a click that came to
  // nothing (see ClickUntilItTakes); false when it stays.
  bool ClickUntilGone(HWND button) const;

  HWND window_ = nullptr;
};

// A message box of the program.
class MessageBoxWindow : public ProgramDialog {
 public:
  using ProgramDialog::ProgramDialog;

  // The message boxes that the process shows now.
  static std::vector<HWND> ShownBy(DWORD processId);
  // Waits until the process shows a message box and returns those it shows;
  // empty when none came.
  static std::vector<HWND> WaitFor(DWORD processId);

  // Its message: the static control with the id that MessageBox gives its
  // text (0xFFFF), or else the longest text among its static controls (the
  // icon, where there is one, is a static control too).
  std::string Text() const;
  // Clicks OK once, as a user does, and waits until the box is gone.
  void ClickOk() const;
  // Clicks its one button until the box goes.
  bool ClickOkUntilGone() const;
};

// Waits for the process's one message box, reads its text and closes it with
// a click on OK, as a user does.
void ReadAndCloseMessage(DWORD processId, std::string& text);
// No message box of the process comes up while the test watches for `watch`.
void ExpectNoMessage(DWORD processId, std::chrono::milliseconds watch);

// The input box of the password change: its prompt, a text box holding a
// suggested password, selected, and "确定" and "取消".
class InputBox : public ProgramDialog {
 public:
  using ProgramDialog::ProgramDialog;

  // The input boxes that the process shows now.
  static std::vector<HWND> ShownBy(DWORD processId);

  // The static control that asks for the new password; null when it does not.
  HWND Prompt() const;
  // Its text box; null unless it has exactly one.
  HWND Edit() const;
  // Whether its text box gets the keyboard focus, waiting with the driver's patience.
  bool WaitForFocusInEdit() const;
  // Types over the selected suggestion, as a user does, and waits until the
  // text box holds exactly `text`.
  bool TypeOverSuggestion(std::wstring_view text) const;
  // Clicks "确定" until the box goes.
  bool ClickOkUntilGone() const;
};

}  // namespace tavirel::e2e
