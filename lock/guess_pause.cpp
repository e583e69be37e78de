#include "lock/guess_pause.h"

#include <algorithm>

namespace tavirel {

std::int64_t GuessPauseAfter(std::uint32_t count) {
  if (count <= kWrongGuessesWithoutPause) return 0;
  const std::uint32_t doublings = count - kWrongGuessesWithoutPause - 1;
  // From 2 s the longest pause is reached after five doublings; stop there
  // before the shift could overflow.
  if (doublings >= 5) return kLongestGuessPause;
  return std::min(kFirstGuessPause << doublings, kLongestGuessPause);
}

std::int64_t GuessPauseLeft(const WrongGuesses& guesses, std::int64_t now) {
  const std::int64_t pause = GuessPauseAfter(guesses.count);
  if (pause == 0) return 0;
  if (now < guesses.lastAt) return pause;  // the clock was set back
  const std::int64_t since = now - guesses.lastAt;
  return since >= pause ? 0 : pause - since;
}

WrongGuesses OneMoreWrongGuess(WrongGuesses guesses, std::int64_t now) {
  if (guesses.count == 0) guesses.firstAt = now;
  if (guesses.count < UINT32_MAX) ++guesses.count;
  guesses.lastAt = now;
  return guesses;
}

WrongGuesses KeptWrongGuesses(const WrongGuesses& own, const WrongGuesses& stored) {
  if (stored.count == 0) return own;
  if (own.count == 0) return stored;
  WrongGuesses kept;
  kept.count = std::max(own.count, stored.count);
  kept.lastAt = std::max(own.lastAt, stored.lastAt);
  if (own.firstAt && stored.firstAt) kept.firstAt = std::min(*own.firstAt, *stored.firstAt);
  return kept;
}

}  // namespace tavirel
