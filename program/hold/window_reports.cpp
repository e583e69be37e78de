#include "program/hold/window_reports.h"

#include <optional>

#include "program/system/windows_api.h"

namespace tavirel::win32 {

namespace {

// The events asked for, each range a hook of its own: a hook sees only its
// range, and every event a hook sees costs the window thread a call. The
// location changes are left out: the mouse pointer's and the text cursor's
// moves are reported as such, many a second, and the held windows hear of
// their own moves in their messages.
constexpr struct {
  DWORD first, last;
} kEventRanges[] = {
    {EVENT_SYSTEM_FOREGROUND, EVENT_SYSTEM_FOREGROUND},
    {EVENT_SYSTEM_DESKTOPSWITCH, EVENT_SYSTEM_DESKTOPSWITCH},
    {EVENT_OBJECT_SHOW, EVENT_OBJECT_REORDER},  // shown, hidden, put in another order
    {EVENT_OBJECT_PARENTCHANGE, EVENT_OBJECT_PARENTCHANGE},
};

std::optional<WindowChange> ChangeOf(DWORD event) {
  switch (event) {
    case EVENT_SYSTEM_FOREGROUND:
      return WindowChange::Foreground;
    case EVENT_OBJECT_SHOW:
      return WindowChange::Shown;
    case EVENT_OBJECT_HIDE:
      return WindowChange::Hidden;
    case EVENT_OBJECT_REORDER:
      return WindowChange::Reordered;
    case EVENT_OBJECT_PARENTCHANGE:
      return WindowChange::Reparented;
    default:
      return std::nullopt;
  }
}

}  // namespace

Outcome WindowReports::Start() {
  if (!hooks_.empty()) return Outcome::Success();
  // The program's own changes are its hold's doing, or are heard by its
  // windows: reports of them would only wake the hold again.
  for (const auto& range : kEventRanges) {
    UniqueWinEventHook hook(::SetWinEventHook(range.first, range.last, nullptr, &OnEvent, 0, 0,
                                              WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS));
    if (!hook) {
      const DWORD error = ::GetLastError();
      hooks_.clear();
      return Outcome::Failure(SystemMessage(error));
    }
    hooks_.push_back(std::move(hook));
  }
  active_ = this;
  return Outcome::Success();
}

void WindowReports::Stop() {
  hooks_.clear();
  if (active_ == this) active_ = nullptr;
}

void CALLBACK WindowReports::OnEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG,
                                     DWORD, DWORD) {
  // Called through the message loop, between two messages: nothing here may
  // wait or change a window.
  if (!active_) return;
  if (event == EVENT_SYSTEM_DESKTOPSWITCH) {
    active_->news_.Add(kNewsInputDesktop);
    return;
  }
  const std::optional<WindowChange> change = ChangeOf(event);
  if (!change || object != OBJID_WINDOW || !window) return;
  active_->news_.Add(NewsOf(*change, active_->Whose(window)));
}

ChangedWindow WindowReports::Whose(HWND window) const {
  if (holds_(window)) return ChangedWindow::Held;
  // The order of the screen's windows changed.
  if (window == ::GetDesktopWindow()) return ChangedWindow::OtherProgram;
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  if (process == ::GetCurrentProcessId() || process == 0) return ChangedWindow::Unheld;
  const HWND root = ::GetAncestor(window, GA_ROOT);
  if (root && root != window && holds_(root)) return ChangedWindow::InsideHeld;
  const HWND owner = ::GetWindow(root ? root : window, GW_OWNER);
  if (owner && holds_(owner)) return ChangedWindow::OwnedByHeld;
  return ChangedWindow::OtherProgram;
}

}  // namespace tavirel::win32
