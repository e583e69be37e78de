#include "tests/e2e/unix_side.h"

#include <windows.h>

#include "tests/e2e/handles.h"
#include "tests/e2e/text.h"

namespace tavirel::e2e {

bool RunningUnderWine() {
  HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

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
  const UniqueKernelObject thread(process.hThread);
  const UniqueKernelObject handle(process.hProcess);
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

}  // namespace tavirel::e2e
