// The low-level keyboard hook that keeps the shell's keys from the desktop
// while the screen is locked (which keys: ShellKeyFilter). It sees the keys
// of every program, injected ones included, before the foreground window
// does. Its callback only asks the filter and returns: the system drops a
// hook that answers slowly.
#pragma once

#include "forms/outcome.h"
#include "forms/shell_keys.h"
#include "program/handles.h"

namespace tavirel::win32 {

// At most one per process.
class ShellKeyHook {
 public:
  ShellKeyHook() = default;
  ~ShellKeyHook() { Remove(); }
  ShellKeyHook(const ShellKeyHook&) = delete;
  ShellKeyHook& operator=(const ShellKeyHook&) = delete;

  // Starts keeping the keys back, from the modifiers held now; nothing when
  // it is on already. The system's reason when the hook cannot be installed.
  Outcome Install();
  void Remove();

 private:
  static LRESULT CALLBACK Proc(int code, WPARAM wParam, LPARAM lParam);

  // The filter of the installed hook, for its callback.
  static inline ShellKeyFilter* active_ = nullptr;
  ShellKeyFilter filter_;
  UniqueHook hook_;
};

}  // namespace tavirel::win32
