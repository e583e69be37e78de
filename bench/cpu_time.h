// CPU time of the programs and of the Linux processes that serve them: a
// process's own figures on Windows, and under Wine, which gives none for
// other processes, the Linux process's from /proc.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace tavirel::bench {

// User plus kernel time of a Linux process in milliseconds, from /proc/PID/stat
// (fields 14 and 15, in clock ticks of 10 ms), read through Wine's drive Z:.
std::optional<double> LinuxCpuMs(unsigned long pid);

// The Linux process of a Wine process started by the driver: the one whose
// command line is `exe` (each program runs from a folder of its own) with
// exactly `arguments`, so not a watchdog or its launcher that a locked
// program starts from the same file with arguments of its own.
std::optional<unsigned long> LinuxPidOf(const std::wstring& exe, const std::wstring& arguments);

// CPU time of a process that this driver started, in milliseconds.
struct ProcessClock {
  HANDLE process = nullptr;
  std::optional<unsigned long> linuxPid;  // under Wine, which reports 0 for other processes

  double Read() const;
};

}  // namespace tavirel::bench
