// The table of medians and ratios that docs/performance.md shows, printed on
// standard output.
#pragma once

#include "bench/attack_times.h"
#include "bench/cover_times.h"
#include "bench/cpu_windows.h"
#include "bench/options.h"
#include "bench/start_up.h"
#include "bench/timer_messages.h"

namespace tavirel::bench {

// Start-up, memory and size against baseline (a); then, unless the run
// measured start-up only, CPU against baselines (b) and (c), and the timer
// messages; then the times to undo attacks and to cover the screen again
// after the lock stopped, against the build before when there is one.
void PrintTable(const Options& options, const StartRuns& starts, const AttackRuns& attacks,
                const CpuRuns& cpu, const TimerMessageRates& rates, const CoverRuns& covers);
// The times to cover the screen again alone, for a run of --covers-only.
void PrintCoverTable(const CoverRuns& covers);

}  // namespace tavirel::bench
