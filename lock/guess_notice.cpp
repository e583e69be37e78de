#include "lock/guess_notice.h"

namespace tavirel {

namespace {

constexpr std::int64_t kMinute = 60 * 1000;
constexpr std::int64_t kHour = 60 * kMinute;
constexpr std::int64_t kDay = 24 * kHour;

}  // namespace

Text AgeText(std::int64_t milliseconds) {
  if (milliseconds < kMinute) return u"不到 1 分钟";
  const struct {
    std::int64_t length;
    TextView name;
  } units[] = {{kDay, u" 天"}, {kHour, u" 小时"}, {kMinute, u" 分钟"}};
  Text text;
  for (const auto& unit : units) {
    if (milliseconds < unit.length) continue;
    AppendDecimal(text, milliseconds / unit.length);
    text.append(unit.name);
    break;
  }
  return text;
}

std::optional<Text> WrongGuessesNotice(const WrongGuesses& guesses, std::int64_t now) {
  if (guesses.count == 0) return std::nullopt;
  // A first moment after the unlock is a clock set back since: how long ago
  // is not known, and the owner's typos cannot be told apart either.
  const std::optional<std::int64_t> age = guesses.firstAt && *guesses.firstAt <= now
                                              ? std::optional(now - *guesses.firstAt)
                                              : std::nullopt;
  if (age && *age <= kOwnTyposWithin) return std::nullopt;
  Text notice = u"上次解锁后，密码输错了 ";
  AppendUnsigned(notice, guesses.count);
  notice.append(u" 次");
  if (age) notice.append(u"，最早一次距今 ").append(AgeText(*age));
  notice.append(u"。");
  return notice;
}

}  // namespace tavirel
