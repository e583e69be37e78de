// The message boxes and the input box.
#include "program/host/win32_host.h"

#include <memory>
#include <string>

#include "forms/app_info.h"
#include "program/windows/input_box.h"

namespace tavirel::win32 {

void Win32Host::MsgBox(Form& owner, TextView text) {
  const std::wstring message = Wide(text);
  const std::wstring title = Wide(kAppTitle);
  ::MessageBoxW(OwnerWindow(owner), message.c_str(), title.c_str(), MB_OK);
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
