// Start-up and memory: how long each program takes from its start to its
// lock window shown and painted, and what it holds then.
#pragma once

#include <string>
#include <vector>

#include "bench/picture.h"
#include "bench/programs.h"

namespace tavirel::bench {

struct StartFigures {
  double ms = 0;  // from CreateProcess to visible, topmost and painted
  double peakWorkingSet = 0;
  double privateBytes = 0;
  double gdiObjects = 0;
  double userObjects = 0;
  std::string resourceSources;  // where the GDI and USER counts come from
};

// The figures of each start, in the order of the starts. Another baseline
// measured against Tavirel at start-up is one more member, and one more entry
// in MeasureStarts' list of contenders.
struct StartRuns {
  std::vector<StartFigures> tavirel;
  std::vector<StartFigures> lockBaseline;   // baseline (a)
  std::vector<StartFigures> leastLock;      // baseline (d)
  std::vector<StartFigures> tavirelBefore;  // the build before, when there is one
};

// One unmeasured start of each program (and of the build before, when
// there is one), then `starts` measured starts of each, taking turns in an
// order that turns by one every round, so that none of them always comes
// first.
StartRuns MeasureStarts(const Programs& programs, int starts, const std::vector<Probe>& probes);

}  // namespace tavirel::bench
