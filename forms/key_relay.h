// While the screen is locked, every key typed is the lock's. The system gives
// a key to the foreground window, and another program's window may be that
// for the moment before the lock takes the foreground back (a window that
// took it between two keys): a key that comes then is kept from it, and
// given to the lock once the lock has the foreground again, in the order
// typed. The lock's keyboard hook sees every key before any window does.
//
// It runs on every key event of the session, in the low-level hook, which
// the system drops when it answers slowly: it keeps a fixed number of keys
// and allocates nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tavirel {

// A key event as the low-level keyboard hook reports it.
struct KeyStroke {
  std::uint32_t key = 0;    // the virtual-key code
  std::uint32_t scan = 0;   // the scan code; for a typed character (VK_PACKET) the character
  std::uint32_t flags = 0;  // the hook's flags (extended key, released, ...)

  bool operator==(const KeyStroke&) const = default;
};

class KeyRelay {
 public:
  // More keys than anybody types in the moment the lock takes to take the
  // foreground back.
  static constexpr std::size_t kKept = 64;

  // Whether the key event, coming now, is kept back: while the keys do not
  // go to the lock (another program's window has the foreground), and while
  // keys kept before it wait, so that the order stays. A key that finds no
  // room left is kept back all the same, and lost: no key reaches another
  // program's window.
  bool Keep(const KeyStroke& stroke, bool keysGoToTheLock);
  bool Waiting() const { return count_ > 0; }
  // The keys kept back, in their order, each given to `give`; none is kept
  // any more afterwards.
  template <typename Give>
  void GiveAll(Give&& give) {
    const std::size_t count = count_;
    count_ = 0;
    for (std::size_t i = 0; i < count; ++i) give(kept_[i]);
  }

 private:
  std::array<KeyStroke, kKept> kept_{};
  std::size_t count_ = 0;
};

}  // namespace tavirel
