// The programs of a run and their processes: each program copied into a
// folder of its own under the work folder and started from there, its lock
// window found where the screen shows the picture, Tavirel unlocked, and
// each process ended, with whatever it started, before the next run.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "bench/options.h"
#include "bench/picture.h"

namespace tavirel::bench {

// A program of the run, in the folder it runs from.
struct Program {
  const char* name;  // as the progress lines call it
  std::wstring folder;
  std::wstring exe;
};

// The programs that the run measures. Another baseline is one more member,
// copied in by PrepareWorkFolder, with the option that names its file.
struct Programs {
  Program tavirel;
  Program lockBaseline;   // baseline (a)
  Program leastLock;      // baseline (d), with the same password file as Tavirel
  Program timerBaseline;  // baselines (b) and (c), by its arguments
  // The other build of Tavirel that --tavirel-before names, with the same
  // password file; nothing without that option.
  std::optional<Program> tavirelBefore;
};

// Copies each program into a folder of its own under the work folder, and
// gives Tavirel its password file there; ends the run when it cannot.
Programs PrepareWorkFolder(const Options& options);

// The visible, topmost window of the process that covers the whole screen and
// lies under the probes; null when there is none (yet).
HWND CoveringWindow(DWORD processId, const std::vector<Probe>& probes);

struct Running {
  std::wstring exe;
  std::wstring arguments;
  PROCESS_INFORMATION info{};
  double startedAt = 0;  // NowMs() just before CreateProcess
};

// Starts the program from its folder with these arguments; ends the run when
// it cannot.
Running Start(const Program& program, const std::wstring& arguments = {});
// Ends the program: first asks its windows to close (Tavirel's panel then
// takes its notification icon away; the lock window refuses), then ends the
// process, with the watchdog of a locked Tavirel and whatever that started in
// its place, and waits until the desktop no longer shows the picture.
void End(Running& running, const std::vector<Probe>& probes);

// Unlocks the locked Tavirel of the process with the password of its file,
// through its unlock panel's own controls, with no keyboard or mouse: the
// password into the unlock box, then "确定" pressed. Ends the run, saying
// why, when it cannot.
void Unlock(DWORD processId);

}  // namespace tavirel::bench
