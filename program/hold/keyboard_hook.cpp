#include "program/hold/keyboard_hook.h"

#include <optional>

namespace tavirel::win32 {

namespace {

// What this program puts in the keys it gives the lock again, as SendInput's
// extra information, which the hook reads back: a key given again is not
// given once more should it be lost too.
constexpr ULONG_PTR kGivenAgain = 0x54617672;  // "Tavr"

// Whether the foreground window is one of this thread's, which the keys
// typed now go to.
bool KeysGoToThisThread() {
  const HWND foreground = ::GetForegroundWindow();
  return foreground && ::GetWindowThreadProcessId(foreground, nullptr) == ::GetCurrentThreadId();
}

// Sets the keyboard focus anew, from the window that has it to its
// top-level window and back. Under Wine the window system gives the keys
// typed at the X server to the window with the X input focus, and asks the
// X server for it only when this thread's focus changes: the lock keeps the
// foreground, yet another program's window can hold the X focus. Nothing
// else changes: the same control has the focus afterwards.
void AskForTheKeyboardAgain() {
  if (!KeysGoToThisThread()) return;
  const HWND focus = ::GetFocus() ? ::GetFocus() : ::GetForegroundWindow();
  const HWND root = ::GetAncestor(focus, GA_ROOT);
  ::SetFocus(root && root != focus ? root : nullptr);
  ::SetFocus(focus);
}

// The virtual-key code of the key's message: the left and right Shift, Ctrl
// and Alt keys have one each.
std::uint32_t MessageKey(DWORD key) {
  switch (key) {
    case VK_LSHIFT:
    case VK_RSHIFT:
      return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL:
      return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU:
      return VK_MENU;
    default:
      return key;
  }
}

}  // namespace

Outcome LockKeyboardHook::Install() {
  if (hook_) return Outcome::Success();
  filter_ = ShellKeyFilter();
  relay_ = KeyRelay();
  active_ = this;
  hook_.reset(
      ::SetWindowsHookExW(WH_KEYBOARD_LL, &LockKeyboardHook::Proc, ::GetModuleHandleW(nullptr), 0));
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

void LockKeyboardHook::KeyTaken(const MSG& message) {
  if (!hook_) return;
  // An input method's key says only that it processed one.
  const std::optional<std::uint32_t> key =
      message.wParam == VK_PROCESSKEY
          ? std::nullopt
          : std::optional<std::uint32_t>(static_cast<std::uint32_t>(message.wParam));
  if (relay_.Came(key, message.message == WM_KEYUP || message.message == WM_SYSKEYUP)) {
    lost_ = true;
  }
}

void LockKeyboardHook::GiveKeptKeys() {
  if (!hook_) return;
  if (relay_.KeepLost(looks_, ::GetTickCount())) lost_ = true;
  if (lost_) {
    lost_ = false;
    AskForTheKeyboardAgain();
  }
  if (!relay_.Waiting() || !keysGoToTheLock_()) return;
  INPUT inputs[KeyRelay::kKept];
  UINT count = 0;
  relay_.GiveAll([&](const KeyStroke& stroke, bool again) {
    INPUT& input = inputs[count++];
    input = INPUT{};
    input.type = INPUT_KEYBOARD;
    if (again) input.ki.dwExtraInfo = kGivenAgain;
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
    ReportFailure(
        u"giving the lock the keys typed while another window had the foreground, or lost",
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
          const KeyStroke stroke{key->vkCode, key->scanCode, flags};
          if (active_->relay_.Keep(stroke, active_->keysGoToTheLock_())) return 1;
          if (KeysGoToThisThread()) {
            active_->relay_.Passed(stroke, MessageKey(key->vkCode), active_->looks_,
                                   ::GetTickCount(), key->dwExtraInfo == kGivenAgain);
          }
        }
        return next();
      },
      next);
}

}  // namespace tavirel::win32
