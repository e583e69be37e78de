#include "app/win32/win32_host.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "app/app_info.h"
#include "app/notify_icon_layout.h"
#include "app/win32/file_system.h"
#include "app/win32/input_box.h"
#include "app/win32/script_shell.h"

namespace tavirel::win32 {

Win32Host::Win32Host(HINSTANCE module, bool prevInstance, PictureCodec& pictures,
                     BackgroundThread& background)
    : module_(module), prevInstance_(prevInstance), guard_(module, background) {
  ready_ = NativeForm::RegisterClasses(module) && CoverWindow::RegisterClass(module);

  if (const WindowDc screen(nullptr); screen.get()) {
    desktop_.scale = PixelScale(::GetDeviceCaps(screen.get(), LOGPIXELSX),
                                ::GetDeviceCaps(screen.get(), LOGPIXELSY));
  }

  // Controls without a font of their own use the font of message boxes, as
  // dialogs do; the stock SYSTEM_FONT is a bitmap font of another era.
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
    messageFont_ = metrics.lfMessageFont;
    guiFont_.reset(::CreateFontIndirectW(&messageFont_));
  } else {
    ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof messageFont_, &messageFont_);
  }
  desktop_.module = module;
  desktop_.guiFont =
      guiFont_ ? guiFont_.get() : static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
  desktop_.pictures = &pictures;
  desktop_.taskbarCreated = ::RegisterWindowMessageW(L"TaskbarCreated");
  if (ready_) buttonlessOwner_.reset(NativeForm::CreateButtonlessOwner(module));
  desktop_.buttonlessOwner = buttonlessOwner_.get();
  filteringHost_ = this;
  messageFilter_.reset(::SetWindowsHookExW(WH_MSGFILTER, &Win32Host::MessageFilter, nullptr,
                                           ::GetCurrentThreadId()));
}

Win32Host::~Win32Host() {
  messageFilter_.reset();
  filteringHost_ = nullptr;
  DestroyAllWindows();
}

void Win32Host::DestroyAllWindows() {
  // Destroying one window activates another: all are muted before any goes.
  for (auto& [form, window] : windows_) window->Mute();
  for (auto& [form, window] : windows_) window->Destroy();
  windows_.clear();
}

int Win32Host::RunMessageLoop() {
  MSG message{};
  for (;;) {
    const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) break;  // WM_QUIT
    if (got == -1) return 1;
    if (!RouteDialogKeys(message)) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
  }
  return static_cast<int>(message.wParam);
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
// forms' keyboard messages are routed here while such a dialog is open.
LRESULT CALLBACK Win32Host::MessageFilter(int code, WPARAM wParam, LPARAM lParam) {
  if (code == MSGF_DIALOGBOX && filteringHost_ &&
      filteringHost_->RouteDialogKeys(*reinterpret_cast<MSG*>(lParam))) {
    return 1;
  }
  return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

std::shared_ptr<NativeForm> Win32Host::Find(const Form& form) const {
  const auto found = windows_.find(&form);
  return found == windows_.end() ? nullptr : found->second;
}

HWND Win32Host::OwnerWindow(const Form& form) const {
  const auto found = windows_.find(&form);
  return found == windows_.end() ? nullptr : found->second->Window();
}

bool Win32Host::IsFormWindow(HWND window) const {
  for (const auto& [form, native] : windows_) {
    if (native->Window() == window) return true;
  }
  return false;
}

// --- WindowSystem ---

bool Win32Host::CreateWindowFor(Form& form) {
  if (!runtime_) return false;
  try {
    auto window = std::make_shared<NativeForm>(form, *runtime_, desktop_);
    if (!window->Create()) return false;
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

void Win32Host::ShowWindowFor(Form& form) {
  if (const auto window = Find(form)) window->Show();
}

void Win32Host::HideWindowFor(Form& form) {
  if (const auto window = Find(form)) window->Hide();
}

void Win32Host::RestoreWindowFor(Form& form) {
  if (const auto window = Find(form)) window->Restore();
}

std::uint32_t Win32Host::WindowHandle(const Form& form) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(OwnerWindow(form)));
}

std::uint32_t Win32Host::IconHandle(const Form& form) {
  const auto window = Find(form);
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
  ::PostQuitMessage(0);
}

// --- Host ---

Text Win32Host::AppPath() {
  return FromWide(ProgramFolder());
}

void Win32Host::MsgBox(Form& owner, TextView text) {
  const std::wstring message = Wide(text);
  const std::wstring title = Wide(kAppTitle);
  ::MessageBoxW(OwnerWindow(owner), message.c_str(), title.c_str(), MB_OK);
}

Text Win32Host::InputBox(Form& owner, TextView prompt, TextView title, TextView defaultText) {
  const InputBoxRequest request{prompt, title, defaultText, &messageFont_, desktop_.scale.DpiY()};
  return RunInputBox(module_, OwnerWindow(owner), request);
}

std::optional<std::string> Win32Host::ReadFile(TextView path, std::size_t maxBytes) {
  return ReadWholeFile(path, maxBytes);
}

Outcome Win32Host::ReplaceFile(TextView path, std::string_view bytes) {
  return ReplaceWholeFile(path, bytes);
}

Text Win32Host::Dir(TextView path) {
  return StoredFileName(path);
}

Outcome Win32Host::DeleteFile(TextView path) {
  return RemoveFile(path);
}

Text Win32Host::FromAnsi(std::string_view bytes) {
  return AnsiToText(bytes);
}

std::optional<std::string> Win32Host::ToAnsi(TextView text) {
  return TextToAnsi(text);
}

Outcome Win32Host::Shell(TextView commandLine) {
  // CreateProcessW may write into the command line: give it its own copy.
  std::vector<wchar_t> command(commandLine.begin(), commandLine.end());
  command.push_back(L'\0');
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWMINIMIZED;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
    return Outcome::Failure(SystemMessage(::GetLastError()));
  }
  UniqueKernelObject processHandle(process.hProcess);
  UniqueKernelObject threadHandle(process.hThread);
  return Outcome::Success();
}

void Win32Host::GetLastInputInfo(LastInputInfo& info) {
  LASTINPUTINFO native{};
  native.cbSize = info.cbSize;  // the caller's size: a wrong one fails as it would for them
  if (::GetLastInputInfo(&native)) info.dwTime = native.dwTime;
}

std::uint32_t Win32Host::GetTickCount() {
  return ::GetTickCount();
}

void Win32Host::ShellNotifyIcon(std::uint32_t message, const NotifyIconRecord& record) {
  // The shell takes the structure of its own architecture; the record holds
  // the fields in the 32-bit layout.
  constexpr NotifyIconLayout kNative =
      sizeof(void*) == 8 ? kNotifyIconLayout64 : kNotifyIconLayout32;
  static_assert(NOTIFYICONDATAA_V1_SIZE == kNative.size);
  static_assert(sizeof(HWND) == kNative.handleBytes);
  static_assert(offsetof(NOTIFYICONDATAA, hWnd) == kNative.hWnd);
  static_assert(offsetof(NOTIFYICONDATAA, uID) == kNative.uID);
  static_assert(offsetof(NOTIFYICONDATAA, uFlags) == kNative.uFlags);
  static_assert(offsetof(NOTIFYICONDATAA, uCallbackMessage) == kNative.uCallbackMessage);
  static_assert(offsetof(NOTIFYICONDATAA, hIcon) == kNative.hIcon);
  static_assert(offsetof(NOTIFYICONDATAA, szTip) == kNative.szTip);
  const std::vector<std::uint8_t> native = InLayout(record, kNative);
  NOTIFYICONDATAA data{};
  std::memcpy(&data, native.data(), native.size());
  ::Shell_NotifyIconA(message, &data);
}

std::unique_ptr<Host::ScriptShell> Win32Host::CreateScriptShell() {
  return WScriptShell::Create();
}

void Win32Host::SetScreenLocked(bool locked) {
  if (locked) {
    shellKeys_.Install();
    guard_.Start();
  } else {
    shellKeys_.Remove();
    guard_.Stop();
  }
}

void Win32Host::KeepOnTopAndWhole(Form& form) {
  if (const auto window = Find(form)) window->KeepOnTopAndWhole();
}

namespace {

ScreenRect ToScreenRect(const RECT& r) {
  return {r.left, r.top, r.right, r.bottom};
}

BOOL CALLBACK CollectMonitor(HMONITOR monitor, HDC, RECT*, LPARAM list) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (::GetMonitorInfoW(monitor, &info)) {
    reinterpret_cast<std::vector<ScreenRect>*>(list)->push_back(ToScreenRect(info.rcMonitor));
  }
  return TRUE;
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

}  // namespace tavirel::win32
