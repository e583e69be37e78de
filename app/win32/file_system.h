// The files the windows read and write, by full path, and the conversion
// between the system's text and the ANSI code page the files are stored in.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/host.h"
#include "app/text.h"

namespace tavirel::win32 {

// The whole file; nothing when it is missing, cannot be read or is larger
// than `maxBytes`. Opened so that another program holding it open for
// reading or writing does not stop us.
std::optional<std::string> ReadWholeFile(TextView path, std::size_t maxBytes);

// Writes `bytes` to a new file beside `path`, then moves it over `path` in
// one step. On failure the temporary file is removed and `path` is as before.
Outcome ReplaceWholeFile(TextView path, std::string_view bytes);

// The stored name of the first file (not folder) that `path` names; else empty.
Text StoredFileName(TextView path);

Outcome RemoveFile(TextView path);

// CP_ACP conversions. AnsiToText never fails (bytes that are no character
// become U+FFFD); TextToAnsi fails on any character the code page lacks.
Text AnsiToText(std::string_view bytes);
std::optional<std::string> TextToAnsi(TextView text);

}  // namespace tavirel::win32
