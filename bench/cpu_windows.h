// CPU windows: each program left alone in one state for a while, its CPU
// time and that of the watched Linux processes read before and after.
#pragma once

#include <map>
#include <vector>

#include "bench/options.h"
#include "bench/picture.h"
#include "bench/programs.h"

namespace tavirel::bench {

struct CpuFigures {
  double program = 0;  // milliseconds of CPU over the window
  std::vector<double> watched;
};

// What runs during a CPU window. Another baseline is one more setup for each
// state it is measured in, with its place in a group of MeasureCpuRounds and
// how it starts in StartSetup.
enum class Setup {
  TavirelLockedFirst,  // Tavirel's first minute locked: its lock window opens a page at its end
  TavirelLocked,       // the minute after that
  TavirelUnlocked,
  LeastLockFirst,  // baseline (d)'s first minute: it opens the page at its end too
  LeastLock,       // the minute after that
  TimersLocked,    // baseline (b)
  TimersUnlocked,
  VisibleTimersLocked,  // baseline (c)
  VisibleTimersUnlocked,
  Nothing
};

// The figures of each setup, one per window, in the order they were measured.
using CpuRuns = std::map<Setup, std::vector<CpuFigures>>;

// Rounds of one window of each setup, one program at a time: in each state
// Tavirel and its two baselines, in an order that turns by one every round,
// so that none of them always comes first; then a window with no program.
CpuRuns MeasureCpuRounds(const Options& options, const Programs& programs,
                         const std::vector<Probe>& probes);

}  // namespace tavirel::bench
