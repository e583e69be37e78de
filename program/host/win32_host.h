// The Windows host: the native side of the forms runtime (WindowSystem) and
// the operating-system services the windows use (Host), for one process.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "forms/host.h"
#include "forms/runtime.h"
#include "forms/start_arguments.h"
#include "forms/window_system.h"
#include "program/hold/hold_news.h"
#include "program/hold/keyboard_hook.h"
#include "program/hold/process_guard.h"
#include "program/hold/watchdog.h"
#include "program/hold/window_reports.h"
#include "program/host/notify_icon_calls.h"
#include "program/system/handles.h"
#include "program/system/held_files.h"
#include "program/windows/native_form.h"
#include "program/windows/picture.h"

namespace tavirel::win32 {

class Win32Host : public WindowSystem, public Host {
 public:
  // `nameTaken`: whether the program's instance name was taken when this
  // one started. `pictures` decodes and scales the windows' pictures; it may
  // already be preparing some on `background`, which also makes the calls
  // that wait on other programs. `inheritedFiles`: the handles of held files
  // that a watchdog passed down, and of the locked process this one stands
  // in for (StartArguments).
  Win32Host(HINSTANCE module, bool nameTaken, PictureCodec& pictures, BackgroundThread& background,
            const StartArguments& start);
  ~Win32Host() override;
  Win32Host(const Win32Host&) = delete;
  Win32Host& operator=(const Win32Host&) = delete;

  // Whether the window classes could be registered; nothing works without them.
  bool Ready() const { return ready_; }
  void Attach(Runtime& runtime) { runtime_ = &runtime; }
  // Runs the message loop until Quit (a WM_QUIT posted by another program is
  // dropped); returns the process's exit code.
  int RunMessageLoop();
  // Destroys whatever windows are left, without reporting anything.
  void DestroyAllWindows();
  // Returns once every notice (ShowNotice) is closed: the process ends then.
  void WaitForNotices();

  // --- WindowSystem ---
  bool CreateWindowFor(Form& form) override;
  void DestroyWindowFor(Form& form) override;
  void ShowWindowFor(Form& form, bool activate) override;
  void HideWindowFor(Form& form) override;
  void RestoreWindowFor(Form& form) override;
  std::uint32_t WindowHandle(const Form& form) override;
  std::uint32_t IconHandle(const Form& form) override;
  void ControlChanged(Control& control, ControlProperty property) override;
  void StartTimer(Control& timer) override;
  void StopTimer(Control& timer) override;
  std::vector<ScreenRect> Monitors() override;
  ScreenRect MonitorOf(const Form& form) override;
  void SetCovers(Form& form, const std::vector<ScreenRect>& rects) override;
  std::size_t HeldWindowCount(const Form& form) override;
  SeenWindow LookAt(const Form& form, std::size_t index, bool thorough) override;
  Outcome Fix(Form& form, std::size_t index, const WindowFixes& fixes) override;
  std::optional<std::uint32_t> AskBeats(ForeignWindow lock) override;
  bool IsShown(ForeignWindow window) override;
  void ShowAgain(ForeignWindow window) override;
  void Quit() override;

  // --- Host ---
  Text AppPath() override;
  bool PrevInstance() override;
  void MsgBox(Form& owner, TextView text) override;
  void ShowNotice(TextView text) override;
  Text InputBox(Form& owner, TextView prompt, TextView title, TextView defaultText) override;
  std::optional<std::string> ReadFile(TextView path, std::size_t maxBytes) override;
  Outcome ReplaceFile(TextView path, std::string_view bytes) override;
  Text Dir(TextView path) override;
  Outcome DeleteFile(TextView path) override;
  FileHold HoldFile(TextView path, WhenMissing whenMissing) override;
  bool BeginFileUpdate(TextView path) override;
  void EndFileUpdate(TextView path) override;
  void ReleaseFiles() override;
  bool FilesHeld() override;
  Text FromAnsi(std::string_view bytes) override;
  std::optional<std::string> ToAnsi(TextView text) override;
  Outcome Shell(TextView commandLine) override;
  void ShellInBackground(TextView commandLine) override;
  void GetLastInputInfo(LastInputInfo& info) override;
  std::uint32_t GetTickCount() override;
  std::int64_t SystemClock() override;
  void ShellNotifyIcon(std::uint32_t message, const NotifyIconRecord& record) override;
  std::unique_ptr<ScriptShell> CreateScriptShell() override;
  Outcome GuardProcess() override;
  void UnguardProcess() override;
  Outcome GuardNewThreads() override;
  Outcome InstallKeyHook() override;
  void RemoveKeyHook() override;
  Outcome StartWatchdog() override;
  WatchdogStatus CheckWatchdog() override;
  void EndWatchdog() override;
  void Heartbeat() override;
  std::optional<Text> InputDesktop() override;
  Text OwnDesktop() override;
  Outcome SwitchToOwnDesktop() override;
  Outcome WatchWindowChanges() override;
  void StopWatchingWindowChanges() override;
  void ReportFailure(TextView what, TextView reason) override;

 private:
  // The native window of a loaded form, held for the length of a call into it.
  std::shared_ptr<NativeForm> Find(const Form& form) const;
  // The same, its window made now if it was put off (see startingUp_).
  std::shared_ptr<NativeForm> Made(const Form& form);
  // The windows put off during the start that nothing needed meanwhile.
  void MakePutOffWindows();
  HWND OwnerWindow(const Form& form);
  bool IsFormWindow(HWND window) const;
  // The message loop's next message: the user's input before the messages
  // posted to the thread (see there); `input` says whether it was input.
  BOOL NextMessage(MSG& message, HWND charsOf, bool& input);
  // Gives a keyboard message of a form to the dialog manager; true when it took it.
  bool RouteDialogKeys(MSG& message);
  static LRESULT CALLBACK MessageFilter(int code, WPARAM wParam, LPARAM lParam);
  // Every loop of the window thread (the program's own, a message box's, the
  // input box's, a menu's) gets a WM_QUIT the program did not post itself as
  // WM_NULL: such a loop ends at a WM_QUIT, and the box with it.
  static LRESULT CALLBACK QuitFilter(int code, WPARAM wParam, LPARAM lParam);
  // After each message, whichever loop took it: the system's reports to the
  // hold, then the hold if its timer's tick is late; at the first timer
  // message, the notification-icon calls are let go (NotifyIconCalls).
  void AfterMessage(const MSG& message);
  // A message taken from the queue, told once whichever loop took it: the
  // keyboard hook follows the keys it let through to this thread.
  void Took(const MSG& message);
  // Whether a window is one that holds the screen, and the report that
  // another program changed one (see WindowContext).
  static bool HoldsScreen(HWND window);
  static void HeldWindowChanged(WindowChange change);
  // The hidden owner of the forms without a taskbar button, made again
  // should the system have destroyed it.
  static HWND ButtonlessOwner();
  // Looks for windows the system destroyed behind the program's back, once
  // the message that may have told of it is through, and has them made again.
  static void WindowMayBeLost();
  static void CALLBACK LookForLostWindows(HWND, UINT, UINT_PTR timer, DWORD);
  void RemakeLostWindows();
  // The answer of another lock window to AskBeats' question.
  static void CALLBACK BeatsAnswered(HWND window, UINT, ULONG_PTR, LRESULT beats);
  static std::uint32_t HoldBeats();
  // Whether a key typed now goes to the lock (see LockKeyboardHook).
  static bool KeysGoToTheLock();
  // A stand-in tells the watchdog that started it that it no longer needs
  // it: it is guarded and has a watchdog of its own (running, or on its way
  // through its guarded launcher), or it is unlocked.
  void Settle();

  // The host of this process (there is one) for the thread's message filter
  // and the look for lost windows.
  static inline Win32Host* current_ = nullptr;

  HINSTANCE module_;
  bool nameTaken_;
  BackgroundThread& background_;
  bool ready_ = false;
  Runtime* runtime_ = nullptr;
  LOGFONTW messageFont_{};
  UniqueFont guiFont_;
  UniqueWindow buttonlessOwner_;
  WindowContext context_;
  std::map<const Form*, std::shared_ptr<NativeForm>> windows_;
  UniqueHook messageFilter_;
  UniqueHook quitFilter_;
  HoldNewsPost news_;
  LockKeyboardHook keyboardHook_{&Win32Host::KeysGoToTheLock};
  ProcessGuard processGuard_;
  HeldFiles heldFiles_;
  WatchdogProcess watchdog_{news_, background_, heldFiles_};
  WindowReports windowReports_{news_, &Win32Host::HoldsScreen};
  NotifyIconCalls iconCalls_;
  // The threads that show the notices, until each is closed.
  std::vector<UniqueKernelObject> notices_;
  UniqueDesktop ownDesktop_;        // for switching the input back to it
  UniqueKernelObject standsInFor_;  // the locked process this one stands in for
  // A stand-in's: set, and let go, once it no longer needs the watchdog that
  // started it (see Settle).
  UniqueKernelObject settled_;
  std::uint32_t beats_ = 0;  // the hold's runs (Heartbeat)
  // The lock window last asked how its hold beats, and its latest answer.
  HWND askedBeats_ = nullptr;
  std::optional<std::uint32_t> beatsAnswer_;
  bool routingDialogKeys_ = false;  // inside RouteDialogKeys' own IsDialogMessage
  bool quitAsked_ = false;          // Quit was called: the message loop ends at its WM_QUIT
  // Until the message loop first runs, the window of a form that does not
  // lock the screen is made at its first need (shown, or its handle or an
  // owner asked for), else when the loop starts: the lock window, which the
  // start loads meanwhile, is made and painted before anything else. To
  // the forms runtime the form loads as before.
  bool startingUp_ = true;
};

}  // namespace tavirel::win32
