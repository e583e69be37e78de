#include "program/windows/cover_window.h"

namespace tavirel::win32 {

bool CoverWindow::RegisterClass(HINSTANCE module) {
  return RegisterWindowClass(module, kCoverClass, &CoverWindow::WindowProc);
}

CoverWindow::CoverWindow(const WindowContext& context, const ScreenRect& monitor,
                         UniqueBitmap picture)
    : monitor_(monitor),
      context_(context),
      held_{context.buttonlessOwner(), WS_EX_LAYERED | WS_EX_TRANSPARENT},
      picture_(std::move(picture)) {
  // Owned by the hidden owner: no taskbar button on Windows or under Wine.
  window_.reset(::CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kCoverClass,
                                  L"", WS_POPUP, monitor.left, monitor.top,
                                  monitor.right - monitor.left, monitor.bottom - monitor.top,
                                  held_.owner, nullptr, context.module, this));
  if (window_) ::ShowWindow(window_.get(), SW_SHOWNOACTIVATE);
}

CoverWindow::~CoverWindow() {
  destroying_ = true;
  window_.reset();
}

SeenWindow CoverWindow::LookAt(bool thorough) {
  SeenWindow seen;
  seen.role = HoldRole::Cover;
  seen.monitor = monitor_;
  const HWND window = window_.get();
  seen.exists = window && ::IsWindow(window);
  if (!seen.exists) return seen;
  seen.first = !Covered();
  held_.owner = context_.buttonlessOwner();
  LookAtWindow(window, held_, thorough, seen);
  RECT now{};
  ::GetWindowRect(window, &now);
  seen.place = ToScreenRect(now);
  return seen;
}

void CoverWindow::Fix(const WindowFixes& fixes) {
  if (window_) FixWindow(window_.get(), held_, fixes);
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
  return AtTheEdge(
      u"a message to a cover", [&] { return Receive(window, message, wParam, lParam); },
      [&] { return message == WM_CLOSE ? 0 : ::DefWindowProcW(window, message, wParam, lParam); });
}

LRESULT CoverWindow::Receive(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = static_cast<CoverWindow*>(WindowObject(window, message, lParam));
  if (const auto change = HeardChange(message);
      change && self && self->context_.heldWindowChanged) {
    self->context_.heldWindowChanged(*change);
  }
  switch (message) {
    case WM_DESTROY:
    case WM_NCDESTROY:
      // Another program's message changes nothing; should the system have
      // destroyed the cover, the next tick finds it gone and makes another.
      if (self && !self->destroying_) return 0;
      break;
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
