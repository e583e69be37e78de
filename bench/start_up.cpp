/*
 * Measures how long each program takes from being started until a window of its process covers the
 * probes and the screen shows the picture, and what memory and GDI and USER objects it then holds.
 * MeasureStarts pairs each program with the vector that receives its figures. It runs one
 * unrecorded start of each program, then rounds in a rotating order. Every start goes through
 * MeasureStart, which starts the program, waits for it, samples it and ends it before the next
 * start begins.
 */
#include "bench/start_up.h"

#include <windows.h>
// After <windows.h>, which it needs.
#include <psapi.h>

#include <cstddef>
#include <optional>

#include "bench/output.h"
#include "bench/timing.h"
#include "tests/e2e/resource_use.h"

namespace tavirel::bench {

namespace {

StartFigures MeasureStart(const Program& program, const std::vector<Probe>& probes) {
  // Waits up to 10 s for the screen to show no picture, so that a picture seen later can only come
  // from this start.
  if (!WaitFor([&] { return ScreenShowsNoPicture(probes); }, 10000)) {
    Fail("the screen shows the picture before the program starts");
  }
  Running running = Start(program);
  const DWORD id = running.info.dwProcessId;
  double shownAt = 0;
  const bool shown = WaitFor(
      [&] {
        // shownAt is read inside the condition, at the first poll where both checks hold, so the
        // time is exact to WaitFor's poll of about a millisecond rather than to when WaitFor
        // returns.
        if (!CoveringWindow(id, probes) || !ScreenShowsPicture(probes)) return false;
        shownAt = NowMs();
        return true;
      },
      30000);
  if (!shown) Fail("no lock window showing the picture within 30 s");
  StartFigures figures;
  figures.ms = shownAt - running.startedAt;
  // Start-up is over by now (Tavirel's monitor and icon come after the lock window).
  ::Sleep(1500);
  PROCESS_MEMORY_COUNTERS memory{};
  memory.cb = sizeof memory;
  if (!::GetProcessMemoryInfo(running.info.hProcess, &memory, sizeof memory)) {
    Fail("no memory figures of the program");
  }
  // The peak is the most the process had in its working set at any moment so far, so it includes a
  // start-up peak that is already gone when sampled.
  figures.peakWorkingSet = static_cast<double>(memory.PeakWorkingSetSize);
  // The private bytes and the GDI and USER objects, counted as the soak
  // counts them (GetGuiResources where the system has it).
  const std::optional<tavirel::e2e::ResourceUse> use = tavirel::e2e::MeasureResourceUse(id);
  if (!use) Fail("no resource figures of the program");
  figures.privateBytes = static_cast<double>(use->privateBytes);
  figures.gdiObjects = use->gdiObjects;
  figures.userObjects = use->userObjects;
  figures.resourceSources = tavirel::e2e::Sources(*use);
  End(running, probes);
  return figures;
}

}  // namespace

StartRuns MeasureStarts(const Programs& programs, int starts, const std::vector<Probe>& probes) {
  StartRuns runs;
  struct Contender {
    const Program& program;
    std::vector<StartFigures>& figures;
  };
  std::vector<Contender> contenders = {{programs.tavirel, runs.tavirel},
                                       {programs.lockBaseline, runs.lockBaseline},
                                       {programs.leastLock, runs.leastLock}};
  if (programs.tavirelBefore) contenders.push_back({*programs.tavirelBefore, runs.tavirelBefore});
  const std::size_t count = contenders.size();
  Progress("bench: warming up\n");
  // These warm-up starts run the full measurement, but their figures are thrown away; only the
  // rounds below are recorded.
  for (const auto& contender : contenders) MeasureStart(contender.program, probes);
  for (int i = 0; i < starts; ++i) {
    for (std::size_t j = 0; j < count; ++j) {
      // The order rotates by one each round: with three contenders, round 0 runs 0,1,2, round 1
      // runs 1,2,0 and round 2 runs 2,0,1. Each vector still fills in round order, and table.cpp
      // pairs its entries by index.
      const auto& contender = contenders[(static_cast<std::size_t>(i) + j) % count];
      const StartFigures figures = MeasureStart(contender.program, probes);
      contender.figures.push_back(figures);
      Progress("bench: start %d/%d %s: %.0f ms\n", i + 1, starts, contender.program.name,
               figures.ms);
    }
  }
  return runs;
}

}  // namespace tavirel::bench
