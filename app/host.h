// The operating-system services the windows use, besides the windows
// themselves. Failures come back as values; the windows decide what the user sees.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/text.h"

namespace tavirel {

class Form;

// The buffer of the last-input query: cbSize is set before each call, dwTime
// receives the tick count of the last keyboard or mouse input.
struct LastInputInfo {
  std::uint32_t cbSize = 0;
  std::uint32_t dwTime = 0;
};

// The notification-area record in the 88-byte layout that Shell_NotifyIconA takes.
using NotifyIconRecord = std::array<std::uint8_t, 88>;
inline constexpr std::uint32_t kNimAdd = 0;
inline constexpr std::uint32_t kNimDelete = 2;

// The outcome of an operation that can fail; `reason` says why, for the user.
struct Outcome {
  bool ok = true;
  Text reason;
  static Outcome Success() { return {}; }
  static Outcome Failure(Text reason) { return {false, std::move(reason)}; }
};

class Host {
 public:
  virtual ~Host() = default;

  // The directory of the program file, ending in a backslash only at a drive's root.
  virtual Text AppPath() = 0;
  // Whether another instance of the program was already running when this one started.
  virtual bool PrevInstance() = 0;

  // A modal message with one OK button, titled with the application title.
  virtual void MsgBox(Form& owner, TextView text) = 0;
  // A modal prompt with an edit box holding `defaultText`, OK and Cancel.
  // Returns the edited text, or the empty text on Cancel.
  virtual Text InputBox(Form& owner, TextView prompt, TextView title, TextView defaultText) = 0;

  // Whole-file access; bytes as they are stored. Nothing when the file is
  // missing, cannot be read, or is larger than `maxBytes`.
  virtual std::optional<std::string> ReadFile(TextView path, std::size_t maxBytes) = 0;
  // Gives the file the new content in one step: afterwards it holds either
  // exactly `bytes` or, on failure, what it held before.
  virtual Outcome ReplaceFile(TextView path, std::string_view bytes) = 0;
  // The file-name part of `path`, as stored, when that file exists; else empty.
  virtual Text Dir(TextView path) = 0;
  virtual Outcome DeleteFile(TextView path) = 0;
  // Text in the system ANSI code page; ToAnsi fails on a character the code page lacks.
  virtual Text FromAnsi(std::string_view bytes) = 0;
  virtual std::optional<std::string> ToAnsi(TextView text) = 0;

  // Starts a command line in a minimized window that has the focus; returns at once.
  virtual Outcome Shell(TextView commandLine) = 0;

  virtual void GetLastInputInfo(LastInputInfo& info) = 0;
  // Milliseconds since the system started, wrapping at 2^32.
  virtual std::uint32_t GetTickCount() = 0;

  // Adds (kNimAdd) or deletes (kNimDelete) a notification-area icon; the result is not needed.
  virtual void ShellNotifyIcon(std::uint32_t message, const NotifyIconRecord& record) = 0;

  // The "wscript.shell" automation object, or nothing when it cannot be created.
  class ScriptShell {
   public:
    virtual ~ScriptShell() = default;
    // CreateShortcut(linkPath), then its TargetPath := targetPath, then its Save.
    virtual Outcome SaveShortcut(TextView linkPath, TextView targetPath) = 0;
  };
  virtual std::unique_ptr<ScriptShell> CreateScriptShell() = 0;

  // While the screen is locked, the keys that bring up the shell over the
  // lock (see ShellKeyFilter) are kept from the desktop, and a guard process
  // starts the program again should this process end.
  virtual void SetScreenLocked(bool locked) = 0;
};

}  // namespace tavirel
