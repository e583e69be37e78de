// The screen after the lock stops holding it: how long it stays open once
// the locked process ended (as an administrator's tool ends it), and once it
// stood still (its threads suspended, as an administrator's tool can), until
// a window of the program that holds covers it again. Measured for Tavirel,
// and for the build that --tavirel-before names when there is one.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "bench/picture.h"
#include "bench/programs.h"

namespace tavirel::bench {

enum class LockStop {
  kEnded,    // TerminateProcess, with the handle the driver has as the program's starter
  kStalled,  // every thread suspended (NtSuspendProcess), then resumed after the look
};
inline constexpr std::array kLockStops{LockStop::kEnded, LockStop::kStalled};
const char* Describe(LockStop stop);

// Each stop made this many times on each program, each on a program started anew.
constexpr int kCoverRounds = 20;
// How long the driver looks for the screen covered again before it gives up.
constexpr double kCoverGiveUpMs = 5000;

// From just before the stop's call until the first look that found, at each
// of 25 points over the lock window's monitor, a window of a process of the
// program other than the stopped one on top; nothing when none did within
// kCoverGiveUpMs.
using CoverTimes = std::array<std::vector<std::optional<double>>, kLockStops.size()>;

struct CoverRuns {
  CoverTimes tavirel;
  std::optional<CoverTimes> before;  // the build of --tavirel-before, if any
};

CoverRuns MeasureCovers(const Programs& programs, const std::vector<Probe>& probes);

}  // namespace tavirel::bench
