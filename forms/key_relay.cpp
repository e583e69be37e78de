#include "forms/key_relay.h"

namespace tavirel {

bool KeyRelay::Keep(const KeyStroke& stroke, bool keysGoToTheLock) {
  if (keysGoToTheLock && count_ == 0) return false;
  if (count_ < kKept) kept_[count_++] = stroke;
  return true;
}

}  // namespace tavirel
