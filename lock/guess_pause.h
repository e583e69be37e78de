// Guessing slowed down. A person, or a device that types as fast as a
// keyboard, could otherwise try hundreds of passwords a second at the lock
// window. The first five wrong passwords in a row are judged as they come;
// each one after them starts a pause during which no password is judged,
// right or wrong: 2 s after the sixth, doubling with each further one, at
// most a minute. A right password starts the count afresh.
//
// The count outlives the lock window, its process and a restart of the
// machine (store/wrong_guesses_file.h), so the pause is measured on the
// system clock: a clock set back to before the last wrong password starts
// the pause over in full rather than stretching it. Nothing another program
// does to the file lowers the count of a lock that is running: the file
// carries the count to a lock loaded later.
#pragma once

#include <cstdint>

#include "store/wrong_guesses_file.h"

namespace tavirel {

inline constexpr std::uint32_t kWrongGuessesWithoutPause = 5;
inline constexpr std::int64_t kFirstGuessPause = 2000;
inline constexpr std::int64_t kLongestGuessPause = 60000;

// The pause that the `count`th wrong password in a row starts.
std::int64_t GuessPauseAfter(std::uint32_t count);

// Milliseconds of the pause still to wait at `now` (system clock); 0 when a
// password may be judged.
std::int64_t GuessPauseLeft(const WrongGuesses& guesses, std::int64_t now);

// The record after one more wrong password at `now`.
WrongGuesses OneMoreWrongGuess(WrongGuesses guesses, std::int64_t now);

// What a running lock goes on with when it reads the count kept in the file,
// which other locks of the same folder may have raised: never less than its
// own. The file may have been deleted, emptied, cut short or rewritten lower
// by another program (or by a lock it stands in for, unlocked), or be
// unreadable (then `stored` is no wrong password at all): the count goes on
// from the higher of the two, the pause from the later last wrong password,
// and the first wrong password is the earlier one, unknown when either is.
WrongGuesses KeptWrongGuesses(const WrongGuesses& own, const WrongGuesses& stored);

}  // namespace tavirel
