#include "program/win32_host.h"

#include <cstddef>
#include <cstring>
#include <cwchar>
#include <utility>
#include <vector>

#include "forms/app_info.h"
#include "forms/notify_icon_layout.h"
#include "program/file_system.h"
#include "program/input_box.h"
#include "program/script_shell.h"

namespace tavirel::win32 {

namespace {

// How long the first question to another lock window waits for its answer.
constexpr UINT kFirstBeatsWait = 50;

using NotifyIconCall = BOOL(WINAPI*)(DWORD, PNOTIFYICONDATAA);

// The shell's library, loaded on the background thread at the first icon
// call: nothing the lock window needs to be shown and painted is in it.
NotifyIconCall LoadNotifyIcon() {
  const HMODULE shell = ::LoadLibraryW(L"shell32.dll");
  const auto call = shell ? reinterpret_cast<NotifyIconCall>(reinterpret_cast<void*>(
                                ::GetProcAddress(shell, "Shell_NotifyIconA")))
                          : nullptr;
  if (!call) {
    ReportFailure(u"loading the notification icon's library", SystemMessage(::GetLastError()));
  }
  return call;
}

}  // namespace

// The notification-icon calls, made in their order by the background thread:
// the shell's notification area is another program's window, which may not
// answer for seconds, or at all, and the window thread must go on keeping the
// lock in front meanwhile. A call the same as the last one still waiting is
// not queued again: another program that broadcasts "TaskbarCreated" again
// and again while the notification area does not answer would pile them up.
// The calls wait until the program first has time for a timer
// (ReleaseIconCalls): the system makes a timer message only when nothing
// else waits, the first paints included.
struct Win32Host::IconCalls {
  SRWLOCK lock = SRWLOCK_INIT;
  // Under lock.
  std::deque<std::pair<DWORD, NOTIFYICONDATAA>> waiting;
  bool released = false;
  bool draining = false;  // a job of the background thread takes them

  // On the background thread: makes the calls until none is waiting.
  void Drain() {
    static const NotifyIconCall notifyIcon = LoadNotifyIcon();
    for (;;) {
      std::pair<DWORD, NOTIFYICONDATAA> call;
      {
        const ExclusiveLock hold(lock);
        if (waiting.empty()) {
          draining = false;
          return;
        }
        call = waiting.front();
        waiting.pop_front();
      }
      if (notifyIcon) notifyIcon(call.first, &call.second);
    }
  }
};

Win32Host::Win32Host(HINSTANCE module, bool nameTaken, PictureCodec& pictures,
                     BackgroundThread& background, const StartArguments& start)
    : module_(module),
      nameTaken_(nameTaken),
      background_(background),
      iconCalls_(std::make_shared<IconCalls>()) {
  heldFiles_.Inherit(start.heldFiles);
  // A process handle that this process holds, of another process: the one
  // it stands in for; anything else is somebody else's command line.
  const HANDLE standsInFor =
      reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(start.lockProcess));
  if (start.lockProcess != 0 &&
      WatchesAnotherProcess(::GetProcessId(standsInFor), ::GetCurrentProcessId())) {
    standsInFor_.reset(standsInFor);
  }
  ready_ = NativeForm::RegisterClasses(module) && CoverWindow::RegisterClass(module);

  if (const WindowDc screen(nullptr); screen.get()) {
    context_.scale = PixelScale(::GetDeviceCaps(screen.get(), LOGPIXELSX),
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
  context_.module = module;
  context_.guiFont =
      guiFont_ ? guiFont_.get() : static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
  context_.pictures = &pictures;
  context_.taskbarCreated = ::RegisterWindowMessageW(L"TaskbarCreated");
  context_.windowMayBeLost = &Win32Host::WindowMayBeLost;
  context_.heldWindowChanged = &Win32Host::HeldWindowChanged;
  context_.holdBeatsMessage = ::RegisterWindowMessageW(L"Tavirel.HoldBeats");
  context_.holdBeats = &Win32Host::HoldBeats;
  context_.standsInFor = standsInFor_.get();
  context_.buttonlessOwner = &Win32Host::ButtonlessOwner;
  current_ = this;
  messageFilter_.reset(::SetWindowsHookExW(WH_MSGFILTER, &Win32Host::MessageFilter, nullptr,
                                           ::GetCurrentThreadId()));
}

Win32Host::~Win32Host() {
  messageFilter_.reset();
  current_ = nullptr;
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
  HWND charsOf = nullptr;  // the window a key typed was just translated for
  for (;;) {
    bool input = false;
    const BOOL got = NextMessage(message, charsOf, input);
    if (got == 0) break;  // WM_QUIT
    if (got == -1) return 1;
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
  return static_cast<int>(message.wParam);
}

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
  input = ::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_INPUT) != FALSE;
  return input ? TRUE : ::GetMessageW(&message, nullptr, 0, 0);
}

void Win32Host::AfterMessage(const MSG& message) {
  if (message.message == WM_TIMER) ReleaseIconCalls();
  if (const HoldNews news = news_.Take(); news != kNewsNone) runtime_->Told(news);
  // The system makes a timer message only when no other message waits, and
  // another program can keep the queue full. (A queue that empties gets its
  // timer message, and GetMessage waits for it.)
  runtime_->KeepHoldIfLate();
  // The hold may have taken the foreground back for the keys kept meanwhile.
  keyboardHook_.GiveKeptKeys();
}

bool Win32Host::KeysGoToTheLock() {
  // A lock that waits behind another leaves the keys to that one.
  if (!current_ || !current_->runtime_ || current_->runtime_->HoldWaitsBehind()) return true;
  DWORD process = 0;
  const HWND foreground = ::GetForegroundWindow();
  return foreground && ::GetWindowThreadProcessId(foreground, &process) &&
         process == ::GetCurrentProcessId();
}

bool Win32Host::HoldsScreen(HWND window) {
  if (!current_) return false;
  for (const auto& [form, native] : current_->windows_) {
    if (native->Holds(window)) return true;
  }
  return false;
}

void Win32Host::HeldWindowChanged(WindowChange change) {
  if (current_) current_->news_.Add(NewsOf(change, ChangedWindow::Held));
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
LRESULT CALLBACK Win32Host::MessageFilter(int code, WPARAM wParam, LPARAM lParam) {
  const auto next = [&] { return ::CallNextHookEx(nullptr, code, wParam, lParam); };
  return AtTheEdge(
      u"the dialog boxes' message filter",
      [&]() -> LRESULT {
        if (current_ && current_->runtime_) {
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

void Win32Host::ShowWindowFor(Form& form, bool activate) {
  if (const auto window = Find(form)) window->Show(activate);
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

namespace {

BOOL CALLBACK FindFormOfAnotherProcess(HWND window, LPARAM found) {
  return AtTheEdge(
      u"the look for another instance",
      [&] {
        wchar_t windowClass[32] = {};
        DWORD process = 0;
        ::GetWindowThreadProcessId(window, &process);
        if (process == ::GetCurrentProcessId() || ::GetClassNameW(window, windowClass, 32) == 0 ||
            std::wcscmp(windowClass, kFormClass) != 0) {
          return TRUE;
        }
        *reinterpret_cast<bool*>(found) = true;
        return FALSE;
      },
      [] { return FALSE; });
}

}  // namespace

// The instance name is only a name: any program of the session can take it
// first, and every start would then give up its control panel and idle
// monitor after its lock. Another instance is there when a window of the
// program's own kind is, in another process; asked when the control panel
// asks, by which time one started at the same moment has made its windows.
bool Win32Host::PrevInstance() {
  if (!nameTaken_) return false;
  bool found = false;
  ::EnumWindows(&FindFormOfAnotherProcess, reinterpret_cast<LPARAM>(&found));
  return found;
}

Text Win32Host::AppPath() {
  return FromWide(ProgramFolder());
}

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
  const InputBoxRequest request{prompt, title, defaultText, &messageFont_, context_.scale.DpiY()};
  return RunInputBox(module_, OwnerWindow(owner), request);
}

std::optional<std::string> Win32Host::ReadFile(TextView path, std::size_t maxBytes) {
  if (const HANDLE held = heldFiles_.Of(path)) return ReadWholeFile(held, maxBytes);
  return ReadWholeFile(path, maxBytes);
}

Outcome Win32Host::ReplaceFile(TextView path, std::string_view bytes) {
  if (const HANDLE held = heldFiles_.Of(path)) return RewriteWholeFile(held, bytes);
  return ReplaceWholeFile(path, bytes);
}

Text Win32Host::Dir(TextView path) {
  return StoredFileName(path);
}

Outcome Win32Host::DeleteFile(TextView path) {
  if (const HANDLE held = heldFiles_.Of(path)) return DeleteOnceClosed(held);
  return RemoveFile(path);
}

FileHold Win32Host::HoldFile(TextView path, WhenMissing whenMissing) {
  return heldFiles_.Hold(path, whenMissing);
}

bool Win32Host::BeginFileUpdate(TextView path) {
  return heldFiles_.BeginUpdate(path);
}

void Win32Host::EndFileUpdate(TextView path) {
  heldFiles_.EndUpdate(path);
}

void Win32Host::ReleaseFiles() {
  heldFiles_.Release();
}

bool Win32Host::FilesHeld() {
  return heldFiles_.AllHeld();
}

Text Win32Host::FromAnsi(std::string_view bytes) {
  return AnsiToText(bytes);
}

std::optional<std::string> Win32Host::ToAnsi(TextView text) {
  return TextToAnsi(text);
}

namespace {

Outcome StartMinimized(const std::wstring& commandLine, ProcessStart::Window window) {
  ProcessStart start;
  start.commandLine = commandLine;
  start.window = window;
  const StartedProcess started = StartProcess(start);
  if (!started.process) return Outcome::Failure(SystemMessage(started.error));
  ::CloseHandle(started.process);
  return Outcome::Success();
}

}  // namespace

Outcome Win32Host::Shell(TextView commandLine) {
  return StartMinimized(Wide(commandLine), ProcessStart::Window::Minimized);
}

void Win32Host::ShellInBackground(TextView commandLine) {
  const std::wstring command = Wide(commandLine);
  const auto start = [command] {
    // The keyboard stays with the window that has it (a locked screen's
    // unlock box): the page opens in the background.
    const Outcome started = StartMinimized(command, ProcessStart::Window::MinimizedWithoutFocus);
    if (!started.ok)
      win32::ReportFailure(u"starting \"" + FromWide(command) + u"\"", started.reason);
  };
  if (!background_.Run(start)) start();  // no thread to spare: here, rather than not at all
}

void Win32Host::GetLastInputInfo(LastInputInfo& info) {
  LASTINPUTINFO native{};
  native.cbSize = info.cbSize;  // the caller's size: a wrong one fails as it would for them
  if (::GetLastInputInfo(&native)) info.dwTime = native.dwTime;
}

std::uint32_t Win32Host::GetTickCount() {
  return ::GetTickCount();
}

std::int64_t Win32Host::SystemClock() {
  // 100 ns intervals since 1601-01-01 UTC; 1970 came 11 644 473 600 s later.
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  const std::int64_t intervals = static_cast<std::int64_t>(
      static_cast<std::uint64_t>(now.dwHighDateTime) << 32 | now.dwLowDateTime);
  return intervals / 10000 - 11644473600000;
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
  bool startDraining = false;
  {
    const ExclusiveLock hold(iconCalls_->lock);
    auto& waiting = iconCalls_->waiting;
    if (!waiting.empty() && waiting.back().first == message &&
        std::memcmp(&waiting.back().second, &data, sizeof data) == 0) {
      return;
    }
    waiting.emplace_back(message, data);
    startDraining = iconCalls_->released && !std::exchange(iconCalls_->draining, true);
  }
  if (startDraining) DrainIconCalls();
}

void Win32Host::ReleaseIconCalls() {
  bool startDraining = false;
  {
    const ExclusiveLock hold(iconCalls_->lock);
    if (std::exchange(iconCalls_->released, true)) return;
    startDraining = !iconCalls_->waiting.empty() && !std::exchange(iconCalls_->draining, true);
  }
  if (startDraining) DrainIconCalls();
}

void Win32Host::DrainIconCalls() {
  if (!background_.Run([calls = iconCalls_] { calls->Drain(); })) {
    iconCalls_->Drain();  // no thread to spare: here, rather than not at all
  }
}

std::unique_ptr<Host::ScriptShell> Win32Host::CreateScriptShell() {
  return WScriptShell::Create();
}

Outcome Win32Host::GuardProcess() {
  return processGuard_.Guard();
}

void Win32Host::UnguardProcess() {
  processGuard_.Unguard();
}

Outcome Win32Host::InstallKeyHook() {
  return keyboardHook_.Install();
}

void Win32Host::RemoveKeyHook() {
  keyboardHook_.Remove();
}

Outcome Win32Host::StartWatchdog() {
  return watchdog_.Start();
}

Outcome Win32Host::WatchWindowChanges() {
  return windowReports_.Start();
}

void Win32Host::StopWatchingWindowChanges() {
  windowReports_.Stop();
}

WatchdogStatus Win32Host::CheckWatchdog() {
  return watchdog_.Check();
}

void Win32Host::EndWatchdog() {
  watchdog_.End();
}

void Win32Host::Heartbeat() {
  ++beats_;
  watchdog_.Beat();
}

std::uint32_t Win32Host::HoldBeats() {
  return current_ ? current_->beats_ : 0;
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

std::optional<Text> DesktopName(HDESK desktop) {
  wchar_t name[256] = {};
  DWORD needed = 0;
  if (!::GetUserObjectInformationW(desktop, UOI_NAME, name, sizeof name, &needed)) {
    return std::nullopt;
  }
  return FromWide(std::wstring(name));
}

}  // namespace

std::optional<Text> Win32Host::InputDesktop() {
  const UniqueDesktop input(::OpenInputDesktop(0, FALSE, DESKTOP_READOBJECTS));
  return input ? DesktopName(input.get()) : std::nullopt;
}

Text Win32Host::OwnDesktop() {
  return DesktopName(::GetThreadDesktop(::GetCurrentThreadId())).value_or(Text());
}

Outcome Win32Host::SwitchToOwnDesktop() {
  if (!ownDesktop_) {
    const std::wstring name = Wide(OwnDesktop());
    ownDesktop_.reset(::OpenDesktopW(name.c_str(), 0, FALSE, DESKTOP_SWITCHDESKTOP));
    if (!ownDesktop_) return Outcome::Failure(SystemMessage(::GetLastError()));
  }
  if (!::SwitchDesktop(ownDesktop_.get())) return Outcome::Failure(SystemMessage(::GetLastError()));
  return Outcome::Success();
}

void Win32Host::ReportFailure(TextView what, TextView reason) {
  win32::ReportFailure(what, reason);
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
