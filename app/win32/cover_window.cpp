#include "app/win32/cover_window.h"

namespace tavirel::win32 {

namespace {

// The placement calls of a cover never activate it.
constexpr UINT kNoActivate = SWP_NOACTIVATE | SWP_NOOWNERZORDER;

RECT ToRect(const ScreenRect& r) {
  return RECT{r.left, r.top, r.right, r.bottom};
}

}  // namespace

bool CoverWindow::RegisterClass(HINSTANCE module) {
  return RegisterWindowClass(module, kCoverClass, &CoverWindow::WindowProc);
}

CoverWindow::CoverWindow(const Desktop& desktop, const ScreenRect& monitor, UniqueBitmap picture)
    : monitor_(monitor), picture_(std::move(picture)) {
  // Owned by the hidden owner: no taskbar button on Windows or under Wine.
  window_.reset(::CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kCoverClass,
                                  L"", WS_POPUP, monitor.left, monitor.top,
                                  monitor.right - monitor.left, monitor.bottom - monitor.top,
                                  desktop.buttonlessOwner, nullptr, desktop.module, this));
  if (window_) ::ShowWindow(window_.get(), SW_SHOWNOACTIVATE);
}

void CoverWindow::KeepOnTopAndWhole() {
  HWND window = window_.get();
  if (!window) return;
  if (::IsIconic(window) || !::IsWindowVisible(window)) ::ShowWindow(window, SW_SHOWNOACTIVATE);
  RECT now{};
  const RECT wanted = ToRect(monitor_);
  const bool moved = !::GetWindowRect(window, &now) || !::EqualRect(&now, &wanted);
  const bool topmost = (::GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
  if (moved || !topmost || Covered()) {
    ::SetWindowPos(window, HWND_TOPMOST, wanted.left, wanted.top, wanted.right - wanted.left,
                   wanted.bottom - wanted.top, kNoActivate | (moved ? 0 : SWP_NOMOVE | SWP_NOSIZE));
  }
}

bool CoverWindow::Covered() const {
  const DWORD self = ::GetCurrentProcessId();
  for (HWND above = ::GetWindow(window_.get(), GW_HWNDPREV); above;
       above = ::GetWindow(above, GW_HWNDPREV)) {
    DWORD process = 0;
    ::GetWindowThreadProcessId(above, &process);
    if (process != self && ::IsWindowVisible(above)) return true;
  }
  return false;
}

void CoverWindow::Paint(HDC dc) {
  RECT client;
  ::GetClientRect(window_.get(), &client);
  if (picture_) {
    const UniqueMemoryDc memory(::CreateCompatibleDC(dc));
    if (memory) {
      const SelectedObject selected(memory.get(), picture_.get());
      ::BitBlt(dc, 0, 0, client.right, client.bottom, memory.get(), 0, 0, SRCCOPY);
      return;
    }
  }
  ::FillRect(dc, &client, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
}

LRESULT CALLBACK CoverWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = static_cast<CoverWindow*>(WindowObject(window, message, lParam));
  switch (message) {
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATEANDEAT;  // a click neither activates it nor goes anywhere
    case WM_CLOSE:
      return 0;  // only the lock window's unload takes it away
    case WM_ERASEBKGND:
      if (self) self->Paint(reinterpret_cast<HDC>(wParam));
      return 1;
    case WM_PAINT: {
      const PaintDc paint(window);
      if (paint.Erase() && self) self->Paint(paint.get());
      return 0;
    }
    default:
      break;
  }
  return ::DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace tavirel::win32
