// The texts of the program under test, each exactly as the program shows it,
// and the names it uses that the tests look for: the one place the
// end-to-end tests take them from. Window texts are UTF-16, as the program
// sets them; TextOf reads them back in UTF-8, so a comparison with TextOf
// goes through Utf8().
#pragma once

#include <string_view>

namespace tavirel::e2e {

// --- Captions ---

inline constexpr std::wstring_view kLockCaption = L"Tavirel";
inline constexpr std::wstring_view kPanelCaption = L"Tavirel功能管理";
inline constexpr std::wstring_view kMonitorCaption = L"Tavirel监控模式";
// The program's message boxes carry its title, the lock window's caption.
inline constexpr std::wstring_view kMessageBoxCaption = L"Tavirel";
inline constexpr std::wstring_view kInputBoxCaption = L"密码修改提示";

// --- The lock window's unlock panel ---

inline constexpr std::wstring_view kUnlockLabel = L"解锁密码:";
inline constexpr std::wstring_view kUnlockPrompt = L"请输入密码解锁";
inline constexpr std::wstring_view kUnlockButton = L"确定";
// The prompt after a wrong password.
inline constexpr std::wstring_view kWrongPassword = L"错误!请重新输入";
// The prompt during a pause after wrong passwords: "请 <seconds> 秒后再试".
inline constexpr std::wstring_view kPauseBefore = L"请 ";
inline constexpr std::wstring_view kPauseAfter = L" 秒后再试";

// --- The lock window's set-password panel ---

inline constexpr std::wstring_view kNewPasswordLabel = L"请输入密码:";
inline constexpr std::wstring_view kRepeatPasswordLabel = L"请确认密码:";
inline constexpr std::wstring_view kConfirmButton = L"确认";
inline constexpr std::wstring_view kCancelButton = L"取消";
// The caption above the boxes: its design text, then a countdown
// "还有 <seconds> 秒执行锁屏！", and after "确认" with empty boxes the refusal.
inline constexpr std::wstring_view kSetPasswordCaption = L"请输入密码";
inline constexpr std::wstring_view kCountdownBefore = L"还有 ";
inline constexpr std::wstring_view kCountdownAfter = L" 秒执行锁屏！";
inline constexpr std::wstring_view kPasswordEmpty = L"密码不能为空";

// --- The control panel's buttons ---

inline constexpr std::wstring_view kLockNowButton = L"开启锁屏";
inline constexpr std::wstring_view kChangePasswordButton = L"密码↑修改";
inline constexpr std::wstring_view kStartWithWindowsButton = L"开机启动";
inline constexpr std::wstring_view kDontStartWithWindowsButton = L"取消开机启动";
inline constexpr std::wstring_view kStartMonitorButton = L"开启监控模式";
inline constexpr std::wstring_view kStopMonitorButton = L"取消监控";
inline constexpr std::wstring_view kHomePageButton = L"官方主页";

// --- The notification icon ---

inline constexpr std::wstring_view kIconTip = L"Tavirel(版本 1.26.0)";

// --- The input box of "密码↑修改" ---

inline constexpr std::wstring_view kInputBoxPrompt = L"请在下面↓输入新的密码!(字母或数字10个以内)";
// The password it suggests, selected, so that typing replaces it.
inline constexpr std::wstring_view kInputBoxSuggestion = L"790582";
inline constexpr std::wstring_view kInputBoxOkButton = L"确定";
inline constexpr std::wstring_view kInputBoxCancelButton = L"取消";

// --- Messages ---

// "开机启动" and "取消开机启动".
inline constexpr std::wstring_view kShortcutCreated = L"OK!创建成功!Y";
inline constexpr std::wstring_view kShortcutExists = L"文件已存在!N";
inline constexpr std::wstring_view kShortcutDeleted = L"删除成功!";
inline constexpr std::wstring_view kShortcutNotFound = L"文件未找到无需删除!";
// Followed by the system's reason.
inline constexpr std::wstring_view kShortcutNotSet = L"开机启动未设置:";
// "开启监控模式" while the monitor runs, and "取消监控".
inline constexpr std::wstring_view kMonitorAlreadyOn = L"监控已经打开";
inline constexpr std::wstring_view kMonitorStopped = L"已关闭监控模式";
// The password change.
inline constexpr std::wstring_view kPasswordChanged = L"密码修改成功!";
// Followed by the system's reason.
inline constexpr std::wstring_view kPasswordNotChanged = L"密码未修改:";

// After an unlock, when wrong passwords were judged since the last one:
// "上次解锁后，密码输错了 <N> 次，最早一次距今 <age>。", the age "不到 1 分钟",
// "<M> 分钟", "<H> 小时" or "<D> 天"; without the moment of the first,
// "上次解锁后，密码输错了 <N> 次。".
inline constexpr std::wstring_view kNoticeBefore = L"上次解锁后，密码输错了 ";
inline constexpr std::wstring_view kNoticeCount = L" 次";
inline constexpr std::wstring_view kNoticeAge = L"，最早一次距今 ";
inline constexpr std::wstring_view kNoticeEnd = L"。";
inline constexpr std::wstring_view kUnderAMinute = L"不到 1 分钟";
inline constexpr std::wstring_view kHours = L" 小时";

// --- Window classes ---

// The class of the watchdog's windows: the covers it shows over the screen
// when the lock ends or stands still, and their hidden owner.
inline constexpr std::wstring_view kWatchdogCoverClass = L"TavirelWatchdogCover";

// --- Files and pages ---

// Beside the program: the password, then CR LF.
inline constexpr std::wstring_view kPasswordFileName = L"Zazived.ini";
// Beside the program while wrong passwords are counted (and while locked):
// the count, the moment of the last, the moment of the first, each CR LF.
inline constexpr std::wstring_view kCountFileName = L"Tavirel.guesses";
// Opened by a lock window left alone for a minute, and by "官方主页".
inline constexpr std::string_view kLockPageAddress = "http://www.tavirel.example/Soft/Ruwe520.htm";
inline constexpr std::string_view kHomePageAddress = "http://www.tavirel.example/Soft/Qobn520.htm";

}  // namespace tavirel::e2e
