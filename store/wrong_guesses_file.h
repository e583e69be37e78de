// The wrong passwords typed into the lock window since the last right one,
// kept in "Tavirel.guesses" beside the program, so that ending the lock,
// starting it again or restarting the machine does not forget them (see
// lock/guess_pause.h). Beside the password file rather than in it: the
// password file holds the password alone, as it always has. In the
// program's folder, where the program keeps all it writes: whoever can
// change that folder can read the password there anyway.
//
// The file: the count, CR LF, the moment of the last wrong password, CR LF,
// the moment of the first, CR LF; moments in milliseconds of the system
// clock since 1970-01-01 UTC; ASCII digits. Older builds wrote the first
// two lines only: such a file is read with the first moment unknown.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "forms/host.h"

namespace tavirel {

struct WrongGuesses {
  std::uint32_t count = 0;
  std::int64_t lastAt = 0;  // when the last one was judged (Host::SystemClock)
  // When the first one was judged; unknown in a count an older build kept.
  std::optional<std::int64_t> firstAt;

  bool operator==(const WrongGuesses&) const = default;
};

Text WrongGuessesFilePath(Host& host);

std::string FormatWrongGuesses(const WrongGuesses& guesses);
// Nothing for anything but the format above, of either build.
std::optional<WrongGuesses> ParseWrongGuesses(std::string_view bytes);

// None when the file is missing, unreadable or not of the format above.
WrongGuesses ReadWrongGuesses(Host& host);
// Replaces the file in one step; none at all (no file) is a count of 0.
Outcome WriteWrongGuesses(Host& host, const WrongGuesses& guesses);

}  // namespace tavirel
