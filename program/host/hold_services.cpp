// What holds the locked screen besides its windows: the guard of the
// process, the keyboard hook, the watchdog, the reports of changes to
// windows, the hold's beats and the desktops.
#include "program/host/win32_host.h"

namespace tavirel::win32 {

bool Win32Host::KeysGoToTheLock() {
  // A lock that waits behind another leaves the keys to that one.
  if (!current_ || !current_->runtime_ || current_->runtime_->HoldWaitsBehind()) return true;
  DWORD process = 0;
  const HWND foreground = ::GetForegroundWindow();
  return foreground && ::GetWindowThreadProcessId(foreground, &process) &&
         process == ::GetCurrentProcessId();
}

bool Win32Host::HoldsScreen(HWND window) {
  if (!current_) return false;
  for (const auto& [form, native] : current_->windows_) {
    if (native->Holds(window)) return true;
  }
  return false;
}

void Win32Host::HeldWindowChanged(WindowChange change) {
  if (current_) current_->news_.Add(NewsOf(change, ChangedWindow::Held));
}

Outcome Win32Host::GuardProcess() {
  return processGuard_.Guard();
}

void Win32Host::UnguardProcess() {
  processGuard_.Unguard();
  Settle();
}

Outcome Win32Host::GuardNewThreads() {
  return GuardThreads();
}

Outcome Win32Host::InstallKeyHook() {
  return keyboardHook_.Install();
}

void Win32Host::RemoveKeyHook() {
  keyboardHook_.Remove();
}

Outcome Win32Host::StartWatchdog() {
  const Outcome started = watchdog_.Start();
  if (started.ok && processGuard_.Guarded()) Settle();
  return started;
}

Outcome Win32Host::WatchWindowChanges() {
  return windowReports_.Start();
}

void Win32Host::StopWatchingWindowChanges() {
  windowReports_.Stop();
}

WatchdogStatus Win32Host::CheckWatchdog() {
  const WatchdogStatus status = watchdog_.Check();
  // A watchdog on its way is as good as one that runs: the launcher is
  // guarded, and the watchdog it starts finds this process's end, should it
  // come first, and starts the program again. The watchdog that started this
  // process ends once told: two would each start one.
  if (status.phase != WatchdogPhase::Gone && processGuard_.Guarded()) Settle();
  return status;
}

void Win32Host::EndWatchdog() {
  watchdog_.End();
}

void Win32Host::Settle() {
  if (settled_) ::SetEvent(settled_.get());
  settled_.reset();
}

void Win32Host::Heartbeat() {
  ++beats_;
  watchdog_.Beat();
}

std::uint32_t Win32Host::HoldBeats() {
  return current_ ? current_->beats_ : 0;
}

namespace {

std::optional<Text> DesktopName(HDESK desktop) {
  wchar_t name[256] = {};
  DWORD needed = 0;
  if (!::GetUserObjectInformationW(desktop, UOI_NAME, name, sizeof name, &needed)) {
    return std::nullopt;
  }
  return FromWide(std::wstring(name));
}

}  // namespace

std::optional<Text> Win32Host::InputDesktop() {
  const UniqueDesktop input(::OpenInputDesktop(0, FALSE, DESKTOP_READOBJECTS));
  return input ? DesktopName(input.get()) : std::nullopt;
}

Text Win32Host::OwnDesktop() {
  return DesktopName(::GetThreadDesktop(::GetCurrentThreadId())).value_or(Text());
}

Outcome Win32Host::SwitchToOwnDesktop() {
  if (!ownDesktop_) {
    const std::wstring name = Wide(OwnDesktop());
    ownDesktop_.reset(::OpenDesktopW(name.c_str(), 0, FALSE, DESKTOP_SWITCHDESKTOP));
    if (!ownDesktop_) return Outcome::Failure(SystemMessage(::GetLastError()));
  }
  if (!::SwitchDesktop(ownDesktop_.get())) return Outcome::Failure(SystemMessage(::GetLastError()));
  return Outcome::Success();
}

}  // namespace tavirel::win32
