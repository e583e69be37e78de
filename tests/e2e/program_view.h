// The program's windows beyond the unlock panel, as another process reads
// and works them: which of its two panels the lock window shows, the
// hidden control panel with its password display and its buttons, and the
// dialogs the program raises (the password-change input box, message boxes).
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/driver.h"

namespace tavirel::e2e {

// Texts exactly as the program shows them.
inline constexpr std::wstring_view kConfirmButtonText = L"确认";
inline constexpr std::wstring_view kCancelButtonText = L"取消";
inline constexpr std::string_view kPasswordEmptyText = "密码不能为空";
inline constexpr std::wstring_view kLockNowText = L"开启锁屏";
inline constexpr std::wstring_view kChangePasswordText = L"密码↑修改";
inline constexpr std::wstring_view kChangeBoxTitle = L"密码修改提示";
inline constexpr std::string_view kChangedText = "密码修改成功!";
inline constexpr std::string_view kNotChangedText = "密码未修改:";

// The lock window's set-password panel: the two boxes, "确认", "取消" and
// the caption above them (Label4, which also counts down).
struct SetPasswordPanel {
  HWND window = nullptr;  // the lock window
  HWND panel = nullptr;
  HWND confirm = nullptr;
  HWND cancel = nullptr;
  HWND caption = nullptr;
  std::vector<HWND> boxes;  // top first
};

enum class LockPanel { kUnlocking, kSetting };
const char* Describe(LockPanel panel);

// Waits until the process shows its lock window with one of the two panels
// visible for good (past the first countdown tick, when the set-password
// panel gives way to the unlock panel if there is a stored password), and
// says which; nothing when none shows.
std::optional<LockPanel> WaitForLockPanel(DWORD processId,
                                          std::chrono::milliseconds timeout = kPatience);

// The set-password panel of the process's visible lock window, if it shows.
std::optional<SetPasswordPanel> FindSetPasswordPanel(DWORD processId);

// Whether the set-password panel asks for a password: "确认" with both boxes
// empty puts "密码不能为空" in its caption. The caption counts down again at
// the next tick of its timer (every 555 ms), which may come before it is
// read: the click is repeated a few times.
bool AsksForAPassword(const SetPasswordPanel& panel);

// The control panel: its window (hidden behind the notification icon), the
// password display (Text1, an ordinary text box) and its buttons.
struct ControlPanel {
  HWND window = nullptr;
  HWND display = nullptr;
  HWND lockNow = nullptr;
  HWND changePassword = nullptr;
};
std::optional<ControlPanel> FindControlPanel(DWORD processId);

// Shows the panel as a double-click on its notification icon does: the
// shell sends the icon's callback message, WM_MOUSEMOVE carrying
// WM_LBUTTONDBLCLK, to the panel window. True once the panel is visible.
bool OpenControlPanel(const ControlPanel& panel);

// The visible dialog boxes (#32770) of the process.
std::vector<HWND> DialogsOf(DWORD processId);
// Waits for a visible dialog box of the process with this caption.
HWND WaitForDialog(DWORD processId, std::wstring_view caption);
// The message of a message box: the longest text among its static controls.
std::string MessageOf(HWND box);
// Clicks the dialog's button with this text, or its only button when the
// text is empty; true when the dialog then goes away.
bool CloseDialog(HWND dialog, std::wstring_view buttonText = {});

// Changes the password on the panel as a user does: "密码↑修改", `password`
// typed over the suggested one in the input box, "确定". Returns the text of
// the message box that follows, which it closes; empty, with a failure
// added, when a step does not come.
std::string ChangePassword(const Process& app, const ControlPanel& panel,
                           std::string_view password);

}  // namespace tavirel::e2e
