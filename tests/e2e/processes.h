// Processes of the program under test: started, opened, waited for, found
// by their program file, and ended. A locked program guards its process
// against the user's other programs; the tests end it nonetheless, as an
// administrator's tool can (OpenAsAdministrator).
#pragma once

#include <windows.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/handles.h"
#include "tests/e2e/waiting.h"

namespace tavirel::e2e {

// A started process, ended (TerminateProcess) and waited for when the object goes.
class Process {
 public:
  Process() = default;
  ~Process() { End(); }
  Process(Process&& other) noexcept;
  Process& operator=(Process&& other) noexcept;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // Starts `exe` with `workingFolder` as its current folder and
  // `arguments` after its name; an empty Process (Started() false) on
  // failure, with the reason in `error`.
  static Process Start(const std::wstring& exe, const std::wstring& workingFolder,
                       std::wstring* error = nullptr, std::wstring_view arguments = {});
  // The running process `id`, which another started; empty (Started() false)
  // when it cannot be opened.
  static Process Open(DWORD id);

  bool Started() const { return static_cast<bool>(handle_); }
  DWORD Id() const { return id_; }
  bool Running() const;
  bool WaitForExit(std::chrono::milliseconds timeout = kPatience) const;
  // The exit code once the process has ended.
  std::optional<DWORD> ExitCode() const;
  // Ends the process if it still runs and waits until it is gone: as an
  // administrator can, when the process refuses it to the user.
  void End();

 private:
  UniqueKernelObject handle_;
  DWORD id_ = 0;
};

// Opens process `id` for `access` as a tool an administrator runs elevated
// can: where the process's own rights refuse it to the user, with the
// debugging privilege, which passes over them on Windows; and where even
// that is refused (Wine grants no privilege past them), by first giving
// everyone every right to it, as its owner may under Wine.
UniqueKernelObject OpenAsAdministrator(DWORD id, DWORD access);

// The processes that run the program file `exe`, however its path is written.
std::vector<DWORD> ProcessesOf(const std::wstring& exe);
// The threads of process `id` running now.
std::vector<DWORD> ThreadsOf(DWORD id);
// The id of the process that started process `id`; nothing when `id` does not run.
std::optional<DWORD> ParentOf(DWORD id);
// Ends every process of the program file, again until none is left for a
// moment: one of them may start another (a watchdog) while the others end.
// False when some stay.
bool EndAllOf(const std::wstring& exe);

}  // namespace tavirel::e2e
