#include "tests/e2e/thread_window.h"

#include <utility>

#include "tests/e2e/window_queries.h"

namespace tavirel::e2e {

ThreadWindow::ThreadWindow(std::function<HWND()> make) : make_(std::move(make)) {
  ready_.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  thread_.reset(::CreateThread(nullptr, 0, &ThreadWindow::Run, this, 0, &threadId_));
  if (thread_) ::WaitForSingleObject(ready_.get(), 10000);
}

ThreadWindow::~ThreadWindow() {
  if (thread_) {
    ::PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
    ::WaitForSingleObject(thread_.get(), 10000);
  }
}

DWORD WINAPI ThreadWindow::Run(void* param) {
  auto* self = static_cast<ThreadWindow*>(param);
  // Destroyed here on leaving, by the thread that made it.
  const UniqueWindow window(self->make_());
  self->window_ = window.get();
  MSG message;
  ::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue exists now
  ::SetEvent(self->ready_.get());
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return 0;
}

TopmostWindow::TopmostWindow(const RECT& area)
    : ThreadWindow([area]() -> HWND {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = &::DefWindowProcW;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.hbrBackground = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
        windowClass.lpszClassName = L"TavirelE2eTopmost";
        ::RegisterClassExW(&windowClass);  // fails harmlessly when registered before
        HWND window = ::CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE,
                                        windowClass.lpszClassName, L"", WS_POPUP, area.left,
                                        area.top, Width(area), Height(area), nullptr, nullptr,
                                        windowClass.hInstance, nullptr);
        if (window) {
          ::SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        }
        return window;
      }) {}

}  // namespace tavirel::e2e
