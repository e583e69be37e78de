#include "forms/key_relay.h"

namespace tavirel {

namespace {

// The hook's flag of a released key.
constexpr std::uint32_t kReleasedFlag = 0x80;

}  // namespace

bool KeyRelay::Keep(const KeyStroke& stroke, bool keysGoToTheLock) {
  if (keysGoToTheLock && count_ == 0) return false;
  KeepBack(stroke, false);
  return true;
}

void KeyRelay::KeepBack(const KeyStroke& stroke, bool again) {
  if (count_ == kKept) return;
  kept_[count_] = stroke;
  again_[count_] = again;
  ++count_;
}

void KeyRelay::Passed(const KeyStroke& stroke, std::uint32_t messageKey, std::uint32_t look,
                      std::uint32_t now, bool givenAgain) {
  // With no room, the oldest is forgotten: far more keys than anybody types
  // in the moment the loop takes to take them.
  if (onTheirWay_ == kKept) Forget(false);
  onItsWay_[(first_ + onTheirWay_) % kKept] = {stroke, messageKey, look, now, givenAgain};
  ++onTheirWay_;
}

void KeyRelay::Forget(bool lost) {
  const OnItsWay& oldest = onItsWay_[first_];
  if (lost && !oldest.givenAgain) KeepBack(oldest.stroke, true);
  first_ = (first_ + 1) % kKept;
  --onTheirWay_;
}

bool KeyRelay::Came(std::optional<std::uint32_t> messageKey, bool released) {
  if (onTheirWay_ == 0) return false;
  if (!messageKey) {
    Forget(false);
    return false;
  }
  for (std::size_t i = 0; i < onTheirWay_; ++i) {
    const OnItsWay& key = onItsWay_[(first_ + i) % kKept];
    if (key.messageKey != *messageKey || ((key.stroke.flags & kReleasedFlag) != 0) != released) {
      continue;
    }
    for (std::size_t before = 0; before < i; ++before) Forget(true);
    Forget(false);
    return i > 0;
  }
  // Not one of the keys on their way: a key message another program posted.
  return false;
}

bool KeyRelay::KeepLost(std::uint32_t look, std::uint32_t now) {
  bool lost = false;
  while (onTheirWay_ > 0) {
    const OnItsWay& oldest = onItsWay_[first_];
    if (look - oldest.look < kLostAfterLooks || now - oldest.at < kLostAfterMs) break;
    Forget(true);
    lost = true;
  }
  return lost;
}

}  // namespace tavirel
