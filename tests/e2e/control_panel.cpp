/*
 * Drives the Tavirel control panel of one process from an end-to-end test. Find looks up the
 * panel's top-level window, requires exactly one Edit display and both named buttons, and stores
 * their handles, which all other methods act on. The panel can be raised by posting the icon's
 * callback message or by a real double-click on the icon, located through the notification area.
 * Buttons are clicked with the real mouse or by a sent WM_COMMAND. ChangePassword chains these
 * steps through the input box and the closing message box.
 */
#include "tests/e2e/control_panel.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/e2e/dialog_boxes.h"
#include "tests/e2e/driver.h"
#include "tests/e2e/program_texts.h"

namespace tavirel::e2e {

std::optional<ControlPanel> ControlPanel::Find(DWORD processId) {
  ControlPanel found;
  found.processId_ = processId;
  found.window_ = FindTopLevelWindow(processId, kPanelCaption);
  if (!found.window_) return std::nullopt;
  const std::vector<HWND> boxes = ChildrenOfClass(found.window_, L"Edit");
  // Zero or several Edit children leave the display ambiguous, so no panel is returned.
  if (boxes.size() != 1) return std::nullopt;
  found.display_ = boxes.front();
  found.lockNow_ = found.Button(kLockNowButton);
  found.changePassword_ = found.Button(kChangePasswordButton);
  // Since Find returns nothing here, every returned panel holds non-null handles for both buttons.
  if (!found.lockNow_ || !found.changePassword_) return std::nullopt;
  return found;
}

HWND ControlPanel::Button(std::wstring_view text) const {
  return FindChild(window_, L"Button", text);
}

// --- How it comes up ---

bool ControlPanel::ShowByIconMessage() const {
  // An already visible panel gets no message, so a visible but minimised panel stays minimised and
  // the wait below ends false.
  if (!::IsWindowVisible(window_)) {
    ::PostMessageW(window_, WM_MOUSEMOVE, 0, WM_LBUTTONDBLCLK);
  }
  return WaitUntil([&] {
    return ::IsWindowVisible(window_) && !::IsIconic(window_) && ::GetForegroundWindow() == window_;
  });
}

void ControlPanel::DoubleClickIcon() const {
  RECT icon;
  // FindIcon reports failures with ASSERT, so this wrapper stops DoubleClickIcon when the icon is
  // not shown exactly once.
  ASSERT_NO_FATAL_FAILURE(FindIcon(icon));
  ASSERT_TRUE(DoubleClickAt(Centre(icon)));
  // Visibility and foreground are awaited separately, so a failure tells which of the two never
  // came.
  ASSERT_TRUE(WaitUntil([&] { return ::IsWindowVisible(window_); }))
      << "a double-click on the icon does not show the panel";
  ASSERT_TRUE(WaitUntil([&] { return ::GetForegroundWindow() == window_; }))
      << "the panel is not in front; " << Describe(::GetForegroundWindow()) << " is";
}

// --- Its notification icon ---

NotificationIconPlaces ControlPanel::SearchIcon() const {
  // The panel adds its icon with its small window icon's handle as the id.
  DWORD_PTR icon = 0;
  // If the send fails or times out, icon stays 0 and the search runs with id 0.
  SendWithin(window_, WM_GETICON, ICON_SMALL, 0, &icon);
  return FindNotificationIcon(window_, static_cast<UINT>(icon), kIconTip);
}

void ControlPanel::FindIcon(RECT& place) const {
  NotificationIconPlaces found;
  const bool once = WaitUntil([&] {
    found = SearchIcon();
    // An unreadable area ends the wait at once because polling cannot help. Otherwise 0 or 2
    // places keep it polling until timeout.
    return !found.readable || found.places.size() == 1;
  });
  ASSERT_TRUE(found.readable) << "this shell does not let the notification icons be read";
  ASSERT_TRUE(once) << "the notification area shows the icon " << found.places.size() << " times";
  // Reached only when the asserts passed, that is with exactly one place.
  place = found.places.front();
}

void ControlPanel::ExpectIconGone() const {
  NotificationIconPlaces found;
  EXPECT_TRUE(WaitUntil([&] {
    found = SearchIcon();
    // An unreadable area counts as not gone, so the expectation fails rather than passing
    // vacuously.
    return found.readable && found.places.empty();
  })) << "the notification area still shows the icon "
      << found.places.size() << " times";
}

// --- With the real mouse ---

void ControlPanel::ClickCaption(LRESULT part) const {
  const std::optional<POINT> at = CaptionPartCentre(window_, part);
  ASSERT_TRUE(at.has_value()) << "the panel's caption has no part " << part;
  // A covering window would take the real click, so its description is reported instead.
  ASSERT_EQ(RootWindowAt(*at), window_) << "over the caption lies " << Describe(RootWindowAt(*at));
  ASSERT_TRUE(ClickAt(*at));
}

void ControlPanel::Minimise() const {
  ASSERT_NO_FATAL_FAILURE(ClickCaption(HTMINBUTTON));
  // The panel is expected to hide on minimising, not just become iconic, so the wait checks
  // visibility.
  ASSERT_TRUE(WaitUntil([&] { return !::IsWindowVisible(window_); }))
      << "minimising leaves the panel shown: " << Describe(window_);
}

void ControlPanel::ClickButton(std::wstring_view text) const {
  const HWND button = Button(text);
  ASSERT_NE(button, nullptr) << "the panel has no button \"" << Utf8(text) << "\"";
  ASSERT_TRUE(ClickUntilItTakes(button))
      << "cannot click " << Describe(button) << "; " << WhatLiesUnder(button);
}

void ControlPanel::ExpectMessage(std::wstring_view button, std::wstring_view expected) const {
  ASSERT_NO_FATAL_FAILURE(ClickButton(button));
  std::string text;
  ASSERT_NO_FATAL_FAILURE(ReadAndCloseMessage(processId_, text));
  EXPECT_EQ(text, Utf8(expected)) << "from \"" << Utf8(button) << "\"";
}

// --- As another program ---

bool ControlPanel::SendClick(HWND button) const {
  // Mirrors the button's own notification: control id and BN_CLICKED in wParam, the button's
  // handle in lParam.
  return SendWithin(window_, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(button), BN_CLICKED),
                    reinterpret_cast<LPARAM>(button));
}

// --- What it does ---

std::string ControlPanel::ChangePassword(std::string_view password) const {
  if (!ShowByIconMessage()) {
    ADD_FAILURE() << "the panel did not come up: " << Describe(window_);
    return {};
  }
  HWND box = nullptr;
  // Clicks repeat until the predicate sees an input box of this process.
  ClickUntilItTakes(changePassword_, [&] {
    // When several boxes are listed, the last one is kept.
    for (HWND shown : InputBox::ShownBy(processId_)) box = shown;
    return box != nullptr;
  });
  if (!box) {
    ADD_FAILURE() << "no input box \"密码修改提示\"";
    return {};
  }
  const InputBox input(box);
  if (!input.WaitForFocusInEdit()) {
    ADD_FAILURE() << "the input box has no focused text box";
    return {};
  }
  if (!input.TypeOverSuggestion(Widen(password))) {
    ADD_FAILURE() << "the input box holds \"" << TextOf(input.Edit()) << "\"";
    return {};
  }
  if (!input.ClickOkUntilGone()) {
    ADD_FAILURE() << "the input box did not take \"确定\"";
    return {};
  }
  const std::vector<HWND> messages = MessageBoxWindow::WaitFor(processId_);
  if (messages.empty()) {
    ADD_FAILURE() << "no message box after the change";
    return {};
  }
  // Only the last box returned by WaitFor is read and closed.
  const MessageBoxWindow message(messages.back());
  std::string said = message.Text();
  // The text is returned even when the box fails to close, with only an expectation failure added.
  EXPECT_TRUE(message.ClickOkUntilGone()) << "the message box stays";
  return said;
}

}  // namespace tavirel::e2e
