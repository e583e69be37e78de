// The control panel "Tavirel功能管理" and its notification icon, as a user
// and another program reach them: the panel hides behind the icon, comes up
// on a double-click on it (or on the message the shell sends for one), and
// has a password display (Text1, an ordinary text box), buttons and a
// caption with a minimise and a close button.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "tests/e2e/notification_area.h"

namespace tavirel::e2e {

class ControlPanel {
 public:
  // The process's panel with its password display and its buttons "开启锁屏"
  // and "密码↑修改"; nothing when it lacks one of them.
  static std::optional<ControlPanel> Find(DWORD processId);
  // The button with this text; null when the panel has none.
  HWND Button(std::wstring_view text) const;

  HWND Window() const { return window_; }
  // The password display.
  HWND Display() const { return display_; }
  HWND LockNowButton() const { return lockNow_; }

  // --- How it comes up ---

  // Shows the panel as a double-click on its icon does, without the mouse:
  // posts the icon's callback message as the shell sends it, WM_MOUSEMOVE
  // carrying WM_LBUTTONDBLCLK. True once the panel is visible, not
  // minimised, and in front.
  bool ShowByIconMessage() const;
  // Double-clicks the notification icon with the real mouse and waits until
  // the panel is shown in front.
  void DoubleClickIcon() const;

  // --- Its notification icon ---

  // Where the notification area shows the icon now.
  NotificationIconPlaces SearchIcon() const;
  // Waits until the notification area shows the icon exactly once, and says where.
  void FindIcon(RECT& place) const;
  // Waits until the notification area shows the icon no more.
  void ExpectIconGone() const;

  // --- With the real mouse ---

  // Clicks a part of the panel's caption (HTMINBUTTON, HTCLOSE).
  void ClickCaption(LRESULT part) const;
  // Minimises the panel with its caption's button and waits until it hides.
  void Minimise() const;
  // Clicks the button with this text.
  void ClickButton(std::wstring_view text) const;
  // Clicks the button, closes the message box that follows with its OK
  // button, and expects it to have said exactly `expected`.
  void ExpectMessage(std::wstring_view button, std::wstring_view expected) const;

  // --- As another program ---

  // Sends the panel the button's click as the button itself reports one
  // (WM_COMMAND with BN_CLICKED), which takes no mouse and no visible
  // panel; true when the panel answered.
  bool SendClick(HWND button) const;

  // --- What it does ---

  // Changes the password as a user does: brings the panel up, "密码↑修改",
  // `password` typed over the suggested one in the input box, "确定".
  // Returns the text of the message box that follows, which it closes;
  // empty, with a failure added, when a step does not come.
  std::string ChangePassword(std::string_view password) const;

 private:
  DWORD processId_ = 0;
  HWND window_ = nullptr;
  HWND display_ = nullptr;
  HWND lockNow_ = nullptr;
  HWND changePassword_ = nullptr;
};

}  // namespace tavirel::e2e
