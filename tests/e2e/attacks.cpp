#include "tests/e2e/attacks.h"

#include <aclapi.h>

#include <cstdlib>
#include <vector>

namespace tavirel::e2e {

bool RunningUnderWine() {
  HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// --- A window of another program ---

namespace {

// Sent to the window: its thread takes the foreground and says whether it has it.
constexpr UINT kTakeForeground = WM_APP + 7;

}  // namespace

bool ForegroundWindow::TakeForeground() const {
  DWORD_PTR taken = 0;
  return Window() &&
         ::SendMessageTimeoutW(Window(), kTakeForeground, 0, 0, SMTO_ABORTIFHUNG, 5000, &taken) &&
         taken != 0;
}

LRESULT CALLBACK ForegroundWindow::WindowProc(HWND window, UINT message, WPARAM wParam,
                                              LPARAM lParam) {
  if (message == kTakeForeground) {
    return ::SetForegroundWindow(window) && ::GetForegroundWindow() == window;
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

// --- Mouse buttons ---

namespace {

INPUT MouseAt(POINT point, DWORD buttons) {
  const int left = ::GetSystemMetrics(SM_XVIRTUALSCREEN);
  const int top = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
  const int width = ::GetSystemMetrics(SM_CXVIRTUALSCREEN);
  const int height = ::GetSystemMetrics(SM_CYVIRTUALSCREEN);
  const auto normalized = [](LONG pixel, int origin, int extent) {
    if (extent <= 1) return LONG{0};
    return static_cast<LONG>((static_cast<long long>(pixel - origin) * 65535 + (extent - 1) / 2) /
                             (extent - 1));
  };
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dx = normalized(point.x, left, width);
  input.mi.dy = normalized(point.y, top, height);
  input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK | buttons;
  return input;
}

// Moves the pointer to `point`, waits until it is there, then sends the
// button events, each carrying the position too.
bool ButtonsAt(POINT point, std::initializer_list<DWORD> buttons) {
  INPUT move = MouseAt(point, 0);
  ::SendInput(1, &move, sizeof(INPUT));
  const bool arrived = WaitUntil([&] {
    POINT now{};
    return ::GetCursorPos(&now) && std::abs(now.x - point.x) <= 1 && std::abs(now.y - point.y) <= 1;
  });
  if (!arrived) return false;
  std::vector<INPUT> inputs;
  for (const DWORD button : buttons) inputs.push_back(MouseAt(point, button));
  return ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) ==
         inputs.size();
}

}  // namespace

bool RightClickAt(POINT point) {
  return ButtonsAt(point, {MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP});
}

bool DoubleClickAt(POINT point) {
  return ButtonsAt(
      point, {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP});
}

// --- Files and folders ---

HeldFile::HeldFile(const std::wstring& path, DWORD share) {
  file_ = ::CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
}

void HeldFile::Release() {
  if (file_ != INVALID_HANDLE_VALUE) ::CloseHandle(file_);
  file_ = INVALID_HANDLE_VALUE;
}

namespace {

// Whether a new file can be created in `folder` now (it is removed again).
bool CanCreateFileIn(const std::wstring& folder) {
  const std::wstring probe = folder + L"\\write-probe.tmp";
  HANDLE file = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(file);
  ::DeleteFileW(probe.c_str());
  return true;
}

// The Unix path of a Windows path under Wine; empty elsewhere.
std::string UnixPath(const std::wstring& path) {
  using ToUnix = char*(CDECL*)(const wchar_t*);
  HMODULE kernel32 = ::GetModuleHandleW(L"kernel32.dll");
  const auto toUnix = kernel32 ? reinterpret_cast<ToUnix>(reinterpret_cast<void*>(
                                     ::GetProcAddress(kernel32, "wine_get_unix_file_name")))
                               : nullptr;
  if (!toUnix) return {};
  char* unix = toUnix(path.c_str());
  if (!unix) return {};
  std::string result = unix;
  ::HeapFree(::GetProcessHeap(), 0, unix);
  return result;
}

// Runs a Unix shell command line under Wine. Wine starts a Unix program
// named by its Unix path, but gives no handle to wait for: callers poll for
// the command's effect.
bool RunUnixShell(const std::string& command) {
  std::string quoted;
  for (const char c : command) {
    if (c == '"') quoted.push_back('\\');
    quoted.push_back(c);
  }
  std::wstring line = L"/bin/sh -c \"" + Widen(quoted) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &startup, &process)) {
    return false;
  }
  if (process.hThread) ::CloseHandle(process.hThread);
  if (process.hProcess) ::CloseHandle(process.hProcess);
  return true;
}

std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      quoted.append("'\\''");
    } else {
      quoted.push_back(c);
    }
  }
  quoted.push_back('\'');
  return quoted;
}

// The DACL of `folder` with an entry in front that denies this process's
// user the creation, renaming and deletion of files in it. The old
// security descriptor is kept in `saved` (LocalFree'd by the caller).
bool DenyWrites(const std::wstring& folder, PSECURITY_DESCRIPTOR& saved) {
  PACL oldDacl = nullptr;
  if (::GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &oldDacl, nullptr, &saved) != ERROR_SUCCESS) {
    return false;
  }
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  std::vector<BYTE> user(512);
  DWORD size = 0;
  const bool gotUser =
      ::GetTokenInformation(token, TokenUser, user.data(), static_cast<DWORD>(user.size()), &size);
  ::CloseHandle(token);
  if (!gotUser) return false;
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
  const bool set = ::SetNamedSecurityInfoW(const_cast<LPWSTR>(folder.c_str()), SE_FILE_OBJECT,
                                           DACL_SECURITY_INFORMATION, nullptr, nullptr, newDacl,
                                           nullptr) == ERROR_SUCCESS;
  ::LocalFree(newDacl);
  return set;
}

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
  if (saved_) RestoreDacl(folder_, saved_);
}

ReadOnlyFolder::~ReadOnlyFolder() {
  Undo();
  if (saved_) ::LocalFree(saved_);
}

}  // namespace tavirel::e2e
