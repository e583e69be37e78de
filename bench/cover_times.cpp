#include "bench/cover_times.h"

#include <algorithm>
#include <string>

#include "bench/output.h"
#include "bench/timing.h"
#include "tests/e2e/attacks.h"
#include "tests/e2e/processes.h"
#include "tests/e2e/window_queries.h"

namespace tavirel::bench {

const char* Describe(LockStop stop) {
  switch (stop) {
    case LockStop::kEnded:
      return "The lock's process ended (TerminateProcess)";
    case LockStop::kStalled:
      return "The lock's threads suspended (NtSuspendProcess)";
  }
  return "";
}

namespace {

// How long a program started anew is left alone before the stop: its
// start-up over, its watchdog running.
constexpr DWORD kCoverSettleMs = 2000;

// The processes of the program file, asked again when a process not among
// them shows up (a stand-in the watchdog started).
class ProgramProcesses {
 public:
  explicit ProgramProcesses(std::wstring exe) : exe_(std::move(exe)) {
    known_ = tavirel::e2e::ProcessesOf(exe_);
  }
  bool Has(DWORD id) {
    if (std::find(known_.begin(), known_.end(), id) != known_.end()) return true;
    known_ = tavirel::e2e::ProcessesOf(exe_);
    return std::find(known_.begin(), known_.end(), id) != known_.end();
  }

 private:
  std::wstring exe_;
  std::vector<DWORD> known_;
};

// Whether every one of the 25 points over `monitor` finds a window of a
// process of the program other than `stopped` on top.
bool Covered(const RECT& monitor, DWORD stopped, ProgramProcesses& program) {
  const std::array<DWORD, 25> onTop = tavirel::e2e::ProcessesOnTop(monitor);
  return std::all_of(onTop.begin(), onTop.end(),
                     [&](DWORD id) { return id != 0 && id != stopped && program.Has(id); });
}

// Starts the program, lets it settle, stops its lock and times until the
// screen is covered again, looking about every millisecond; then ends it
// with whatever its watchdog started.
std::optional<double> StopAndTime(const Program& program, LockStop stop,
                                  const std::vector<Probe>& probes) {
  Running running = Start(program);
  const DWORD id = running.info.dwProcessId;
  HWND lock = nullptr;
  if (!WaitFor([&] { return (lock = CoveringWindow(id, probes)) != nullptr; }, 30000)) {
    Fail(std::string(program.name) + " did not lock the screen");
  }
  ::Sleep(kCoverSettleMs);
  const RECT monitor = tavirel::e2e::MonitorRectOf(lock);
  ProgramProcesses processes(running.exe);
  if (!Covered(monitor, 0, processes)) Fail("before the stop: the lock does not cover the screen");
  std::optional<tavirel::e2e::SuspendedProcess> suspended;
  std::optional<double> ms;
  const double start = NowMs();
  if (stop == LockStop::kEnded) {
    if (!::TerminateProcess(running.info.hProcess, 0)) Fail("cannot end the lock's process");
  } else {
    suspended.emplace(id);
    if (!suspended->Suspended()) Fail("cannot suspend the lock's process");
  }
  for (;;) {
    const bool covered = Covered(monitor, id, processes);
    const double elapsed = NowMs() - start;
    if (covered) {
      ms = elapsed;
      break;
    }
    if (elapsed > kCoverGiveUpMs) break;
    ::Sleep(1);
  }
  suspended.reset();
  End(running, probes);
  return ms;
}

std::string Shown(const std::optional<double>& ms) {
  return ms ? std::to_string(static_cast<int>(*ms + 0.5)) : "-";
}

CoverTimes StopProgram(const Program& program, const std::vector<Probe>& probes) {
  CoverTimes times;
  for (int round = 0; round < kCoverRounds; ++round) {
    std::string line;
    for (std::size_t k = 0; k < kLockStops.size(); ++k) {
      const std::optional<double> ms = StopAndTime(program, kLockStops[k], probes);
      times[k].push_back(ms);
      line += ' ' + Shown(ms);
    }
    Progress("bench: the lock stopped on %s, round %d/%d, ms to covered (ended, stalled):%s\n",
             program.name, round + 1, kCoverRounds, line.c_str());
  }
  return times;
}

}  // namespace

CoverRuns MeasureCovers(const Programs& programs, const std::vector<Probe>& probes) {
  CoverRuns runs;
  runs.tavirel = StopProgram(programs.tavirel, probes);
  if (programs.tavirelBefore) runs.before = StopProgram(*programs.tavirelBefore, probes);
  return runs;
}

}  // namespace tavirel::bench
