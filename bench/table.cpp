/*
 * Prints the benchmark's results as Markdown tables on standard output, reducing the runs of each
 * figure to a median. PrintTable calls the section printers in a fixed order: start-up and memory
 * against each start-up baseline, then CPU and timer messages only when CPU rounds were run, then
 * attack and cover times. Median and MedianOf underlie every cell. A missing result, such as an
 * attack not undone or a screen not covered, enters as infinity. It therefore sorts last, and a
 * median that reaches it is printed as a "not … in N s" text instead of a number.
 */
#include "bench/table.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavirel::bench {

namespace {

// Stands in for an attack not undone in time: it sorts above every time
// measured, and a median that takes it in is not a time either.
constexpr double kNotUndone = std::numeric_limits<double>::infinity();

// An empty list gives 0. An even count gives the mean of the two middle values: {4, 1, 3, 2} sorts
// to {1, 2, 3, 4} and gives (2 + 3) / 2 = 2.5. If either middle value is infinity, the mean is
// infinity too.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The median of one figure over the runs.
template <typename Run, typename Field>
double MedianOf(const std::vector<Run>& runs, Field field) {
  std::vector<double> values;
  for (const Run& run : runs) values.push_back(field(run));
  return Median(values);
}

// Takes a pointer to a member, so one function gives the median of any double field of
// StartFigures over the starts.
double StartMedian(const std::vector<StartFigures>& runs, double StartFigures::*figure) {
  return MedianOf(runs, [figure](const StartFigures& s) { return s.*figure; });
}

std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string Ratio(double a, double b) {
  // Gives "n/a" whenever the denominator is zero or negative, so a figure with no runs, whose
  // median is 0, is never divided by.
  return b > 0 ? Format("%.2f", a / b) : "n/a";
}

std::string Mib(double bytes) {
  return Format("%.1f MiB", bytes / (1024.0 * 1024.0));
}

std::string Count(double value) {
  return Format("%.0f", value);
}

void PrintStartRows(const Options& options, const StartRuns& starts) {
  const std::vector<StartFigures>& tavirel = starts.tavirel;
  // Reads the source of the counts from the first Tavirel start only; this needs at least one
  // start.
  std::printf("Counted: %s.\n\n", tavirel.front().resourceSources.c_str());
  std::printf("| Figure | Tavirel | Baseline | Ratio |\n|---|---:|---:|---:|\n");
  std::vector<std::pair<const std::vector<StartFigures>*, const char*>> baselines = {
      {&starts.lockBaseline, "(a)"}, {&starts.leastLock, "(d)"}};
  if (!starts.tavirelBefore.empty()) baselines.push_back({&starts.tavirelBefore, "(before)"});
  // Each group of rows loops over the baselines, so rows are grouped by figure first and then by
  // baseline.
  for (const auto& [baseline, which] : baselines) {
    const double tStart = StartMedian(tavirel, &StartFigures::ms);
    const double bStart = StartMedian(*baseline, &StartFigures::ms);
    // Each round of starts ran back to back; the median of the ratios within
    // rounds is less moved by the machine getting busier or quieter.
    std::vector<double> pairRatios;
    // Pairs Tavirel's start i with the baseline's start i, which ran in the same round; any starts
    // beyond the shorter list are left out. For example, ratios 0.9, 1.1 and 1.0 give a pairs
    // median of 1.0.
    for (std::size_t i = 0; i < tavirel.size() && i < baseline->size(); ++i) {
      pairRatios.push_back(tavirel[i].ms / (*baseline)[i].ms);
    }
    std::printf(
        "| Start to lock window shown and painted, median of %d (ms) | %.0f | %.0f %s | %s "
        "(pairs: %.2f) |\n",
        options.starts, tStart, bStart, which, Ratio(tStart, bStart).c_str(), Median(pairRatios));
  }
  for (const auto& [baseline, which] : baselines) {
    const double tPeak = StartMedian(tavirel, &StartFigures::peakWorkingSet);
    const double bPeak = StartMedian(*baseline, &StartFigures::peakWorkingSet);
    // The signed difference is printed in MiB, so 52 MiB against 48 MiB shows "+4.0 MiB".
    std::printf("| Peak working set | %s | %s %s | %+.1f MiB |\n", Mib(tPeak).c_str(),
                Mib(bPeak).c_str(), which, (tPeak - bPeak) / (1024.0 * 1024.0));
  }
  for (const auto& [baseline, which] : baselines) {
    const double tPrivate = StartMedian(tavirel, &StartFigures::privateBytes);
    const double bPrivate = StartMedian(*baseline, &StartFigures::privateBytes);
    std::printf("| Private bytes (commit charge) | %s | %s %s | %+.1f MiB |\n",
                Mib(tPrivate).c_str(), Mib(bPrivate).c_str(), which,
                (tPrivate - bPrivate) / (1024.0 * 1024.0));
  }
  for (const auto& [baseline, which] : baselines) {
    std::printf("| GDI objects | %s | %s %s | |\n",
                Count(StartMedian(tavirel, &StartFigures::gdiObjects)).c_str(),
                Count(StartMedian(*baseline, &StartFigures::gdiObjects)).c_str(), which);
    std::printf("| USER objects | %s | %s %s | |\n",
                Count(StartMedian(tavirel, &StartFigures::userObjects)).c_str(),
                Count(StartMedian(*baseline, &StartFigures::userObjects)).c_str(), which);
  }

  WIN32_FILE_ATTRIBUTE_DATA exe{};
  // Prints nFileSizeLow, the low 32 bits of the size. The row is left out when the file's
  // attributes cannot be read.
  if (::GetFileAttributesExW(options.tavirel.c_str(), GetFileExInfoStandard, &exe)) {
    std::printf("| Size of Tavirel.exe (bytes) | %lu | | |\n", exe.nFileSizeLow);
  }
}

void PrintCpuRows(const Options& options, const CpuRuns& cpu) {
  const double secs = options.seconds;
  // The median CPU of one process (-1: the program's) over the windows of the setup.
  const auto cpuMedian = [&](Setup setup, int watchedIndex) {
    // A setup with no recorded runs gives 0, which Ratio then prints as "n/a".
    const auto runs = cpu.find(setup);
    if (runs == cpu.end()) return 0.0;
    return MedianOf(runs->second, [watchedIndex](const CpuFigures& c) {
      return watchedIndex < 0 ? c.program : c.watched[static_cast<std::size_t>(watchedIndex)];
    });
  };
  // A row of Tavirel's CPU against one baseline, (b), (c) or (d).
  const auto cpuRow = [&](const char* what, Setup program, Setup baseline, const char* which,
                          int watchedIndex) {
    const double p = cpuMedian(program, watchedIndex);
    const double b = cpuMedian(baseline, watchedIndex);
    std::printf("| %s, median of %d (ms of CPU in %.0f s) | %.0f | %.0f %s | %s |\n", what,
                options.rounds, secs, p, b, which, Ratio(p, b).c_str());
  };
  // The rows of one process's CPU (-1: the program's) in each state, against
  // the baselines: (d), which locks as Tavirel does and opens the page in its
  // first minute too, then the timers of (b) and (c), whose minutes are alike.
  const auto cpuRows = [&](const std::string& of, int watchedIndex) {
    // For (d), the first minute is compared with LeastLockFirst and the second with LeastLock. For
    // (b) and (c), both minutes use the same setup, so both of their rows show the same baseline
    // figure.
    const struct {
      Setup first, second;
      const char* which;
    } lockedBaselines[] = {{Setup::LeastLockFirst, Setup::LeastLock, "(d)"},
                           {Setup::TimersLocked, Setup::TimersLocked, "(b)"},
                           {Setup::VisibleTimersLocked, Setup::VisibleTimersLocked, "(c)"}};
    for (const auto& baseline : lockedBaselines) {
      cpuRow(("CPU of " + of + ", locked, first minute (page opens)").c_str(),
             Setup::TavirelLockedFirst, baseline.first, baseline.which, watchedIndex);
      cpuRow(("CPU of " + of + ", locked, second minute").c_str(), Setup::TavirelLocked,
             baseline.second, baseline.which, watchedIndex);
    }
    for (const auto& [baseline, which] : {std::pair{Setup::TimersUnlocked, "(b)"},
                                          std::pair{Setup::VisibleTimersUnlocked, "(c)"}}) {
      cpuRow(("CPU of " + of + ", unlocked").c_str(), Setup::TavirelUnlocked, baseline, which,
             watchedIndex);
    }
  };
  cpuRows("the program", -1);
  // Each watched process gets the full set of rows, plus a row measured with no program running,
  // against which its other rows can be read.
  for (std::size_t i = 0; i < options.watched.size(); ++i) {
    const std::string& name = options.watched[i].second;
    const int w = static_cast<int>(i);
    cpuRows(name, w);
    std::printf("| CPU of %s with no program running (ms in %.0f s) | | %.0f | |\n", name.c_str(),
                secs, cpuMedian(Setup::Nothing, w));
  }
}

void PrintTimerMessageRows(const TimerMessageRates& rates) {
  std::printf(
      "\nTimer messages a second taken by Tavirel's thread (counted by a message hook, "
      "%d s each), against baseline (c)'s timers:\n\n",
      kTimerCountSeconds);
  std::printf("| State | Tavirel | Baseline (c) |\n|---|---:|---:|\n");
  // Baseline (c)'s locked rate is not measured but computed: 1000/23 + 10 + 1000/555 + 3 ≈ 43.5 +
  // 10 + 1.8 + 3, printed as 58.3.
  std::printf("| Locked, monitor on | %.1f | %.1f |\n", rates.locked,
              1000.0 / 23 + 10 + 1000.0 / 555 + 3);
  std::printf("| Unlocked, monitor on | %.1f | 2 |\n", rates.unlocked);
  std::printf("| Unlocked, monitor off | %.1f | 1 |\n", rates.monitorOff);
}

// The median of the times; nothing when the attack was not undone in time
// in half of them or more.
std::optional<double> MedianTime(const std::vector<AttackTime>& times) {
  std::vector<double> values;
  // A time that was never reached enters as infinity and sorts above every measured time.
  for (const AttackTime& time : times) values.push_back(time.ms.value_or(kNotUndone));
  const double median = Median(values);
  // An infinite median means half or more were not undone. For example, five times with three
  // missing sort to {a, b, ∞, ∞, ∞}, whose median is ∞. With four times and two missing, the
  // middle pair is {b, ∞}, whose mean is also ∞.
  if (std::isinf(median)) return std::nullopt;
  return median;
}

// "median (min–max)" in ms, and how many were not undone in time.
std::string TimeCell(const std::vector<AttackTime>& times) {
  const std::optional<double> median = MedianTime(times);
  // least starts at infinity and most at 0, so the first measured time sets both; missing times
  // are skipped and never reach them.
  double least = kNotUndone;
  double most = 0;
  int notUndone = 0;
  for (const AttackTime& time : times) {
    if (!time.ms) {
      ++notUndone;
      continue;
    }
    least = std::min(least, *time.ms);
    most = std::max(most, *time.ms);
  }
  const std::string limit = Format("not undone in %.0f s", kAttackGiveUpMs / 1000);
  std::string cell = median ? Format("%.1f", *median) : limit;
  // The range is shown only when at least one attack was undone. Its upper end becomes the limit
  // text when any were not, because the true worst lies beyond the give-up time.
  if (notUndone < static_cast<int>(times.size())) {
    cell += " (" + Format("%.1f", least) + "–" + (notUndone ? limit : Format("%.1f", most)) + ")";
  }
  if (notUndone > 0) cell += "; " + Count(notUndone) + " " + limit;
  return cell;
}

void PrintAttackRows(const AttackRuns& attacks) {
  const bool before = attacks.before.has_value();
  std::printf(
      "\nAnother program's attacks on the lock window: ms from just before the call until the "
      "driver sees the window whole again (visible and not minimized, over its whole monitor, no "
      "window region, the other program's window no longer visible), looking about every "
      "millisecond, given up after %.0f s; median of %d (min–max), %lu to %lu ms apart (at "
      "random), the four attacks in turn in each round%s:\n\n",
      kAttackGiveUpMs / 1000, kAttackRounds, kAttackSettleMs, kAttackSettleMs + kAttackSpreadMs - 1,
      before ? "; Tavirel's rounds first, then those of the build before, each started once" : "");
  // The last column: under Wine a call on another thread's window waits for
  // that thread to carry it out, so part of each time is the call's own.
  std::printf(before ? "| Attack | Tavirel | Before | Ratio | Of which the call, median (Tavirel, "
                       "before) |\n|---|---:|---:|---:|---:|\n"
                     : "| Attack | Tavirel | Of which the call, median |\n|---|---:|---:|\n");
  const auto callMedian = [](const std::vector<AttackTime>& times) {
    // The median of the time the attacking call itself took, separate from the time until the
    // window was seen whole.
    return Format("%.1f", MedianOf(times, [](const AttackTime& time) { return time.callMs; }));
  };
  for (std::size_t k = 0; k < kAttacks.size(); ++k) {
    const std::vector<AttackTime>& now = attacks.tavirel[k];
    std::printf("| %s | %s |", Describe(kAttacks[k]), TimeCell(now).c_str());
    if (before) {
      const std::vector<AttackTime>& then = (*attacks.before)[k];
      const std::optional<double> a = MedianTime(now);
      const std::optional<double> b = MedianTime(then);
      std::printf(" %s | %s | %s, %s |\n", TimeCell(then).c_str(),
                  a && b ? Ratio(*a, *b).c_str() : "n/a", callMedian(now).c_str(),
                  callMedian(then).c_str());
    } else {
      std::printf(" %s |\n", callMedian(now).c_str());
    }
  }
  // An attack that the first look after the calls found undone already, or
  // that did not take: its time says little, so the table says how many.
  const auto unseen = [](const std::vector<AttackTime>& times) {
    return std::count_if(times.begin(), times.end(),
                         [](const AttackTime& time) { return !time.seenBroken; });
  };
  for (std::size_t k = 0; k < kAttacks.size(); ++k) {
    // The entry for the build before holds a null pointer when there is none, and the loop below
    // skips it.
    const struct {
      const AttackTimes* times;
      const char* program;
    } programs[] = {{&attacks.tavirel, "Tavirel"},
                    {before ? &*attacks.before : nullptr, "the build before"}};
    for (const auto& [times, program] : programs) {
      // A note is printed only for a program with at least one unseen attack of this kind.
      if (!times || unseen((*times)[k]) == 0) continue;
      std::printf(
          "\n%s, %s: in %ld of %d the window was whole already at the driver's first look right "
          "after the call (undone by then, or the call did nothing); their times end at that "
          "look.\n",
          Describe(kAttacks[k]), program, static_cast<long>(unseen((*times)[k])), kAttackRounds);
    }
  }
}

// "median, worst (best)" in ms, and how many were not covered in time.
std::string CoverCell(const std::vector<std::optional<double>>& times) {
  // Expects at least one time, since worst and best dereference the results of max_element and
  // min_element. Missing times enter as infinity, so worst is the limit text whenever any screen
  // was not covered, and best is the limit text only when none were.
  std::vector<double> values;
  int open = 0;
  for (const std::optional<double>& time : times) {
    values.push_back(time.value_or(kNotUndone));
    if (!time) ++open;
  }
  const std::string limit = Format("not covered in %.0f s", kCoverGiveUpMs / 1000);
  const double median = Median(values);
  const double worst = *std::max_element(values.begin(), values.end());
  const double best = *std::min_element(values.begin(), values.end());
  std::string cell = std::isinf(median) ? limit : Format("%.1f", median);
  cell += ", " + (std::isinf(worst) ? limit : Format("%.1f", worst));
  cell += " (" + (std::isinf(best) ? limit : Format("%.1f", best)) + ")";
  if (open > 0) cell += "; " + Count(open) + " " + limit;
  return cell;
}

void PrintCoverRows(const CoverRuns& covers) {
  const bool before = covers.before.has_value();
  std::printf(
      "\nThe lock stopped by an administrator's tool: ms from just before the call until every "
      "one of 25 points over the monitor finds a window of a process of the program other than "
      "the stopped one on top (walking the z-order), looking about every millisecond, given up "
      "after %.0f s; median, worst (best) of %d, each on the program started anew%s:\n\n",
      kCoverGiveUpMs / 1000, kCoverRounds,
      before ? "; Tavirel's rounds first, then those of the build before" : "");
  std::printf(before ? "| The lock | Tavirel | Before |\n|---|---:|---:|\n"
                     : "| The lock | Tavirel |\n|---|---:|\n");
  for (std::size_t k = 0; k < kLockStops.size(); ++k) {
    std::printf("| %s | %s |", Describe(kLockStops[k]), CoverCell(covers.tavirel[k]).c_str());
    if (before) std::printf(" %s |", CoverCell((*covers.before)[k]).c_str());
    std::printf("\n");
  }
}

}  // namespace

void PrintTable(const Options& options, const StartRuns& starts, const AttackRuns& attacks,
                const CpuRuns& cpu, const TimerMessageRates& rates, const CoverRuns& covers) {
  PrintStartRows(options, starts);
  // With no CPU rounds, the CPU and timer-message sections are skipped; attack and cover rows are
  // still printed.
  if (options.rounds > 0) {  // not a run of start-up only
    PrintCpuRows(options, cpu);
    PrintTimerMessageRows(rates);
  }
  PrintAttackRows(attacks);
  PrintCoverRows(covers);
}

void PrintCoverTable(const CoverRuns& covers) {
  PrintCoverRows(covers);
}

}  // namespace tavirel::bench
