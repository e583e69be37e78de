#include "program/hold/keyboard_hook.h"

namespace tavirel::win32 {

Outcome LockKeyboardHook::Install() {
  if (hook_) return Outcome::Success();
  filter_ = ShellKeyFilter();
  relay_ = KeyRelay();
  active_ = this;
  hook_.reset(::SetWindowsHookExW(WH_KEYBOARD_LL, &LockKeyboardHook::Proc,
                                  ::GetModuleHandleW(nullptr), 0));
  if (hook_) {
    // Read once the hook is in place: a key that changes in between is seen
    // by both, and the hook runs only once this thread takes messages again.
    for (const std::uint32_t key : ShellKeyFilter::kTrackedKeys) {
      if (::GetAsyncKeyState(static_cast<int>(key)) < 0) filter_.AlreadyDown(key);
    }
    return Outcome::Success();
  }
  active_ = nullptr;
  return Outcome::Failure(SystemMessage(::GetLastError()));
}

void LockKeyboardHook::Remove() {
  hook_.reset();
  relay_ = KeyRelay();
  if (active_ == this) active_ = nullptr;
}

void LockKeyboardHook::GiveKeptKeys() {
  if (!hook_ || !relay_.Waiting() || !keysGoToTheLock_()) return;
  INPUT inputs[KeyRelay::kKept];
  UINT count = 0;
  relay_.GiveAll([&](const KeyStroke& stroke) {
    INPUT& input = inputs[count++];
    input = INPUT{};
    input.type = INPUT_KEYBOARD;
    if (stroke.key == VK_PACKET) {
      // A character typed as such (KEYEVENTF_UNICODE), not a key.
      input.ki.wScan = static_cast<WORD>(stroke.scan);
      input.ki.dwFlags = KEYEVENTF_UNICODE;
    } else {
      input.ki.wVk = static_cast<WORD>(stroke.key);
      input.ki.wScan = static_cast<WORD>(stroke.scan);
      if ((stroke.flags & LLKHF_EXTENDED) != 0) input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
    }
    if ((stroke.flags & LLKHF_UP) != 0) input.ki.dwFlags |= KEYEVENTF_KEYUP;
  });
  // Typed again, they come through this hook after the keys typed before
  // this moment, and go to the lock, the foreground window now.
  if (::SendInput(count, inputs, sizeof(INPUT)) != count) {
    ReportFailure(u"giving the lock the keys typed while another window had the foreground",
                  SystemMessage(::GetLastError()));
  }
}

LRESULT CALLBACK LockKeyboardHook::Proc(int code, WPARAM wParam, LPARAM lParam) {
  const auto next = [&] { return ::CallNextHookEx(nullptr, code, wParam, lParam); };
  return AtTheEdge(
      u"the keyboard hook",
      [&]() -> LRESULT {
        if (code == HC_ACTION && active_) {
          const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
          const bool down = wParam == WM_KEYDOWN || wParam == WM_SYSKEYDOWN;
          if (active_->filter_.Swallow(key->vkCode, down)) return 1;
          // Released or pressed as the message says: Wine leaves LLKHF_UP unset.
          const DWORD flags = down ? key->flags & ~LLKHF_UP : key->flags | LLKHF_UP;
          if (active_->relay_.Keep({key->vkCode, key->scanCode, flags},
                                   active_->keysGoToTheLock_())) {
            return 1;
          }
        }
        return next();
      },
      next);
}

}  // namespace tavirel::win32
