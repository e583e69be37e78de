// The lock's low-level keyboard hook, installed while the screen is locked.
// It sees the keys of every program, injected ones included, before the
// foreground window does, and keeps from the desktop the keys that bring up
// the shell over the lock (which keys: ShellKeyFilter), and from another
// program's window that has the foreground for a moment every other key,
// which it gives to the lock once the lock has the foreground again
// (KeyRelay). The keys it lets through to the lock's own thread are followed
// until the message loop takes them; those that never come (under Wine, when
// another window kept the X input focus) are given to the lock again, and
// the lock asks for the keyboard focus again. Its callback only asks the
// two and returns: the system drops a hook that answers slowly.
#pragma once

#include <cstdint>

#include "forms/key_relay.h"
#include "forms/outcome.h"
#include "forms/shell_keys.h"
#include "program/system/handles.h"

namespace tavirel::win32 {

// At most one per process.
class LockKeyboardHook {
 public:
  // `keysGoToTheLock` says, on the window thread, whether a key typed now
  // goes to the lock: the foreground window is the program's, or one that
  // the lock leaves the keys to (the lock it waits behind).
  explicit LockKeyboardHook(bool (*keysGoToTheLock)()) : keysGoToTheLock_(keysGoToTheLock) {}
  ~LockKeyboardHook() { Remove(); }
  LockKeyboardHook(const LockKeyboardHook&) = delete;
  LockKeyboardHook& operator=(const LockKeyboardHook&) = delete;

  // Starts keeping the keys back, from the modifiers held now; nothing when
  // it is on already. The system's reason when the hook cannot be installed.
  Outcome Install();
  // The keys kept for the lock that wait still are let go of.
  void Remove();
  // The message loop looks for input, first of all, at each turn.
  void LookedForInput() { ++looks_; }
  // The message loop took a key message (from the input, or posted).
  void KeyTaken(const MSG& message);
  // Gives the lock the keys kept for it, once they go to it: typed again,
  // in their order, as input of this program's. Keys lost on their way to
  // the lock are among them, and the lock asks for the keyboard focus again.
  void GiveKeptKeys();

 private:
  static LRESULT CALLBACK Proc(int code, WPARAM wParam, LPARAM lParam);

  // The hook installed, for its callback.
  static inline LockKeyboardHook* active_ = nullptr;
  bool (*keysGoToTheLock_)();
  ShellKeyFilter filter_;
  KeyRelay relay_;
  std::uint32_t looks_ = 0;
  bool lost_ = false;  // keys were lost since the lock last asked for the keyboard
  UniqueHook hook_;
};

}  // namespace tavirel::win32
