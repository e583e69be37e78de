// Text between the driver's two encodings: the UTF-16 of the Windows calls
// and the UTF-8 of failure messages, command lines and files; and paths as
// the Windows side sees them.
#pragma once

#include <string>
#include <string_view>

namespace tavirel::e2e {

std::wstring Widen(std::string_view utf8);
std::string Utf8(std::wstring_view text);

// A path as the Windows side sees it. Under Wine a Unix path (from CMake or
// the environment) names the same file through drive Z:.
std::wstring WindowsPath(std::string_view path);

}  // namespace tavirel::e2e
