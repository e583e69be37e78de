// What a running process holds of the system's resources: its GDI objects,
// its USER objects and its private bytes, read from another process.
//
// Windows counts GDI and USER objects with GetGuiResources and private bytes
// with GetProcessMemoryInfo (PrivateUsage). Wine 8 implements neither count
// (GetGuiResources fails with ERROR_CALL_NOT_IMPLEMENTED) and leaves
// PrivateUsage at 0, so there:
//   - GDI objects are the used entries of the process's GDI handle table,
//     which Wine keeps per process where Windows does, at
//     PEB.GdiSharedHandleTable;
//   - USER objects are the process's windows: top-level, their descendants
//     and message-only windows (icons and cursors are not counted, but each
//     icon holds GDI bitmaps, which are);
//   - private bytes are PagefileUsage, the same commit charge by another
//     name, which Wine fills in.
// Each figure says where it came from.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

namespace tavirel::e2e {

struct ResourceUse {
  long gdiObjects = 0;
  long userObjects = 0;
  std::uint64_t privateBytes = 0;
  const char* gdiSource = "";
  const char* userSource = "";
  const char* bytesSource = "";
};

// The process's use now; nothing when it cannot be read.
std::optional<ResourceUse> MeasureResourceUse(DWORD processId);

// The three figures in a line: "GDI <objects>, USER <objects>, private <MiB> MiB".
std::string Describe(const ResourceUse& use);
// Where the figures come from.
std::string Sources(const ResourceUse& use);

}  // namespace tavirel::e2e
