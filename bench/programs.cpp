/*
 * Prepares each program's own folder, then starts, finds, unlocks and ends its processes.
 * PrepareWorkFolder copies the executables and writes the password file for the locking programs.
 * Start launches from that folder and records exe and arguments, which LinuxPidOf and End use
 * later. CoveringWindow recognises the lock window and Unlock drives the unlock panel. End closes
 * windows, ends the process and waits until the picture leaves the screen.
 */
#include "bench/programs.h"

#include "bench/output.h"
#include "bench/timing.h"
#include "tests/e2e/files.h"
#include "tests/e2e/lock_panels.h"
#include "tests/e2e/processes.h"
#include "tests/e2e/program_texts.h"
#include "tests/e2e/text.h"
#include "tests/e2e/window_queries.h"

namespace tavirel::bench {

using tavirel::e2e::TopLevelWindows;

namespace {

// The password that PrepareWorkFolder gives Tavirel and Unlock types.
constexpr std::wstring_view kPassword = L"abc";

// The program `file` copied into `folder` (made if need be) as `name`.
Program CopyInto(const char* programName, const std::wstring& file, const std::wstring& folder,
                 const wchar_t* name) {
  ::CreateDirectoryW(folder.c_str(), nullptr);
  Program program{programName, folder, folder + L"\\" + name};
  // A failed copy ends the run; creating the folder is not checked, so an existing folder is
  // reused.
  if (!tavirel::e2e::CopyFileTo(file, program.exe)) Fail("cannot prepare the work folder");
  return program;
}

}  // namespace

Programs PrepareWorkFolder(const Options& options) {
  ::CreateDirectoryW(options.work.c_str(), nullptr);
  Programs programs{
      CopyInto("Tavirel", options.tavirel, options.work + L"\\tavirel", L"Tavirel.exe"),
      CopyInto("baseline (a)", options.lockBaseline, options.work + L"\\lock",
               L"bench_lock_baseline.exe"),
      CopyInto("baseline (d)", options.leastLockBaseline, options.work + L"\\least",
               L"bench_least_lock_baseline.exe"),
      CopyInto("baselines (b) and (c)", options.timerBaseline, options.work + L"\\timers",
               L"bench_timer_baseline.exe"),
  };
  // Only these programs get a password file; the lock baseline and the timer baseline get none.
  std::vector<const Program*> locking{&programs.tavirel, &programs.leastLock};
  if (!options.tavirelBefore.empty()) {
    // Called Tavirel.exe too, in a folder of its own, with the same password.
    programs.tavirelBefore = CopyInto("Tavirel before", options.tavirelBefore,
                                      options.work + L"\\tavirel-before", L"Tavirel.exe");
    locking.push_back(&*programs.tavirelBefore);
  }
  for (const Program* program : locking) {
    const std::wstring passwordFile =
        program->folder + L"\\" + std::wstring(tavirel::e2e::kPasswordFileName);
    // The password is written as UTF-8 followed by CRLF.
    if (!tavirel::e2e::WriteFileBytes(passwordFile, tavirel::e2e::Utf8(kPassword) + "\r\n")) {
      Fail("cannot prepare the work folder");
    }
  }
  return programs;
}

HWND CoveringWindow(DWORD processId, const std::vector<Probe>& probes) {
  // A window counts only if it is visible, topmost, exactly the size of the primary screen, and
  // the root window under every probe; one probe over another window rejects it.
  const RECT screen{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  for (HWND window : TopLevelWindows(processId)) {
    RECT r;
    if (!::IsWindowVisible(window) || !(::GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) ||
        !::GetWindowRect(window, &r) || !::EqualRect(&r, &screen)) {
      continue;
    }
    bool onTop = true;
    for (const Probe& probe : probes) {
      if (::GetAncestor(::WindowFromPoint(probe.at), GA_ROOT) != window) onTop = false;
    }
    if (onTop) return window;
  }
  return nullptr;
}

Running Start(const Program& program, const std::wstring& arguments) {
  const std::wstring& exe = program.exe;
  // The exe is quoted so a path with spaces stays one argument; any arguments follow after one
  // space.
  std::wstring commandLine = L"\"" + exe + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  Running running;
  running.exe = exe;
  running.arguments = arguments;
  running.startedAt = NowMs();
  if (!::CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        program.folder.c_str(), &startup, &running.info)) {
    Fail("cannot start a program");
  }
  return running;
}

void End(Running& running, const std::vector<Probe>& probes) {
  // Each WM_CLOSE waits at most 2 s and gives up on a hung window, so a window that refuses or
  // hangs does not hold up the end.
  for (HWND window : TopLevelWindows(running.info.dwProcessId)) {
    DWORD_PTR ignored = 0;
    ::SendMessageTimeoutW(window, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, 2000, &ignored);
  }
  ::TerminateProcess(running.info.hProcess, 0);
  ::WaitForSingleObject(running.info.hProcess, 30000);
  // Also ends other processes of the same exe path, which TerminateProcess on this handle does not
  // reach.
  tavirel::e2e::EndAllOf(running.exe);
  ::CloseHandle(running.info.hThread);
  ::CloseHandle(running.info.hProcess);
  // The handles are closed, so info is cleared to keep later reads of hProcess at null.
  running.info = {};
  // Polls every 20 ms, for up to 10 s, until no probe shows the picture.
  const double deadline = NowMs() + 10000;
  while (!ScreenShowsNoPicture(probes) && NowMs() < deadline) ::Sleep(20);
  ::Sleep(300);  // let the desktop settle before the next run
}

namespace {

// What the process shows when no unlock panel is to be found, so that the
// failure says whether a person could still have unlocked it: its visible
// windows, and the set-password panel with its caption when that is up.
std::string WhatItShows(DWORD processId) {
  std::string shown;
  for (const HWND window : tavirel::e2e::VisibleTopLevelWindows(processId)) {
    shown += "; visible: " + tavirel::e2e::Describe(window);
  }
  if (const auto set = tavirel::e2e::SetPasswordPanel::Find(processId)) {
    shown += "; the set-password panel is up, its caption \"" +
             tavirel::e2e::TextOf(set->Caption()) + "\"";
  }
  // Each part starts with "; " so it appends straight onto the failure text.
  return shown.empty() ? "; no visible window" : shown;
}

}  // namespace

void Unlock(DWORD processId) {
  using namespace std::chrono_literals;
  // Waits up to 10 s for the unlock panel; on failure the message adds what the process still
  // shows.
  const auto controls = tavirel::e2e::UnlockControls::WaitFor(processId, 10s);
  if (!controls) Fail("cannot unlock Tavirel: " + controls.Why() + WhatItShows(processId));
  const tavirel::e2e::Outcome unlocked = controls->UnlockByMessages(kPassword, 10s);
  if (!unlocked) Fail("the password did not unlock: " + unlocked.Why());
}

}  // namespace tavirel::bench
