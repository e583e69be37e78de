// The benchmark driver: runs Tavirel.exe and the baseline programs one at a
// time on the same desktop, alternating, and prints the table of medians and
// ratios that docs/performance.md shows. tools/bench builds it and runs it
// under Wine; see that script for the options and docs/performance.md for
// what each figure means.
//
//   tavirel_bench.exe --tavirel=EXE --lock-baseline=EXE --least-lock-baseline=EXE
//                     --timer-baseline=EXE
//                     --timer-counter=DLL --picture=JPEG --work=DIR [--starts=N]
//                     [--rounds=N] [--seconds=S] [--watch=PID:NAME ...]
//                     [--tavirel-before=EXE] [--covers-only]
//
// --watch names Linux processes (the wineserver, the desktop's explorer.exe)
// whose CPU time is read from /proc/PID/stat before and after each CPU window.
// --tavirel-before names another build of Tavirel (an earlier revision's):
// the attacks on the lock window are made on it too, after Tavirel's, and the
// table sets the two against each other. The attacks, and the lock stopped
// (ended, stalled) until the screen is covered again, are measured in every
// run, --rounds=0 too; --covers-only measures the latter alone.
//
// Each step of a run has a file of its own: options.h (the command line),
// programs.h (the programs' folders and processes), picture.h (where the
// screen shows the lock windows' picture), start_up.h, attack_times.h,
// cover_times.h, cpu_windows.h with cpu_time.h, timer_messages.h, and table.h.
#include <windows.h>
// After <windows.h>, which it needs.
#include <objbase.h>

#include <vector>

#include "bench/attack_times.h"
#include "bench/cover_times.h"
#include "bench/cpu_windows.h"
#include "bench/options.h"
#include "bench/picture.h"
#include "bench/programs.h"
#include "bench/start_up.h"
#include "bench/table.h"
#include "bench/timer_messages.h"

namespace {

// The driver sees the screen in real pixels, as the programs do, shows no
// error boxes of its own, and uses COM for the picture's decoder.
void PrepareThisProcess() {
  ::SetProcessDPIAware();
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tavirel::bench;
  PrepareThisProcess();
  const Options options = ParseOptions(argc, argv);
  const Programs programs = PrepareWorkFolder(options);
  const std::vector<Probe> probes = PictureProbes(options.picture);
  if (options.coversOnly) {
    PrintCoverTable(MeasureCovers(programs, probes));
    return 0;
  }
  const StartRuns starts = MeasureStarts(programs, options.starts, probes);
  const AttackRuns attacks = MeasureAttacks(programs, probes);
  const CoverRuns covers = MeasureCovers(programs, probes);
  const CpuRuns cpu = MeasureCpuRounds(options, programs, probes);
  // A run of start-up only prints no timer messages: none are counted.
  const TimerMessageRates rates = options.rounds > 0
                                      ? MeasureTimerMessages(options, programs.tavirel, probes)
                                      : TimerMessageRates{};
  PrintTable(options, starts, attacks, cpu, rates, covers);
  return 0;
}
