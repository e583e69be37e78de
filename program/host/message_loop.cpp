// The message loop: the input before the messages posted to the thread, the
// dialog manager for the forms' keys, and what runs after every message,
// also in the loops of message boxes and the input box.
#include "program/host/win32_host.h"

namespace tavirel::win32 {

int Win32Host::RunMessageLoop() {
  MakePutOffWindows();
  MSG message{};
  HWND charsOf = nullptr;  // the window a key typed was just translated for
  for (;;) {
    bool input = false;
    const BOOL got = NextMessage(message, charsOf, input);
    if (got == -1) return 1;
    if (got == 0) {  // WM_QUIT
      if (quitAsked_) break;
      continue;  // posted by another program, should QuitFilter be missing: dropped
    }
    Took(message);
    if (!RouteDialogKeys(message)) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
    // Either way a key typed was translated: by TranslateMessage here, or
    // by the dialog manager, which does it for the keys it does not keep.
    charsOf = input && (message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN)
                  ? message.hwnd
                  : nullptr;
    AfterMessage(message);
  }
  return 0;  // what Quit posts
}

// The loop ends only when the program ended it (Quit). Any program may post
// WM_QUIT to any thread or window of the user's: one the program did not post
// itself becomes WM_NULL as any loop of this thread takes it (QuitFilter),
// so that a message box or the input box open on this thread, which runs a
// loop of its own that a WM_QUIT would end, stays open as well; should the
// filter be missing, the box closes as if cancelled (the input box gives no
// answer), its loop posts the WM_QUIT again, and this loop drops it. A notice
// runs its box on a thread of its own: that box closes and its thread ends,
// and nothing else does. The background thread and the watchdog run no
// message loop: a WM_QUIT posted to them waits unread.

// The system hands out the messages posted to the thread before its input,
// and another program may post to the lock window without pause: the keys
// and clicks of the user would wait behind every one of them, for as long
// as they come and then until the queue is through (Windows keeps up to
// 10 000 of them, Wine all). So the input goes first, and right after a key
// the characters that its translation posted, at the end of that queue: the
// filter on them is looked at only after a key the user typed, so that
// keys posted by another program cost no look through a full queue.
BOOL Win32Host::NextMessage(MSG& message, HWND charsOf, bool& input) {
  if (charsOf && (::PeekMessageW(&message, charsOf, WM_CHAR, WM_DEADCHAR, PM_REMOVE) ||
                  ::PeekMessageW(&message, charsOf, WM_SYSCHAR, WM_SYSDEADCHAR, PM_REMOVE))) {
    return TRUE;
  }
  keyboardHook_.LookedForInput();
  input = ::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_INPUT) != FALSE;
  return input ? TRUE : ::GetMessageW(&message, nullptr, 0, 0);
}

void Win32Host::Took(const MSG& message) {
  switch (message.message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
      keyboardHook_.KeyTaken(message);
      break;
    default:
      break;
  }
}

void Win32Host::AfterMessage(const MSG& message) {
  if (message.message == WM_TIMER) iconCalls_.Release();
  if (const HoldNews news = news_.Take(); news != kNewsNone) runtime_->Told(news);
  // The system makes a timer message only when no other message waits, and
  // another program can keep the queue full. (A queue that empties gets its
  // timer message, and GetMessage waits for it.)
  runtime_->KeepHoldIfLate();
  // The hold may have taken the foreground back for the keys kept meanwhile;
  // keys that never came are given again.
  keyboardHook_.GiveKeptKeys();
}

// The dialog manager gives the forms Tab navigation. Enter and Esc come back
// as IDOK and IDCANCEL, which match no control and confirm nothing; Enter on
// a focused button clicks it, as Space does. It acts on keyboard messages
// only, so the others (the timer messages above all) go straight to their
// window.
bool Win32Host::RouteDialogKeys(MSG& message) {
  if (routingDialogKeys_ || message.message < WM_KEYFIRST || message.message > WM_KEYLAST ||
      !message.hwnd) {
    return false;
  }
  const HWND root = ::GetAncestor(message.hwnd, GA_ROOT);
  if (!root || !IsFormWindow(root)) return false;
  // IsDialogMessage hands the message to the thread's message filter first,
  // which is this host again: it passes it on from there.
  routingDialogKeys_ = true;
  const bool handled = ::IsDialogMessageW(root, &message) != FALSE;
  routingDialogKeys_ = false;
  return handled;
}

// A message box or the input box runs a loop of its own, which gives each
// message to the thread's message filter before the dialog takes it: the
// forms' keyboard messages are routed here while such a dialog is open, and
// the hold runs here when late, as in the program's own loop.
LRESULT CALLBACK Win32Host::QuitFilter(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION && current_ && !current_->quitAsked_) {
    if (auto* message = reinterpret_cast<MSG*>(lParam); message->message == WM_QUIT) {
      message->message = WM_NULL;
    }
  }
  return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK Win32Host::MessageFilter(int code, WPARAM wParam, LPARAM lParam) {
  const auto next = [&] { return ::CallNextHookEx(nullptr, code, wParam, lParam); };
  return AtTheEdge(
      u"the dialog boxes' message filter",
      [&]() -> LRESULT {
        if (current_ && current_->runtime_) {
          // The program's own loop hands its keys to the dialog manager,
          // which comes here too: those it took already.
          if (!current_->routingDialogKeys_) current_->Took(*reinterpret_cast<const MSG*>(lParam));
          current_->AfterMessage(*reinterpret_cast<const MSG*>(lParam));
        }
        if (code == MSGF_DIALOGBOX && current_ &&
            current_->RouteDialogKeys(*reinterpret_cast<MSG*>(lParam))) {
          return 1;
        }
        return next();
      },
      next);
}

}  // namespace tavirel::win32
