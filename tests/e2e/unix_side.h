// The Unix side of the machine when the tests run under Wine: whether they
// do, the Unix path of a Windows path, and Unix shell commands.
#pragma once

#include <string>

namespace tavirel::e2e {

// Whether these tests run under Wine rather than on Windows (Wine's ntdll
// exports wine_get_version).
bool RunningUnderWine();

// The Unix path of a Windows path under Wine; empty elsewhere.
std::string UnixPath(const std::wstring& path);

// Runs a Unix shell command line under Wine. Wine starts a Unix program
// named by its Unix path, but gives no handle to wait for: callers poll for
// the command's effect.
bool RunUnixShell(const std::string& command);

// The text as one word of a /bin/sh command line, in single quotes.
std::string ShellQuoted(const std::string& text);

}  // namespace tavirel::e2e
