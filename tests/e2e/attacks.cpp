#include "tests/e2e/attacks.h"

#include <aclapi.h>
#include <tlhelp32.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace tavirel::e2e {

// --- A window of another program ---

namespace {

// Sent to the window: its thread takes the foreground and says whether it has it.
constexpr UINT kTakeForeground = WM_APP + 7;

}  // namespace

bool ForegroundWindow::TakeForeground() const {
  DWORD_PTR taken = 0;
  return Window() && SendWithin(Window(), kTakeForeground, 0, 0, &taken) && taken != 0;
}

// The window's counts of left-button presses and of characters, kept as
// window properties.
constexpr wchar_t kClicksProperty[] = L"TavirelE2eClicks";
constexpr wchar_t kCharactersProperty[] = L"TavirelE2eCharacters";

namespace {

int CountOf(HWND window, const wchar_t* property) {
  return window ? static_cast<int>(reinterpret_cast<std::uintptr_t>(::GetPropW(window, property)))
                : 0;
}

void CountOneMore(HWND window, const wchar_t* property) {
  ::SetPropW(window, property, reinterpret_cast<HANDLE>(CountOf(window, property) + 1));
}

}  // namespace

int ForegroundWindow::Clicks() const {
  return CountOf(Window(), kClicksProperty);
}

int ForegroundWindow::Characters() const {
  return CountOf(Window(), kCharactersProperty);
}

LRESULT CALLBACK ForegroundWindow::WindowProc(HWND window, UINT message, WPARAM wParam,
                                              LPARAM lParam) {
  if (message == kTakeForeground) {
    return ::SetForegroundWindow(window) && ::GetForegroundWindow() == window;
  }
  if (message == WM_LBUTTONDOWN || message == WM_NCLBUTTONDOWN)
    CountOneMore(window, kClicksProperty);
  if (message == WM_CHAR) CountOneMore(window, kCharactersProperty);
  if (message == WM_NCDESTROY) {
    ::RemovePropW(window, kClicksProperty);
    ::RemovePropW(window, kCharactersProperty);
  }
  return ::DefWindowProcW(window, message, wParam, lParam);
}

ForegroundWindow::ForegroundWindow(const RECT& area, bool takeForeground)
    : ThreadWindow([area, takeForeground]() -> HWND {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = &ForegroundWindow::WindowProc;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
        windowClass.lpszClassName = L"TavirelE2eForeground";
        ::RegisterClassExW(&windowClass);  // fails harmlessly when registered before
        HWND window =
            ::CreateWindowExW(0, windowClass.lpszClassName, L"Another program",
                              WS_OVERLAPPEDWINDOW | WS_VISIBLE, area.left, area.top, Width(area),
                              Height(area), nullptr, nullptr, windowClass.hInstance, nullptr);
        if (window && takeForeground) ::SetForegroundWindow(window);
        return window;
      }) {}

HiddenWindow::HiddenWindow()
    : ThreadWindow([]() -> HWND {
        return ::CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                 nullptr, ::GetModuleHandleW(nullptr), nullptr);
      }) {}

HungWindow::HungWindow(const wchar_t* className, std::optional<RECT> area)
    : className_(className),
      area_(area),
      ready_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      release_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  thread_.reset(::CreateThread(nullptr, 0, &HungWindow::Run, this, 0, nullptr));
  if (thread_) ::WaitForSingleObject(ready_.get(), 10000);
}

HungWindow::~HungWindow() {
  if (!thread_) return;
  ::SetEvent(release_.get());
  ::WaitForSingleObject(thread_.get(), 10000);
}

DWORD WINAPI HungWindow::Run(void* param) {
  auto* self = static_cast<HungWindow*>(param);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = &::DefWindowProcW;
  windowClass.hInstance = ::GetModuleHandleW(nullptr);
  windowClass.lpszClassName = self->className_;
  ::RegisterClassExW(&windowClass);  // fails harmlessly when registered before
  const RECT area = self->area_.value_or(RECT{});
  const UniqueWindow window(::CreateWindowExW(0, self->className_, L"", WS_POPUP, area.left,
                                              area.top, Width(area), Height(area), nullptr, nullptr,
                                              windowClass.hInstance, nullptr));
  self->window_ = window.get();
  if (window && self->area_) {
    ::ShowWindow(window.get(), SW_SHOW);
    ::SetForegroundWindow(window.get());
  }
  ::SetEvent(self->ready_.get());
  // Hung: no message is taken until the test lets go.
  ::WaitForSingleObject(self->release_.get(), INFINITE);
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
  return 0;
}

std::vector<DWORD> EndProcessTree(DWORD root) {
  std::vector<DWORD> tree{root};
  const UniqueKernelObject snapshot(ValidOrNull(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0)));
  if (snapshot) {
    std::vector<PROCESSENTRY32W> all;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more;
         more = ::Process32NextW(snapshot.get(), &entry)) {
      all.push_back(entry);
    }
    // Children of a member of the tree join it, until no more do.
    for (std::size_t i = 0; i < tree.size(); ++i) {
      for (const PROCESSENTRY32W& process : all) {
        if (process.th32ParentProcessID == tree[i] && process.th32ProcessID != tree[i]) {
          tree.push_back(process.th32ProcessID);
        }
      }
    }
  }
  for (const DWORD id : tree) Process::Open(id).End();
  return tree;
}

namespace {

using NtProcessCall = LONG(NTAPI*)(HANDLE);

NtProcessCall NtCall(const char* name) {
  return reinterpret_cast<NtProcessCall>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), name)));
}

}  // namespace

int PassForANewerInstance() {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = &::DefWindowProcW;
  windowClass.hInstance = ::GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"TavirelForm";
  if (!::RegisterClassExW(&windowClass)) return 1;
  const HWND window =
      ::CreateWindowExW(WS_EX_TOPMOST, windowClass.lpszClassName, L"", WS_POPUP | WS_VISIBLE, -20,
                        -20, 8, 8, nullptr, nullptr, windowClass.hInstance, nullptr);
  if (!window) return 1;
  ::SetForegroundWindow(window);
  MSG message{};
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) ::DispatchMessageW(&message);
  return 0;
}

LookAlike::LookAlike(const std::wstring& exe) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  std::wstring commandLine = L"\"" + exe + L"\"";
  if (!::CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                        nullptr, nullptr, &startup, &info)) {
    failure_ = "CreateProcessW failed, error " + std::to_string(::GetLastError());
    return;
  }
  const UniqueKernelObject thread(info.hThread);
  process_.reset(info.hProcess);
  id_ = info.dwProcessId;
  // The library beside this test program.
  wchar_t self[MAX_PATH];
  const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring library(self, length);
  library = library.substr(0, library.find_last_of(L'\\') + 1) + L"look_alike.dll";
  const SIZE_T bytes = (library.size() + 1) * sizeof(wchar_t);
  void* remote = ::VirtualAllocEx(process_.get(), nullptr, bytes, MEM_COMMIT, PAGE_READWRITE);
  if (!remote || !::WriteProcessMemory(process_.get(), remote, library.c_str(), bytes, nullptr)) {
    failure_ = "cannot write into the process, error " + std::to_string(::GetLastError());
    return;
  }
  // Kernel32 lies at the same address in every process of the session.
  const auto load = reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "LoadLibraryW")));
  const UniqueKernelObject loader(
      ::CreateRemoteThread(process_.get(), nullptr, 0, load, remote, 0, nullptr));
  DWORD loaded = 0;
  if (!loader || ::WaitForSingleObject(loader.get(), 10000) != WAIT_OBJECT_0 ||
      !::GetExitCodeThread(loader.get(), &loaded) || loaded == 0) {
    failure_ = "the library was not loaded into the process";
    return;
  }
  WaitUntil([&] {
    for (const HWND window : TopLevelWindows(id_)) {
      if (::IsWindowVisible(window) && ClassOf(window) == L"TavirelForm") window_ = window;
    }
    return window_ != nullptr;
  });
  if (!window_) failure_ = "the library put up no window";
}

LookAlike::~LookAlike() {
  if (process_) {
    ::TerminateProcess(process_.get(), 1);
    ::WaitForSingleObject(process_.get(), 10000);
  }
}

HWND LookAlike::Box() const {
  const std::vector<HWND> boxes = ChildrenOfClass(window_, L"Edit");
  return boxes.empty() ? nullptr : boxes.front();
}

KeptOnTop::KeptOnTop(HWND window) {
  keeper_ = std::thread([this, window] {
    while (!stop_) {
      ::SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      ::Sleep(1);
    }
  });
}

KeptOnTop::~KeptOnTop() {
  stop_ = true;
  if (keeper_.joinable()) keeper_.join();
}

MessageFlood::MessageFlood(HWND window, int threads, Flood how) {
  for (int i = 0; i < threads; ++i) {
    threads_.emplace_back([this, window, how] {
      // A sent message waits for its answer, a second at most: a thread
      // that stopped answering does not hold the flood up for ever.
      const auto deliver = [&] {
        return how == Flood::kPosted
                   ? ::PostMessageW(window, WM_NULL, 0, 0) != FALSE
                   : ::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 1000, nullptr) != 0;
      };
      while (!stop_) {
        if (deliver()) {
          ++posted_;
        } else {
          std::this_thread::yield();  // the queue is full, or the window gone
        }
      }
    });
  }
}

MessageFlood::~MessageFlood() {
  stop_ = true;
  for (std::thread& thread : threads_) thread.join();
}

SuspendedProcess::SuspendedProcess(DWORD id)
    : process_(OpenAsAdministrator(id, PROCESS_SUSPEND_RESUME)) {
  const NtProcessCall suspend = NtCall("NtSuspendProcess");
  suspended_ = process_ && suspend && suspend(process_.get()) >= 0;
}

SuspendedProcess::~SuspendedProcess() {
  const NtProcessCall resume = NtCall("NtResumeProcess");
  if (suspended_ && resume) resume(process_.get());
}

namespace {

// Asks for the size of `mode` and waits until the system has it. Under Wine a
// change asked for while another program starts is now and then lost though
// the call reports success (the desktop keeps its size), so it is asked for
// again, three times at most. False when the system refuses the size.
bool SetDisplaySize(DEVMODEW mode) {
  mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
  const auto made = [&] {
    DEVMODEW now{};
    now.dmSize = sizeof now;
    return ::EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &now) &&
           now.dmPelsWidth == mode.dmPelsWidth && now.dmPelsHeight == mode.dmPelsHeight;
  };
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (::ChangeDisplaySettingsExW(nullptr, &mode, nullptr, 0, nullptr) != DISP_CHANGE_SUCCESSFUL) {
      return false;
    }
    if (WaitUntil(made, 3s)) break;
  }
  return true;
}

}  // namespace

DisplaySize::DisplaySize(int width, int height) {
  before_.dmSize = sizeof before_;
  if (!::EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &before_)) return;
  DEVMODEW mode = before_;
  mode.dmPelsWidth = static_cast<DWORD>(width);
  mode.dmPelsHeight = static_cast<DWORD>(height);
  changed_ = SetDisplaySize(mode);
}

DisplaySize::~DisplaySize() {
  if (changed_) SetDisplaySize(before_);
}

// --- Files and folders ---

HeldFile::HeldFile(const std::wstring& path, DWORD share)
    : file_(ValidOrNull(::CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr))) {}

namespace {

// Whether a new file can be created in `folder` now (it is removed again).
bool CanCreateFileIn(const std::wstring& folder) {
  const std::wstring probe = folder + L"\\write-probe.tmp";
  UniqueFile file(
      ValidOrNull(::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr)));
  if (!file) return false;
  file.reset();
  ::DeleteFileW(probe.c_str());
  return true;
}

// The DACL of `folder` with an entry in front that denies this process's
// user the creation, renaming and deletion of files in it. The old
// security descriptor is kept in `saved`.
bool DenyWrites(const std::wstring& folder, UniqueLocalMemory& saved) {
  PACL oldDacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD got =
      ::GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &oldDacl, nullptr, &descriptor);
  saved.reset(descriptor);
  if (got != ERROR_SUCCESS) return false;
  HANDLE opened = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &opened)) return false;
  const UniqueKernelObject token(opened);
  std::vector<BYTE> user(512);
  DWORD size = 0;
  if (!::GetTokenInformation(token.get(), TokenUser, user.data(), static_cast<DWORD>(user.size()),
                             &size)) {
    return false;
  }
  EXPLICIT_ACCESS_W deny{};
  deny.grfAccessPermissions = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD;
  deny.grfAccessMode = DENY_ACCESS;
  deny.grfInheritance = NO_INHERITANCE;
  deny.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  deny.Trustee.TrusteeType = TRUSTEE_IS_USER;
  deny.Trustee.ptstrName =
      static_cast<LPWSTR>(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid);
  PACL newDacl = nullptr;
  if (::SetEntriesInAclW(1, &deny, oldDacl, &newDacl) != ERROR_SUCCESS) return false;
  const UniqueLocalMemory ownedDacl(newDacl);
  return ::SetNamedSecurityInfoW(const_cast<LPWSTR>(folder.c_str()), SE_FILE_OBJECT,
                                 DACL_SECURITY_INFORMATION, nullptr, nullptr, newDacl,
                                 nullptr) == ERROR_SUCCESS;
}

// Gives the folder back the access list of its saved security descriptor.
bool RestoreDacl(const std::wstring& folder, PSECURITY_DESCRIPTOR saved) {
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL dacl = nullptr;
  if (!::GetSecurityDescriptorDacl(saved, &present, &dacl, &defaulted)) return false;
  return ::SetNamedSecurityInfoW(const_cast<LPWSTR>(folder.c_str()), SE_FILE_OBJECT,
                                 DACL_SECURITY_INFORMATION, nullptr, nullptr, dacl,
                                 nullptr) == ERROR_SUCCESS;
}

}  // namespace

ReadOnlyFolder::ReadOnlyFolder(std::wstring folder) : folder_(std::move(folder)) {
  if (RunningUnderWine()) {
    const std::string unix = UnixPath(folder_);
    if (unix.empty()) {
      account_ = "Wine gives no Unix path for " + Utf8(folder_);
      return;
    }
    const std::string path = ShellQuoted(unix);
    applied_ = RunUnixShell("chmod a-w " + path + "; chattr +i " + path + " 2>/dev/null");
    account_ = "Unix folder " + unix + ": chmod a-w, chattr +i";
    if (applied_ && !WaitUntil([&] { return Effective(); }, 5s)) {
      account_ += " (without effect: files can still be created there)";
    }
    return;
  }
  applied_ = DenyWrites(folder_, saved_);
  account_ = applied_ ? "an ACE denying this user FILE_ADD_FILE, FILE_ADD_SUBDIRECTORY and "
                        "FILE_DELETE_CHILD"
                      : "the folder's access control list could not be changed";
}

bool ReadOnlyFolder::Effective() const {
  return applied_ && !CanCreateFileIn(folder_);
}

void ReadOnlyFolder::Undo() {
  if (!applied_) return;
  applied_ = false;
  if (RunningUnderWine()) {
    const std::string path = ShellQuoted(UnixPath(folder_));
    RunUnixShell("chattr -i " + path + " 2>/dev/null; chmod u+w " + path);
    WaitUntil([&] { return CanCreateFileIn(folder_); }, 10s);
    return;
  }
  if (saved_) RestoreDacl(folder_, saved_.get());
}

ReadOnlyFolder::~ReadOnlyFolder() {
  Undo();
}

// --- Keys ---

namespace {
std::atomic<KeyWatch*> watching{nullptr};  // the KeyWatch whose hook is in place
std::atomic<HHOOK> watchHook{nullptr};
}  // namespace

// The hook is the thread's; the window only keeps the thread's loop going.
KeyWatch::KeyWatch()
    : ThreadWindow([]() -> HWND {
        watchHook =
            ::SetWindowsHookExW(WH_KEYBOARD_LL, &KeyWatch::Proc, ::GetModuleHandleW(nullptr), 0);
        if (!watchHook) return nullptr;
        return ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 ::GetModuleHandleW(nullptr), nullptr);
      }) {
  watching = this;
}

KeyWatch::~KeyWatch() {
  if (const HHOOK hook = watchHook.exchange(nullptr)) ::UnhookWindowsHookEx(hook);
  watching = nullptr;
}

std::vector<KeyWatch::Event> KeyWatch::Events() const {
  const std::lock_guard<std::mutex> hold(lock_);
  return events_;
}

LRESULT CALLBACK KeyWatch::Proc(int code, WPARAM wParam, LPARAM lParam) {
  const LRESULT below = ::CallNextHookEx(nullptr, code, wParam, lParam);
  KeyWatch* self = watching;
  if (code == HC_ACTION && self) {
    const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
    const bool down = wParam == WM_KEYDOWN || wParam == WM_SYSKEYDOWN;
    const std::lock_guard<std::mutex> hold(self->lock_);
    self->events_.push_back({key->vkCode, down, below != 0});
  }
  return below;
}

}  // namespace tavirel::e2e
