#include "tests/e2e/processes.h"

// After <windows.h>, which it needs.
#include <aclapi.h>
#include <tlhelp32.h>

#include <utility>

namespace tavirel::e2e {

Process::Process(Process&& other) noexcept
    : handle_(std::move(other.handle_)), id_(std::exchange(other.id_, 0)) {}

Process& Process::operator=(Process&& other) noexcept {
  if (this != &other) {
    End();
    handle_ = std::move(other.handle_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

Process Process::Start(const std::wstring& exe, const std::wstring& workingFolder,
                       std::wstring* error, std::wstring_view arguments) {
  std::wstring commandLine = L"\"" + exe + L"\"";
  if (!arguments.empty()) commandLine.append(L" ").append(arguments);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  Process process;
  // Under Wine, starting a process now and then fails with
  // ERROR_INTERNAL_ERROR while the machine is busy (the soak runs beside
  // the other tests), and the same start succeeds a moment later. That is
  // Wine's start of a process, not the program: it is tried again, twice at
  // most; any other failure, or a third one, is the test's.
  for (int attempt = 1;; ++attempt) {
    if (::CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                         workingFolder.empty() ? nullptr : workingFolder.c_str(), &startup,
                         &info)) {
      break;
    }
    const DWORD failure = ::GetLastError();
    if (failure != ERROR_INTERNAL_ERROR || attempt == 3) {
      if (error) *error = L"CreateProcessW failed, error " + std::to_wstring(failure);
      return process;
    }
    ::Sleep(300);
  }
  const UniqueKernelObject thread(info.hThread);
  process.handle_.reset(info.hProcess);
  process.id_ = info.dwProcessId;
  return process;
}

Process Process::Open(DWORD id) {
  Process process;
  // What a guarded program grants the user; End asks for more when it must.
  process.handle_.reset(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, id));
  if (process.handle_) process.id_ = id;
  return process;
}

namespace {

// The debugging privilege of this process's token switched on, once; the
// system grants it only to programs running elevated.
void UseTheDebuggingPrivilege() {
  static const bool once = [] {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token)) return false;
    const UniqueKernelObject owned(token);
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    return ::LookupPrivilegeValueW(nullptr, L"SeDebugPrivilege", &privileges.Privileges[0].Luid) &&
           ::AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
  }();
  (void)once;
}

}  // namespace

UniqueKernelObject OpenAsAdministrator(DWORD id, DWORD access) {
  UseTheDebuggingPrivilege();
  UniqueKernelObject process(::OpenProcess(access, FALSE, id));
  if (process) return process;
  const UniqueKernelObject rights(::OpenProcess(WRITE_DAC, FALSE, id));
  if (!rights || ::SetSecurityInfo(rights.get(), SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION,
                                   nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
    return process;
  }
  process.reset(::OpenProcess(access, FALSE, id));
  return process;
}

namespace {

// The path as the system spells it in full, for comparing two spellings.
std::wstring FullPath(const std::wstring& path) {
  wchar_t full[MAX_PATH];
  const DWORD length = ::GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
  if (length == 0 || length >= MAX_PATH) return path;
  wchar_t longer[MAX_PATH];
  const DWORD longLength = ::GetLongPathNameW(full, longer, MAX_PATH);
  return longLength == 0 || longLength >= MAX_PATH ? std::wstring(full, length)
                                                   : std::wstring(longer, longLength);
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
  return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

std::vector<DWORD> ProcessesOf(const std::wstring& exe) {
  std::vector<DWORD> found;
  const std::wstring wanted = FullPath(exe);
  const UniqueKernelObject snapshot(ValidOrNull(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0)));
  if (!snapshot) return found;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more;
       more = ::Process32NextW(snapshot.get(), &entry)) {
    const UniqueKernelObject process(
        ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID));
    if (!process) continue;
    wchar_t image[MAX_PATH];
    DWORD length = MAX_PATH;
    if (::QueryFullProcessImageNameW(process.get(), 0, image, &length) &&
        SamePath(FullPath(std::wstring(image, length)), wanted)) {
      found.push_back(entry.th32ProcessID);
    }
  }
  return found;
}

std::vector<DWORD> ThreadsOf(DWORD id) {
  std::vector<DWORD> threads;
  const UniqueKernelObject snapshot(ValidOrNull(::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0)));
  if (!snapshot) return threads;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Thread32First(snapshot.get(), &entry); more;
       more = ::Thread32Next(snapshot.get(), &entry)) {
    if (entry.th32OwnerProcessID == id) threads.push_back(entry.th32ThreadID);
  }
  return threads;
}

std::optional<DWORD> ParentOf(DWORD id) {
  const UniqueKernelObject snapshot(ValidOrNull(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0)));
  if (!snapshot) return std::nullopt;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more;
       more = ::Process32NextW(snapshot.get(), &entry)) {
    if (entry.th32ProcessID == id) return entry.th32ParentProcessID;
  }
  return std::nullopt;
}

bool EndAllOf(const std::wstring& exe) {
  int quietLooks = 0;
  for (int look = 0; look < 200 && quietLooks < 3; ++look) {
    const std::vector<DWORD> running = ProcessesOf(exe);
    if (running.empty()) {
      ++quietLooks;
      Pause(100ms);
      continue;
    }
    quietLooks = 0;
    for (const DWORD id : running) Process::Open(id).End();
  }
  return quietLooks >= 3;
}

bool Process::Running() const {
  return handle_ && ::WaitForSingleObject(handle_.get(), 0) == WAIT_TIMEOUT;
}

bool Process::WaitForExit(std::chrono::milliseconds timeout) const {
  return !handle_ ||
         ::WaitForSingleObject(handle_.get(), static_cast<DWORD>(timeout.count())) == WAIT_OBJECT_0;
}

std::optional<DWORD> Process::ExitCode() const {
  DWORD code = 0;
  if (!handle_ || Running() || !::GetExitCodeProcess(handle_.get(), &code)) return std::nullopt;
  return code;
}

void Process::End() {
  if (!Running()) return;
  if (!::TerminateProcess(handle_.get(), 1)) {
    const UniqueKernelObject ending = OpenAsAdministrator(id_, PROCESS_TERMINATE);
    if (ending) ::TerminateProcess(ending.get(), 1);
  }
  WaitForExit(30s);
}

}  // namespace tavirel::e2e
