// The forms' native windows: made, shown, changed and destroyed for the
// forms runtime, made again when the system destroyed them, and looked at
// and fixed for the lock window's hold, other lock windows' included.
#include "program/host/win32_host.h"

#include <vector>

namespace tavirel::win32 {

namespace {

// How long the first question to another lock window waits for its answer.
constexpr UINT kFirstBeatsWait = 50;

}  // namespace

std::shared_ptr<NativeForm> Win32Host::Find(const Form& form) const {
  const auto found = windows_.find(&form);
  return found == windows_.end() ? nullptr : found->second;
}

std::shared_ptr<NativeForm> Win32Host::Made(const Form& form) {
  std::shared_ptr<NativeForm> window = Find(form);
  if (window && !window->Made() && !window->Create()) {
    // Its form is loaded: the window is looked for and made again as one
    // the system destroyed, until it can be.
    ReportFailure(u"making a window put off during the start", SystemMessage(::GetLastError()));
    WindowMayBeLost();
  }
  return window;
}

void Win32Host::MakePutOffWindows() {
  startingUp_ = false;
  for (const auto& [form, window] : windows_) {
    if (!window->Made()) Made(*form);
  }
}

HWND Win32Host::OwnerWindow(const Form& form) {
  const auto window = Made(form);
  return window ? window->Window() : nullptr;
}

bool Win32Host::IsFormWindow(HWND window) const {
  for (const auto& [form, native] : windows_) {
    if (native->Window() == window) return true;
  }
  return false;
}

HWND Win32Host::ButtonlessOwner() {
  if (!current_ || !current_->ready_) return nullptr;
  UniqueWindow& owner = current_->buttonlessOwner_;
  if (!::IsWindow(owner.get())) {
    owner.release();  // destroyed by the system with a parent another program gave it
    owner.reset(NativeForm::CreateButtonlessOwner(current_->module_));
  }
  return owner.get();
}

void Win32Host::WindowMayBeLost() {
  // A timer of the thread with a procedure of its own: every message loop
  // runs it, the loop of a message box too.
  ::SetTimer(nullptr, 0, 0, &Win32Host::LookForLostWindows);
}

void CALLBACK Win32Host::LookForLostWindows(HWND, UINT, UINT_PTR timer, DWORD) {
  ::KillTimer(nullptr, timer);
  AtTheEdge(
      u"the look for lost windows",
      [] {
        if (current_) current_->RemakeLostWindows();
      },
      [] {});
}

void Win32Host::RemakeLostWindows() {
  if (!runtime_) return;
  std::vector<std::shared_ptr<NativeForm>> lost;
  for (const auto& [form, window] : windows_) {
    if (window->Lost()) lost.push_back(window);
  }
  bool remade = true;
  for (const std::shared_ptr<NativeForm>& window : lost) {
    window->Abandon();
    if (!runtime_->WindowLost(window->form())) remade = false;
  }
  if (!remade) {
    ReportFailure(u"making a window again that the system destroyed",
                  SystemMessage(::GetLastError()));
    ::SetTimer(nullptr, 0, 1000, &Win32Host::LookForLostWindows);
  }
}

bool Win32Host::CreateWindowFor(Form& form) {
  if (!runtime_) return false;
  try {
    auto window = std::make_shared<NativeForm>(form, *runtime_, context_);
    const bool putOff = startingUp_ && !form.design().locksScreen;
    if (!putOff && !window->Create()) return false;
    windows_[&form] = std::move(window);
    return true;
  } catch (const std::bad_alloc&) {
    return false;  // as when the system cannot make the window
  }
}

void Win32Host::DestroyWindowFor(Form& form) {
  const auto found = windows_.find(&form);
  if (found == windows_.end()) return;
  const std::shared_ptr<NativeForm> window = std::move(found->second);
  windows_.erase(found);
  // This call may come from one of the window's own handlers (a click on
  // its button, its close box), in any message loop: the object, which each
  // message into its windows holds on to, goes once the last has returned.
  window->Destroy();
}

void Win32Host::ShowWindowFor(Form& form, bool activate) {
  if (const auto window = Made(form)) window->Show(activate);
}

void Win32Host::HideWindowFor(Form& form) {
  if (const auto window = Find(form)) window->Hide();
}

void Win32Host::RestoreWindowFor(Form& form) {
  if (const auto window = Made(form)) window->Restore();
}

std::uint32_t Win32Host::WindowHandle(const Form& form) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(OwnerWindow(form)));
}

std::uint32_t Win32Host::IconHandle(const Form& form) {
  const auto window = Made(form);
  return window ? static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window->Icon())) : 0;
}

void Win32Host::ControlChanged(Control& control, ControlProperty property) {
  if (const auto window = Find(control.form())) window->ControlChanged(control, property);
}

void Win32Host::StartTimer(Control& timer) {
  if (const auto window = Find(timer.form())) window->StartTimer(timer);
}

void Win32Host::StopTimer(Control& timer) {
  if (const auto window = Find(timer.form())) window->StopTimer(timer);
}

void Win32Host::Quit() {
  quitAsked_ = true;
  ::PostQuitMessage(0);
}

std::optional<std::uint32_t> Win32Host::AskBeats(ForeignWindow lock) {
  const HWND window = reinterpret_cast<HWND>(lock);
  std::optional<std::uint32_t> answer;
  if (window != askedBeats_) {
    // The first question to a lock window waits a moment for the answer,
    // which one whose hold runs gives at once: a lock that comes up behind
    // another knows at its first look that it is to wait.
    askedBeats_ = window;
    beatsAnswer_.reset();
    DWORD_PTR beats = 0;
    if (::SendMessageTimeoutW(window, context_.holdBeatsMessage, 0, 0,
                              SMTO_NORMAL | SMTO_ABORTIFHUNG, kFirstBeatsWait, &beats)) {
      answer = static_cast<std::uint32_t>(beats);
    }
  } else {
    answer = std::exchange(beatsAnswer_, std::nullopt);
  }
  // The next answer comes when that window's thread gets to it, which it
  // may never do: nothing waits for it.
  ::SendMessageCallbackW(window, context_.holdBeatsMessage, 0, 0, &Win32Host::BeatsAnswered, 0);
  return answer;
}

void CALLBACK Win32Host::BeatsAnswered(HWND window, UINT, ULONG_PTR, LRESULT beats) {
  if (current_ && window == current_->askedBeats_) {
    current_->beatsAnswer_ = static_cast<std::uint32_t>(beats);
  }
}

bool Win32Host::IsShown(ForeignWindow window) {
  const HWND handle = reinterpret_cast<HWND>(window);
  return ::IsWindow(handle) && ::IsWindowVisible(handle);
}

void Win32Host::ShowAgain(ForeignWindow window) {
  const HWND handle = reinterpret_cast<HWND>(window);
  if (::IsWindow(handle)) ::ShowWindowAsync(handle, SW_SHOWNA);
}

namespace {

BOOL CALLBACK CollectMonitor(HMONITOR monitor, HDC, RECT*, LPARAM list) {
  return AtTheEdge(
      u"the list of monitors",
      [&] {
        MONITORINFO info{};
        info.cbSize = sizeof info;
        if (::GetMonitorInfoW(monitor, &info)) {
          reinterpret_cast<std::vector<ScreenRect>*>(list)->push_back(ToScreenRect(info.rcMonitor));
        }
        return TRUE;
      },
      [] { return FALSE; });
}

}  // namespace

std::vector<ScreenRect> Win32Host::Monitors() {
  std::vector<ScreenRect> monitors;
  ::EnumDisplayMonitors(nullptr, nullptr, &CollectMonitor, reinterpret_cast<LPARAM>(&monitors));
  return monitors;
}

ScreenRect Win32Host::MonitorOf(const Form& form) {
  RECT monitor{};
  const HWND window = OwnerWindow(form);
  return window && WholeMonitor(window, monitor) ? ToScreenRect(monitor) : ScreenRect{};
}

void Win32Host::SetCovers(Form& form, const std::vector<ScreenRect>& rects) {
  if (const auto window = Find(form)) window->SetCovers(rects);
}

std::size_t Win32Host::HeldWindowCount(const Form& form) {
  const auto window = Find(form);
  return window ? window->HeldWindowCount() : 0;
}

SeenWindow Win32Host::LookAt(const Form& form, std::size_t index, bool thorough) {
  if (const auto window = Find(form)) return window->LookAt(index, thorough);
  SeenWindow none;
  none.exists = false;
  return none;
}

Outcome Win32Host::Fix(Form& form, std::size_t index, const WindowFixes& fixes) {
  // Held for the call: a handler of what it changes may unload the form.
  const auto window = Find(form);
  return window ? window->Fix(index, fixes) : Outcome::Success();
}

}  // namespace tavirel::win32
