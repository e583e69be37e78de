// Attacks on the lock window: how long Tavirel takes to make its lock window
// whole again after another program (the driver) moves it off the screen,
// hides it, cuts it down to a one-pixel region, or puts a window of its own
// inside it. Measured for Tavirel, and for the build that --tavirel-before
// names when there is one.
#pragma once

#include <windows.h>

#include <array>
#include <optional>
#include <vector>

#include "bench/picture.h"
#include "bench/programs.h"

namespace tavirel::bench {

enum class Attack {
  kMovedOff,  // SetWindowPos to beyond the right edge of its monitor
  kHidden,    // ShowWindow SW_HIDE
  kCutDown,   // SetWindowRgn to a region of one pixel
  kIntruder,  // a window of the driver made its child, over its middle, shown
};
inline constexpr std::array kAttacks{Attack::kMovedOff, Attack::kHidden, Attack::kCutDown,
                                     Attack::kIntruder};
// What the attack does, as the table calls it.
const char* Describe(Attack attack);

// Each attack made this many times on each program.
constexpr int kAttackRounds = 20;
// How long the driver waits for the window to be whole again before it gives up.
constexpr double kAttackGiveUpMs = 2000;
// How long the lock is left alone between two attacks: kAttackSettleMs, and a
// random part of 0 to kAttackSpreadMs - 1 more. Tavirel's hold ticks every
// 23 ms and looks further every fourth tick, and the look that ends an attack
// comes right after a tick: after a settle of fixed length every attack would
// fall at the same point of that 92 ms cycle. The random part spreads the
// attacks evenly over it.
constexpr DWORD kAttackSettleMs = 300;
constexpr DWORD kAttackSpreadMs = 92;

struct AttackTime {
  // From just before the attack's first call until the driver saw the window
  // whole again; nothing when it was not whole again within kAttackGiveUpMs.
  std::optional<double> ms;
  // How long the attack's calls took: under Wine a call on a window of
  // another thread is sent to that thread and waits for it.
  double callMs = 0;
  // Whether the driver's first look, right after the calls, found the window
  // broken. When it did not, the program undid the attack before that look,
  // or the attack did not take.
  bool seenBroken = false;
};

// The times of each attack on one program, in the order the rounds made them.
using AttackTimes = std::array<std::vector<AttackTime>, kAttacks.size()>;

struct AttackRuns {
  AttackTimes tavirel;
  std::optional<AttackTimes> before;  // the build of --tavirel-before, if any
};

// Starts each program once, locked; makes kAttackRounds rounds of the four
// attacks in turn on its lock window, settled between; then unlocks it
// and ends it. Tavirel first, then the build before, if any.
AttackRuns MeasureAttacks(const Programs& programs, const std::vector<Probe>& probes);

}  // namespace tavirel::bench
