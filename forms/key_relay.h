// While the screen is locked, every key typed is the lock's. The system gives
// a key to the foreground window, and another program's window may be that
// for the moment before the lock takes the foreground back (a window that
// took it between two keys): a key that comes then is kept from it, and
// given to the lock once the lock has the foreground again, in the order
// typed. The lock's keyboard hook sees every key before any window does.
//
// A key that the system is to give to the lock can still miss it: under
// Wine a key typed at the X server goes to the window that has the X input
// focus, and another program's window can keep that (its request for the
// focus comes late, once its window is mapped) after the lock has taken
// the foreground back: such a key reaches no window at all. So the keys
// that pass to the lock are followed until its message loop takes them;
// one that has not come when a key typed after it comes, or long after it
// passed, is lost, and is given to the lock again, once.
//
// It runs on every key event of the session, in the low-level hook, which
// the system drops when it answers slowly: it keeps a fixed number of keys
// and allocates nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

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
  // The keys kept back, in their order, each given to `give` with whether
  // it is one lost on its way and given again; none is kept any more
  // afterwards.
  template <typename Give>
  void GiveAll(Give&& give) {
    const std::size_t count = count_;
    count_ = 0;
    for (std::size_t i = 0; i < count; ++i) give(kept_[i], again_[i]);
  }

  // --- Keys on their way to the lock ---

  // The system queues a key for the foreground window in the order typed,
  // at once after the hook. A key that has not come when a key typed after
  // it comes is lost; so is one that has not come once the loop has looked
  // for input kLostAfterLooks times since it passed and kLostAfterMs have
  // passed (the loop takes the input before anything else, but one that
  // turns fast, another program keeping its queue full, could look twice
  // before the key is queued).
  static constexpr std::uint32_t kLostAfterLooks = 2;
  static constexpr std::uint32_t kLostAfterMs = 250;

  // The key event passed to the lock's own thread at `now` (ms), in the
  // loop's look `look`. `messageKey`: the virtual-key code its key message
  // carries (the left and right Shift, Ctrl and Alt have one each).
  // `givenAgain`: it is one of the keys given to the lock (by GiveAll),
  // which is not given again should it be lost too.
  void Passed(const KeyStroke& stroke, std::uint32_t messageKey, std::uint32_t look,
              std::uint32_t now, bool givenAgain);
  // The loop took the key message of `messageKey`, pressed or released;
  // nothing for a key whose message does not say which (an input method's).
  // The keys on their way before its own are lost: kept, to be given again.
  // Whether any was lost.
  bool Came(std::optional<std::uint32_t> messageKey, bool released);
  // Keeps the keys on their way that are lost by look `look` at `now`, to
  // be given again; whether any was lost.
  bool KeepLost(std::uint32_t look, std::uint32_t now);

 private:
  struct OnItsWay {
    KeyStroke stroke;
    std::uint32_t messageKey = 0;
    std::uint32_t look = 0;
    std::uint32_t at = 0;
    bool givenAgain = false;
  };

  void KeepBack(const KeyStroke& stroke, bool again);
  // The oldest key on its way, forgotten; kept to be given again when lost.
  void Forget(bool lost);

  std::array<KeyStroke, kKept> kept_{};
  std::array<bool, kKept> again_{};
  std::size_t count_ = 0;
  // A ring of the keys on their way, the oldest at `first_`.
  std::array<OnItsWay, kKept> onItsWay_{};
  std::size_t first_ = 0;
  std::size_t onTheirWay_ = 0;
};

}  // namespace tavirel
