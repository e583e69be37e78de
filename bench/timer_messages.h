// Timer messages: how many a second Tavirel's thread takes from its queue,
// locked, unlocked, and unlocked with its idle monitor off, counted by a
// message hook in a library that the system loads into Tavirel.
#pragma once

#include <vector>

#include "bench/options.h"
#include "bench/picture.h"
#include "bench/programs.h"

namespace tavirel::bench {

// How long each rate is counted, in seconds.
constexpr int kTimerCountSeconds = 20;

struct TimerMessageRates {
  double locked = 0;  // a second
  double unlocked = 0;
  double monitorOff = 0;
};

// Tavirel locked, then unlocked with its idle monitor on, then with it off
// ("取消监控" on its control panel, brought up as from its icon).
TimerMessageRates MeasureTimerMessages(const Options& options, const Program& tavirel,
                                       const std::vector<Probe>& probes);

}  // namespace tavirel::bench
