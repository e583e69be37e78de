/*
 * Reads CPU time in milliseconds either from Windows process times or, under Wine, from the Linux
 * /proc files seen through drive Z:. LinuxPidOf finds a Wine program's Linux process by matching
 * the end of each numbered /proc entry's cmdline against the lower-cased path and arguments.
 * LinuxCpuMs sums that process's utime and stime. ProcessClock::Read picks one source: /proc once
 * linuxPid is set, GetProcessTimes on the handle otherwise.
 */
#include "bench/cpu_time.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>

#include "tests/e2e/text.h"

namespace tavirel::bench {

using tavirel::e2e::Widen;

namespace {

// Lower-cases each character with towlower, so the matching in LinuxPidOf ignores the case of the
// path and the arguments.
std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

}  // namespace

std::optional<double> LinuxCpuMs(unsigned long pid) {
  const std::wstring path = L"Z:\\proc\\" + std::to_wstring(pid) + L"\\stat";
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  // One byte is held back so the buffer stays zero-terminated for strrchr and sscanf; text past
  // 1023 bytes is not read.
  char text[1024] = {};
  DWORD read = 0;
  ::ReadFile(file, text, sizeof text - 1, &read, nullptr);
  ::CloseHandle(file);
  const char* fields = std::strrchr(text, ')');  // the name may hold spaces
  if (!fields) return std::nullopt;
  unsigned long long utime = 0;
  unsigned long long stime = 0;
  // After the name: state, ppid, pgrp, session, tty, tpgid, flags, minflt,
  // cminflt, majflt, cmajflt, then utime and stime.
  if (std::sscanf(fields + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime,
                  &stime) != 2) {
    return std::nullopt;
  }
  // Each tick counts 10 ms, so 150 user and 50 system ticks give 2000 ms.
  return static_cast<double>(utime + stime) * 10.0;
}

std::optional<unsigned long> LinuxPidOf(const std::wstring& exe, const std::wstring& arguments) {
  // Wine gives the Linux process the program's arguments one by one, which
  // read here as words with one space between them.
  std::wstring wanted = Lower(exe);
  // Builds wanted from the lower-cased exe followed by each argument with one space before it;
  // arguments "--unlocked  --visible" add " --unlocked --visible", and leading or doubled spaces
  // drop out.
  std::size_t at = 0;
  while (at < arguments.size()) {
    const std::size_t begin = arguments.find_first_not_of(L' ', at);
    if (begin == std::wstring::npos) break;
    const std::size_t end = std::min(arguments.find(L' ', begin), arguments.size());
    wanted += L' ' + Lower(arguments.substr(begin, end - begin));
    at = end;
  }
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileW(L"Z:\\proc\\*", &found);
  if (search == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<unsigned long> pid;
  do {
    wchar_t* end = nullptr;
    const unsigned long candidate = std::wcstoul(found.cFileName, &end, 10);
    // Only names made of digits alone and not 0 are process folders; names such as self are
    // skipped.
    if (*end != L'\0' || candidate == 0) continue;
    const std::wstring path = L"Z:\\proc\\" + std::wstring(found.cFileName) + L"\\cmdline";
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) continue;
    char bytes[2048] = {};
    DWORD read = 0;
    ::ReadFile(file, bytes, sizeof bytes - 1, &read, nullptr);
    ::CloseHandle(file);
    // The cmdline separates arguments with NUL bytes; turning them into spaces gives the same form
    // as wanted.
    for (DWORD i = 0; i < read; ++i) {
      if (bytes[i] == '\0') bytes[i] = ' ';
    }
    std::wstring line = Lower(Widen(std::string(bytes, read)));
    while (!line.empty() && line.back() == L' ') line.pop_back();
    // Only the end of the line must match, so anything before the program path still matches,
    // while a command line with other or extra arguments after it does not.
    if (line.size() >= wanted.size() &&
        line.compare(line.size() - wanted.size(), wanted.size(), wanted) == 0) {
      pid = candidate;
      break;
    }
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return pid;
}

double ProcessClock::Read() const {
  // Once a Linux pid is set the Windows figures are never read; an unreadable stat gives 0.
  if (linuxPid) return LinuxCpuMs(*linuxPid).value_or(0);
  FILETIME created, exited, kernel, user;
  if (!::GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
  const auto ms = [](FILETIME t) {
    // FILETIME counts 100 ns units in two 32-bit halves; joined and divided by 10000 they give ms,
    // so 25,000,000 units is 2500 ms.
    return static_cast<double>(static_cast<std::uint64_t>(t.dwHighDateTime) << 32 |
                               t.dwLowDateTime) /
           10000.0;
  };
  return ms(kernel) + ms(user);
}

}  // namespace tavirel::bench
