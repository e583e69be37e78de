// The operating-system services the windows use: another instance, the
// program's folder and files, code pages, processes, the clocks, the
// notification icon and the scripting shell.
#include "program/host/win32_host.h"

#include <cwchar>
#include <string>

#include "program/system/file_system.h"
#include "program/system/script_shell.h"

namespace tavirel::win32 {

namespace {

BOOL CALLBACK FindFormOfAnotherProcess(HWND window, LPARAM found) {
  return AtTheEdge(
      u"the look for another instance",
      [&] {
        wchar_t windowClass[32] = {};
        DWORD process = 0;
        ::GetWindowThreadProcessId(window, &process);
        if (process == ::GetCurrentProcessId() || ::GetClassNameW(window, windowClass, 32) == 0 ||
            std::wcscmp(windowClass, kFormClass) != 0) {
          return TRUE;
        }
        *reinterpret_cast<bool*>(found) = true;
        return FALSE;
      },
      [] { return FALSE; });
}

}  // namespace

// The instance name is only a name: any program of the session can take it
// first, and every start would then give up its control panel and idle
// monitor after its lock. Another instance is there when a window of the
// program's own kind is, in another process; asked when the control panel
// asks, by which time one started at the same moment has made its windows.
bool Win32Host::PrevInstance() {
  if (!nameTaken_) return false;
  bool found = false;
  ::EnumWindows(&FindFormOfAnotherProcess, reinterpret_cast<LPARAM>(&found));
  return found;
}

Text Win32Host::AppPath() {
  return FromWide(ProgramFolder());
}

std::optional<std::string> Win32Host::ReadFile(TextView path, std::size_t maxBytes) {
  if (const HANDLE held = heldFiles_.Of(path)) return ReadWholeFile(held, maxBytes);
  return ReadWholeFile(path, maxBytes);
}

Outcome Win32Host::ReplaceFile(TextView path, std::string_view bytes) {
  if (const HANDLE held = heldFiles_.Of(path)) return RewriteWholeFile(held, bytes);
  return ReplaceWholeFile(path, bytes);
}

Text Win32Host::Dir(TextView path) {
  return StoredFileName(path);
}

Outcome Win32Host::DeleteFile(TextView path) {
  if (const HANDLE held = heldFiles_.Of(path)) return DeleteOnceClosed(held);
  return RemoveFile(path);
}

FileHold Win32Host::HoldFile(TextView path, WhenMissing whenMissing) {
  return heldFiles_.Hold(path, whenMissing);
}

bool Win32Host::BeginFileUpdate(TextView path) {
  return heldFiles_.BeginUpdate(path);
}

void Win32Host::EndFileUpdate(TextView path) {
  heldFiles_.EndUpdate(path);
}

void Win32Host::ReleaseFiles() {
  heldFiles_.Release();
}

bool Win32Host::FilesHeld() {
  return heldFiles_.AllHeld();
}

Text Win32Host::FromAnsi(std::string_view bytes) {
  return AnsiToText(bytes);
}

std::optional<std::string> Win32Host::ToAnsi(TextView text) {
  return TextToAnsi(text);
}

namespace {

Outcome StartMinimized(const std::wstring& commandLine, ProcessStart::Window window) {
  ProcessStart start;
  start.commandLine = commandLine;
  start.window = window;
  const StartedProcess started = StartProcess(start);
  if (!started.process) return Outcome::Failure(SystemMessage(started.error));
  ::CloseHandle(started.process);
  return Outcome::Success();
}

}  // namespace

Outcome Win32Host::Shell(TextView commandLine) {
  return StartMinimized(Wide(commandLine), ProcessStart::Window::Minimized);
}

void Win32Host::ShellInBackground(TextView commandLine) {
  const std::wstring command = Wide(commandLine);
  const auto start = [command] {
    // The keyboard stays with the window that has it (a locked screen's
    // unlock box): the page opens in the background.
    const Outcome started = StartMinimized(command, ProcessStart::Window::MinimizedWithoutFocus);
    if (!started.ok)
      win32::ReportFailure(u"starting \"" + FromWide(command) + u"\"", started.reason);
  };
  if (!background_.Run(start)) start();  // no thread to spare: here, rather than not at all
}

void Win32Host::GetLastInputInfo(LastInputInfo& info) {
  LASTINPUTINFO native{};
  native.cbSize = info.cbSize;  // the caller's size: a wrong one fails as it would for them
  if (::GetLastInputInfo(&native)) info.dwTime = native.dwTime;
}

std::uint32_t Win32Host::GetTickCount() {
  return ::GetTickCount();
}

std::int64_t Win32Host::SystemClock() {
  // 100 ns intervals since 1601-01-01 UTC; 1970 came 11 644 473 600 s later.
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  const std::int64_t intervals = static_cast<std::int64_t>(
      static_cast<std::uint64_t>(now.dwHighDateTime) << 32 | now.dwLowDateTime);
  return intervals / 10000 - 11644473600000;
}

void Win32Host::ShellNotifyIcon(std::uint32_t message, const NotifyIconRecord& record) {
  iconCalls_.Call(message, record);
}

std::unique_ptr<Host::ScriptShell> Win32Host::CreateScriptShell() {
  return WScriptShell::Create();
}

void Win32Host::ReportFailure(TextView what, TextView reason) {
  win32::ReportFailure(what, reason);
}

}  // namespace tavirel::win32
