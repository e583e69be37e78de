// The owner is told that someone tried. After the right password, when wrong
// passwords were judged since the last unlock (kept with the count across
// ended locks and restarts, store/wrong_guesses_file.h), the program says
// how many, and how long ago the first came, in a message once the lock
// window is gone. Wrong passwords that began less than 20 s before the
// unlock are the owner's own typos on the way in and are not told.
#pragma once

#include <cstdint>
#include <optional>

#include "forms/text.h"
#include "store/wrong_guesses_file.h"

namespace tavirel {

// Wrong passwords whose first came this close before the unlock go untold.
inline constexpr std::int64_t kOwnTyposWithin = 20000;

// How long ago, in whole units of the largest one that it reaches at least
// once: "不到 1 分钟", "M 分钟", "H 小时" or "D 天".
Text AgeText(std::int64_t milliseconds);

// The message after an unlock at `now` (system clock) with `guesses` judged
// since the last one; nothing when there is nothing to tell. Without the
// moment of the first (a count an older build kept, or a clock set back
// since), it says the number alone.
std::optional<Text> WrongGuessesNotice(const WrongGuesses& guesses, std::int64_t now);

}  // namespace tavirel
