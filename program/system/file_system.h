// The files the windows read and write, by full path, and the conversion
// between the system's text and the ANSI code page the files are stored in.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "forms/host.h"
#include "forms/text.h"
#include "program/system/handles.h"

namespace tavirel::win32 {

// The whole file; nothing when it is missing, cannot be read or is larger
// than `maxBytes`. Opened so that another program holding it open for
// reading or writing does not stop us.
std::optional<std::string> ReadWholeFile(TextView path, std::size_t maxBytes);

// Writes `bytes` to a new file beside `path`, then puts it in the place of
// `path` in one step; an existing file keeps its attributes, owner, access
// list and streams. On failure the temporary file is removed and `path` is
// as before.
Outcome ReplaceWholeFile(TextView path, std::string_view bytes);

// The same through a handle of the file (one the program holds): read and
// rewritten in place, at the start whatever its file position (other
// processes may share the handle's file). A rewrite that fails half way
// leaves a file shorter than either content, which nobody else can have
// read meanwhile. A rewrite undoes DeleteOnceClosed.
std::optional<std::string> ReadWholeFile(HANDLE file, std::size_t maxBytes);
Outcome RewriteWholeFile(HANDLE file, std::string_view bytes);
// Empties the file and has it deleted once its last handle is closed,
// unless it is rewritten before.
Outcome DeleteOnceClosed(HANDLE file);

// A file as the file system knows it, whatever path names it: its volume
// and its number there. Two paths, names or links name the same file when
// their identities are equal.
struct FileIdentity {
  DWORD volume = 0;
  std::uint64_t index = 0;
  bool operator==(const FileIdentity&) const = default;
};
// Nothing when the file cannot be opened.
std::optional<FileIdentity> IdentityOf(const std::wstring& path);
// The same through a handle of the file.
std::optional<FileIdentity> IdentityOf(HANDLE file);

// The stored name of the first file (not folder) that `path` names; else empty.
Text StoredFileName(TextView path);

Outcome RemoveFile(TextView path);

// The program file opened so that, while the handle is held, nobody can
// rename, replace or delete it; reading and running it stay open to all.
// Nothing when it cannot be opened (the system's error is the last error).
UniqueFile HoldProgramFile();

// CP_ACP conversions. AnsiToText never fails: bytes that are no character
// of the code page become its default character, '?' for code page 936, as
// the system converts them. The panel then shows the very text that the lock
// window reads from the same file, and a '?' typed there unlocks it.
// TextToAnsi fails on any character the code page lacks.
Text AnsiToText(std::string_view bytes);
std::optional<std::string> TextToAnsi(TextView text);

}  // namespace tavirel::win32
