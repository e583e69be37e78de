#include "store/wrong_guesses_file.h"

#include <charconv>

namespace tavirel {

namespace {

// Three numbers and their line ends; anything longer is no such file.
constexpr std::size_t kMaxFileBytes = 64;

// A run of ASCII digits that fits `value`, then CR LF; what follows, or nothing.
template <typename Number>
std::optional<std::string_view> ReadLine(std::string_view bytes, Number& value) {
  const char* end = bytes.data() + bytes.size();
  const auto [after, error] = std::from_chars(bytes.data(), end, value);
  if (error != std::errc() || after == bytes.data()) return std::nullopt;
  const std::string_view rest(after, static_cast<std::size_t>(end - after));
  if (rest.substr(0, 2) != "\r\n") return std::nullopt;
  return rest.substr(2);
}

}  // namespace

Text WrongGuessesFilePath(Host& host) {
  return host.AppPath() + u"\\Tavirel.guesses";
}

std::string FormatWrongGuesses(const WrongGuesses& guesses) {
  std::string bytes =
      std::to_string(guesses.count) + "\r\n" + std::to_string(guesses.lastAt) + "\r\n";
  if (guesses.firstAt) bytes += std::to_string(*guesses.firstAt) + "\r\n";
  return bytes;
}

std::optional<WrongGuesses> ParseWrongGuesses(std::string_view bytes) {
  // from_chars takes a leading minus sign for signed numbers: refused here.
  if (bytes.find('-') != std::string_view::npos) return std::nullopt;
  WrongGuesses guesses;
  const std::optional<std::string_view> second = ReadLine(bytes, guesses.count);
  if (!second) return std::nullopt;
  const std::optional<std::string_view> third = ReadLine(*second, guesses.lastAt);
  if (!third) return std::nullopt;
  if (third->empty()) return guesses;  // an older build's: the first moment unknown
  std::int64_t firstAt = 0;
  const std::optional<std::string_view> rest = ReadLine(*third, firstAt);
  if (!rest || !rest->empty()) return std::nullopt;
  guesses.firstAt = firstAt;
  return guesses;
}

WrongGuesses ReadWrongGuesses(Host& host) {
  const std::optional<std::string> bytes = host.ReadFile(WrongGuessesFilePath(host), kMaxFileBytes);
  if (!bytes) return {};
  return ParseWrongGuesses(*bytes).value_or(WrongGuesses{});
}

Outcome WriteWrongGuesses(Host& host, const WrongGuesses& guesses) {
  const Text path = WrongGuessesFilePath(host);
  if (guesses.count == 0) {
    if (host.Dir(path).empty()) return Outcome::Success();
    return host.DeleteFile(path);
  }
  return host.ReplaceFile(path, FormatWrongGuesses(guesses));
}

}  // namespace tavirel
