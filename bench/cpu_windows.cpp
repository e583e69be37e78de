/*
 * Measures each benchmark setup's CPU use over windows of options.seconds. MeasureCpuRounds walks
 * the groups of setups round by round. For each setup, MeasureCpu starts it through StartSetup,
 * waits out its start-up, reads the program's clock and each watched Linux process before and
 * after every window, and ends the program. Figures go into CpuRuns under their Setup in the order
 * measured. A locking setup that opens a page at the end of its first minute gets two windows, the
 * first filed under its First setup.
 */
#include "bench/cpu_windows.h"

#include <windows.h>

#include <cstddef>
#include <optional>
#include <string>

#include "bench/cpu_time.h"
#include "bench/output.h"
#include "bench/timing.h"
#include "tests/e2e/attacks.h"
#include "tests/e2e/window_queries.h"

namespace tavirel::bench {

namespace {

// Starts the program of the setup and brings it into the setup's state;
// nothing runs for Setup::Nothing.
Running StartSetup(Setup setup, const Programs& programs, const std::vector<Probe>& probes) {
  Running running;
  // Tavirel counts as up only when its covering window lies under every probe within 30 s; the
  // unlocked setup then enters the password, so the window measures the unlocked state.
  if (setup == Setup::TavirelLocked || setup == Setup::TavirelUnlocked) {
    running = Start(programs.tavirel);
    if (!WaitFor([&] { return CoveringWindow(running.info.dwProcessId, probes) != nullptr; },
                 30000)) {
      Fail("Tavirel did not lock the screen");
    }
    if (setup == Setup::TavirelUnlocked) Unlock(running.info.dwProcessId);
  } else if (setup == Setup::LeastLock) {
    running = Start(programs.leastLock);
    if (!WaitFor([&] { return CoveringWindow(running.info.dwProcessId, probes) != nullptr; },
                 30000)) {
      Fail("baseline (d) did not lock the screen");
    }
  } else if (setup != Setup::Nothing) {
    const bool locked = setup == Setup::TimersLocked || setup == Setup::VisibleTimersLocked;
    const bool visible =
        setup == Setup::VisibleTimersLocked || setup == Setup::VisibleTimersUnlocked;
    // No argument means locked; VisibleTimersUnlocked gives "--unlocked --visible" and
    // VisibleTimersLocked " --visible" with a leading space, which LinuxPidOf's splitting on
    // spaces drops.
    std::wstring arguments = locked ? L"" : L"--unlocked";
    if (visible) arguments += L" --visible";
    running = Start(programs.timerBaseline, arguments);
    // Waits up to 30 s for at least 3 top-level windows when locked or 2 when unlocked.
    const std::size_t expected = locked ? 3 : 2;
    if (!WaitFor(
            [&] {
              return tavirel::e2e::TopLevelWindows(running.info.dwProcessId).size() >= expected;
            },
            30000)) {
      Fail("the timer baseline made no windows");
    }
  }
  return running;
}

// Runs the setup and measures `windows` consecutive CPU windows of it.
std::vector<CpuFigures> MeasureCpu(Setup setup, int windows, const Options& options,
                                   const Programs& programs, const std::vector<Probe>& probes) {
  // Setup::Nothing starts no process, so info.hProcess stays null and the program's figure is 0 in
  // every window.
  Running running = StartSetup(setup, programs, probes);
  ::Sleep(2000);  // start-up and unlocking are not part of the window

  ProcessClock clock{running.info.hProcess, std::nullopt};
  // Under Wine the clock reads the Linux process; not finding it ends the run rather than
  // reporting zeros.
  if (running.info.hProcess && tavirel::e2e::RunningUnderWine()) {
    clock.linuxPid = LinuxPidOf(running.exe, running.arguments);
    if (!clock.linuxPid) Fail("cannot find the program's Linux process");
  }
  std::vector<CpuFigures> measured;
  for (int window = 0; window < windows; ++window) {
    std::vector<double> before;
    // The before figures are taken afresh each window and line up by index with options.watched;
    // an unreadable stat counts as 0.
    for (const auto& [pid, name] : options.watched) before.push_back(LinuxCpuMs(pid).value_or(0));
    const double programBefore = running.info.hProcess ? clock.Read() : 0;
    ::Sleep(static_cast<DWORD>(options.seconds) * 1000);
    CpuFigures figures;
    figures.program = running.info.hProcess ? clock.Read() - programBefore : 0;
    for (std::size_t i = 0; i < options.watched.size(); ++i) {
      figures.watched.push_back(LinuxCpuMs(options.watched[i].first).value_or(0) - before[i]);
    }
    measured.push_back(figures);
  }
  if (running.info.hProcess) {
    // A zero timeout only polls: a program that already ended had no full window, so the run
    // stops.
    if (::WaitForSingleObject(running.info.hProcess, 0) == WAIT_OBJECT_0) {
      Fail("the program ended during its CPU window");
    }
    End(running, probes);
  }
  return measured;
}

// The setup of the first minute of a lock that opens the page at its end;
// nothing for the others.
std::optional<Setup> FirstMinuteOf(Setup setup) {
  if (setup == Setup::TavirelLocked) return Setup::TavirelLockedFirst;
  if (setup == Setup::LeastLock) return Setup::LeastLockFirst;
  return std::nullopt;
}

// A setup with the name its progress lines use.
struct NamedSetup {
  Setup setup;
  const char* name;
};

// The setups of each state, which take turns within a round.
const std::vector<std::vector<NamedSetup>> kGroups = {
    {{Setup::TavirelLocked, "Tavirel locked"},
     {Setup::LeastLock, "baseline (d)"},
     {Setup::TimersLocked, "baseline (b)"},
     {Setup::VisibleTimersLocked, "baseline (c)"}},
    {{Setup::TavirelUnlocked, "Tavirel unlocked"},
     {Setup::TimersUnlocked, "baseline (b) unlocked"},
     {Setup::VisibleTimersUnlocked, "baseline (c) unlocked"}}};

}  // namespace

CpuRuns MeasureCpuRounds(const Options& options, const Programs& programs,
                         const std::vector<Probe>& probes) {
  CpuRuns cpu;
  for (int round = 0; round < options.rounds; ++round) {
    for (const std::vector<NamedSetup>& group : kGroups) {
      for (std::size_t k = 0; k < group.size(); ++k) {
        // The order turns by one each round: in round 1 the locked group starts at index 1, so
        // LeastLock, TimersLocked, VisibleTimersLocked, then TavirelLocked.
        const auto& [setup, name] = group[(k + static_cast<std::size_t>(round)) % group.size()];
        if (const std::optional<Setup> first = FirstMinuteOf(setup)) {
          // Two minutes locked: the first, at whose end the page opens, and the next.
          Progress("bench: round %d/%d, 2 x %d s of %s\n", round + 1, options.rounds,
                   options.seconds, name);
          // Both minutes come from one run of the program, so the second directly follows the
          // first with no restart.
          const std::vector<CpuFigures> minutes = MeasureCpu(setup, 2, options, programs, probes);
          cpu[*first].push_back(minutes[0]);
          cpu[setup].push_back(minutes[1]);
        } else {
          Progress("bench: round %d/%d, %d s of %s\n", round + 1, options.rounds, options.seconds,
                   name);
          cpu[setup].push_back(MeasureCpu(setup, 1, options, programs, probes).front());
        }
      }
    }
    Progress("bench: round %d/%d, %d s of nothing\n", round + 1, options.rounds, options.seconds);
    // The window with no program comes once per round, after both groups.
    cpu[Setup::Nothing].push_back(MeasureCpu(Setup::Nothing, 1, options, programs, probes).front());
  }
  return cpu;
}

}  // namespace tavirel::bench
