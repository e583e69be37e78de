#include "program/watchdog.h"

#include <cstdint>
#include <optional>
#include <string>

#include "forms/partner_watch.h"
#include "forms/retry.h"

namespace tavirel::win32 {

namespace {

// How long the watchdog waits for the locked process's windows to answer: a
// thread that takes its messages answers at once; one silence is nothing,
// only one that lasts (kPartnerSilence) counts.
constexpr UINT kAnswerWait = 100;
// How long the watchdog keeps trying to start the program again.
constexpr DWORD kRestartFor = 60000;
// How long the unlocked process waits for a launcher still starting its
// watchdog, to end the watchdog it starts.
constexpr DWORD kLauncherWait = 5000;

std::wstring CommandLineOf(const std::wstring& program, const StartArguments& start) {
  std::wstring commandLine = L"\"" + program + L"\"";
  const Text arguments = FormatStartArguments(start);
  if (!arguments.empty()) commandLine += L" " + Wide(arguments);
  return commandLine;
}

// Starts the program file again with `start`'s arguments, in its own folder.
StartedProcess StartProgramFile(const StartArguments& start, bool inheritHandles) {
  const std::wstring program = ProgramFile();
  if (program.empty()) return {nullptr, 0, ::GetLastError()};
  return StartProcess({program, CommandLineOf(program, start), ProgramFolder(), inheritHandles});
}

// The program started again, as a user starts it. Tried again for a while
// should it fail, after the pauses of a defence that failed.
bool StartProgramAgain() {
  const DWORD since = ::GetTickCount();
  for (unsigned failures = 1;; ++failures) {
    const StartedProcess started = StartProgramFile({}, false);
    if (started.process) {
      ::CloseHandle(started.process);
      return true;
    }
    ReportFailure(u"starting the program again", SystemMessage(started.error));
    if (::GetTickCount() - since >= kRestartFor) return false;
    ::Sleep(RetryPause(failures));
  }
}

BOOL CALLBACK TakeFirstWindow(HWND window, LPARAM found) {
  return AtTheEdge(
      u"the watchdog's look for a window",
      [&] {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
      },
      [] { return FALSE; });
}

// Whether the thread of the locked process's windows answers a message that
// asks nothing; nothing when it has no window to ask.
std::optional<bool> Answers(DWORD thread) {
  HWND window = nullptr;
  ::EnumThreadWindows(thread, &TakeFirstWindow, reinterpret_cast<LPARAM>(&window));
  if (!window) return std::nullopt;
  DWORD_PTR result = 0;
  return ::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG, kAnswerWait,
                               &result) != 0;
}

}  // namespace

int RunLauncher(const StartArguments& start) {
  StartArguments watchdog = start;
  watchdog.role = StartRole::Watchdog;
  // The watchdog inherits the locked process's handle, as this launcher did.
  const StartedProcess started = StartProgramFile(watchdog, true);
  if (!started.process) return static_cast<int>(started.error);
  ::CloseHandle(started.process);
  return 0;
}

int RunWatchdog(const StartArguments& start) {
  const HANDLE locked = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(start.lockProcess));
  // Not the handle of a process that this one was given: somebody else's command line.
  if (::GetProcessId(locked) == 0) return 1;
  PartnerWatch watch(::GetTickCount());
  for (;;) {
    const DWORD asked = ::GetTickCount();
    const std::optional<bool> answered = Answers(start.lockThread);
    const DWORD now = ::GetTickCount();
    if (watch.StandInDue(asked, now, answered)) {
      ReportFailure(u"the locked process", u"it has not answered for two seconds; starting anew");
      StartProgramAgain();
    }
    const DWORD spent = ::GetTickCount() - asked;
    switch (
        ::WaitForSingleObject(locked, spent < kPartnerLookEvery ? kPartnerLookEvery - spent : 0)) {
      case WAIT_OBJECT_0:
        // It ended while locked: an unlocked process ends its watchdog first.
        // A session that ends takes every program with it, this one too;
        // nothing is started then.
        if (::GetSystemMetrics(SM_SHUTTINGDOWN) != 0) return 0;
        return StartProgramAgain() ? 0 : 1;
      case WAIT_TIMEOUT:
        break;
      default:
        return 1;
    }
  }
}

Outcome WatchdogProcess::Start() {
  Forget();
  HANDLE self = nullptr;
  if (!::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentProcess(), ::GetCurrentProcess(), &self,
                         SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, TRUE, 0)) {
    return Outcome::Failure(SystemMessage(::GetLastError()));
  }
  // The launcher, then the watchdog, inherit it; this process's copy goes now.
  const UniqueKernelObject inherited(self);
  const StartArguments start{StartRole::WatchdogLauncher,
                             static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(self)),
                             ::GetCurrentThreadId()};
  const StartedProcess launcher = StartProgramFile(start, true);
  if (!launcher.process) return Outcome::Failure(SystemMessage(launcher.error));
  launcher_.reset(launcher.process);
  launcherId_ = launcher.id;
  return Outcome::Success();
}

WatchdogStatus WatchdogProcess::Check() {
  if (watchdog_) {
    if (::WaitForSingleObject(watchdog_.get(), 0) == WAIT_TIMEOUT) return {WatchdogPhase::Running};
    Forget();
    return {WatchdogPhase::Gone};
  }
  if (!launcher_) return {WatchdogPhase::Gone};
  if (::WaitForSingleObject(launcher_.get(), 0) == WAIT_TIMEOUT) return {WatchdogPhase::Starting};
  DWORD exitCode = 0;
  if (!::GetExitCodeProcess(launcher_.get(), &exitCode)) exitCode = ::GetLastError();
  if (exitCode != 0) {
    Forget();
    return {WatchdogPhase::Gone, SystemMessage(exitCode)};
  }
  if (!FindWatchdog()) {
    Forget();
    return {WatchdogPhase::Gone};  // it has ended already
  }
  return {WatchdogPhase::Running};
}

void WatchdogProcess::End() {
  if (launcher_ && !watchdog_) {
    // Still starting the watchdog, which would watch a process no longer locked.
    ::WaitForSingleObject(launcher_.get(), kLauncherWait);
    FindWatchdog();
  }
  if (watchdog_) ::TerminateProcess(watchdog_.get(), 0);
  Forget();
}

bool WatchdogProcess::FindWatchdog() {
  const UniqueFile snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return false;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more;
       more = ::Process32NextW(snapshot.get(), &entry)) {
    if (entry.th32ParentProcessID != launcherId_) continue;
    watchdog_.reset(::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, entry.th32ProcessID));
    return static_cast<bool>(watchdog_);
  }
  return false;
}

void WatchdogProcess::Forget() {
  watchdog_.reset();
  launcher_.reset();
  launcherId_ = 0;
}

}  // namespace tavirel::win32
