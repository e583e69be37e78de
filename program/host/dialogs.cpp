// The message boxes and the input box.
#include "program/host/win32_host.h"

#include <cwchar>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "forms/app_info.h"
#include "program/windows/input_box.h"

namespace tavirel::win32 {

namespace {

// The message box open on the window thread, once made and once set up,
// and whether it takes an answer now.
HWND openBox = nullptr;
bool openBoxSetUp = false;
std::function<bool()> boxTakesAnswer;

// A message box open when a lock came takes no answer until the unlock, and
// opens no menu meanwhile (its loop would keep the keys typed into the
// lock): while locked, only another program could answer it.
LRESULT CALLBACK GuardedBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto own = reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(box, GWLP_USERDATA));
  switch (message) {
    case WM_INITDIALOG:
      // Once, as the system sets the box up: another program's would give
      // it a pointer of its own choosing.
      if (openBoxSetUp) return 0;
      openBoxSetUp = true;
      break;
    case WM_COMMAND:
    case WM_CLOSE:
    case WM_SYSCOMMAND:
    case WM_CONTEXTMENU:
    case WM_HELP:
    case WM_SETREDRAW:
    case kPopUpSystemMenu:
      if (boxTakesAnswer && !boxTakesAnswer()) return 0;
      break;
    default:
      break;
  }
  return own ? ::CallWindowProcW(own, box, message, wParam, lParam)
             : ::DefWindowProcW(box, message, wParam, lParam);
}

// Wraps the windows of the message box as the system makes them: the box
// itself, and its buttons and texts as any control of the program's. The
// windows that the box's loop makes meanwhile on this thread (a lock
// window) are the program's own business.
LRESULT CALLBACK GuardBoxWindows(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND) {
    const HWND window = reinterpret_cast<HWND>(wParam);
    const HWND parent = reinterpret_cast<const CBT_CREATEWNDW*>(lParam)->lpcs->hwndParent;
    wchar_t windowClass[16] = {};
    ::GetClassNameW(window, windowClass, 16);
    if (!openBox && std::wcscmp(windowClass, L"#32770") == 0) {
      openBox = window;
      ::SetWindowLongPtrW(window, GWLP_USERDATA, ::GetWindowLongPtrW(window, GWLP_WNDPROC));
      ::SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&GuardedBoxProc));
    } else if (openBox && parent == openBox) {
      GuardStandardControl(window);
    }
  }
  return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

void Win32Host::MsgBox(Form& owner, TextView text) {
  const std::wstring message = Wide(text);
  const std::wstring title = Wide(kAppTitle);
  const HHOOK guard =
      ::SetWindowsHookExW(WH_CBT, &GuardBoxWindows, nullptr, ::GetCurrentThreadId());
  if (!guard) ReportFailure(u"guarding a message box", SystemMessage(::GetLastError()));
  const HWND outerBox = std::exchange(openBox, nullptr);
  const bool outerSetUp = std::exchange(openBoxSetUp, false);
  std::function<bool()> outer =
      std::exchange(boxTakesAnswer, [this, &owner] { return runtime_->Acts(owner); });
  ::MessageBoxW(OwnerWindow(owner), message.c_str(), title.c_str(), MB_OK);
  boxTakesAnswer = std::move(outer);
  openBox = outerBox;
  openBoxSetUp = outerSetUp;
  if (guard) ::UnhookWindowsHookEx(guard);
}

namespace {

struct Notice {
  std::wstring text;
};

DWORD WINAPI ShowNoticeThread(void* notice) {
  return AtTheEdge(
      u"a notice",
      [&]() -> DWORD {
        const std::unique_ptr<Notice> shown(static_cast<Notice*>(notice));
        const std::wstring title = Wide(kAppTitle);
        ::MessageBoxW(nullptr, shown->text.c_str(), title.c_str(), MB_OK | MB_SETFOREGROUND);
        return 0;
      },
      [] { return DWORD{1}; });
}

}  // namespace

// A message box runs a loop of its own until it is closed: on the window
// thread it would hold the handler that asked for it (the unlock's click)
// until then, and every window loaded meanwhile would run inside it, a lock
// and its own unlock included, one loop within another. On a thread of its
// own the box waits for nobody, and the window thread goes on as before.
void Win32Host::ShowNotice(TextView text) {
  std::erase_if(notices_, [](const UniqueKernelObject& thread) {
    return ::WaitForSingleObject(thread.get(), 0) == WAIT_OBJECT_0;
  });
  auto notice = std::make_unique<Notice>(Notice{Wide(text)});
  UniqueKernelObject thread(
      ::CreateThread(nullptr, 0, &ShowNoticeThread, notice.get(), 0, nullptr));
  if (!thread) {
    ReportFailure(u"showing a notice", SystemMessage(::GetLastError()));
    return;
  }
  notice.release();  // the thread's now
  notices_.push_back(std::move(thread));
}

void Win32Host::WaitForNotices() {
  for (const UniqueKernelObject& thread : notices_) ::WaitForSingleObject(thread.get(), INFINITE);
  notices_.clear();
}

Text Win32Host::InputBox(Form& owner, TextView prompt, TextView title, TextView defaultText) {
  // A box still open when a lock came takes no answer until the unlock:
  // while locked, only another program could give it one.
  const InputBoxRequest request{
      prompt, title, defaultText, &messageFont_, context_.scale.DpiY(), [this, &owner] {
        return runtime_->Acts(owner);
      }};
  return RunInputBox(module_, OwnerWindow(owner), request);
}

}  // namespace tavirel::win32
