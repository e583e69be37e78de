#include "tests/e2e/resource_use.h"

#include <psapi.h>
#include <winternl.h>

#include <cstdio>
#include <vector>

#include "tests/e2e/driver.h"

namespace tavirel::e2e {

namespace {

// One entry of Wine's GDI handle table: a 64-bit object pointer, the
// owner, a generation, the object type (0: a free entry), flags and a
// 64-bit user pointer, 24 bytes in all.
#pragma pack(push, 1)
struct GdiHandleEntry {
  std::uint64_t object;
  std::uint32_t owner;
  std::uint16_t unique;
  std::uint8_t type;
  std::uint8_t flags;
  std::uint64_t userPointer;
};
#pragma pack(pop)
static_assert(sizeof(GdiHandleEntry) == 24);
constexpr std::size_t kGdiHandles = 0x10000;
// Where the PEB keeps the address of the GDI handle table. The process
// measured is of this driver's own architecture (the same toolchain builds both).
#ifdef _WIN64
constexpr std::size_t kPebGdiSharedHandleTable = 0xF8;
#else
constexpr std::size_t kPebGdiSharedHandleTable = 0x94;
#endif

using QueryInformationProcess = LONG(NTAPI*)(HANDLE, PROCESSINFOCLASS, void*, ULONG, ULONG*);

// The used entries of the process's GDI handle table, read from its memory.
std::optional<long> CountGdiHandleTable(HANDLE process) {
  const auto query = reinterpret_cast<QueryInformationProcess>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
  if (!query) return std::nullopt;
  PROCESS_BASIC_INFORMATION basic{};
  ULONG length = 0;
  if (query(process, ProcessBasicInformation, &basic, sizeof basic, &length) != 0) {
    return std::nullopt;
  }
  std::uintptr_t table = 0;
  SIZE_T read = 0;
  if (!::ReadProcessMemory(process,
                           static_cast<const BYTE*>(static_cast<void*>(basic.PebBaseAddress)) +
                               kPebGdiSharedHandleTable,
                           &table, sizeof table, &read) ||
      table == 0) {
    return std::nullopt;
  }
  std::vector<GdiHandleEntry> entries(kGdiHandles);
  if (!::ReadProcessMemory(process, reinterpret_cast<const void*>(table), entries.data(),
                           entries.size() * sizeof(GdiHandleEntry), &read)) {
    return std::nullopt;
  }
  long used = 0;
  for (const GdiHandleEntry& entry : entries) {
    if (entry.type != 0) ++used;
  }
  return used;
}

// EnumChildWindows' callback: counts the windows in *count.
BOOL CALLBACK CountChild(HWND, LPARAM count) {
  ++*reinterpret_cast<long*>(count);
  return TRUE;
}

// The process's windows: top-level, their descendants and message-only ones.
long CountWindows(DWORD processId) {
  long count = 0;
  for (HWND window : TopLevelWindows(processId)) {
    ++count;
    ::EnumChildWindows(window, &CountChild, reinterpret_cast<LPARAM>(&count));
  }
  for (HWND window = ::FindWindowExW(HWND_MESSAGE, nullptr, nullptr, nullptr); window;
       window = ::FindWindowExW(HWND_MESSAGE, window, nullptr, nullptr)) {
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    if (owner == processId) ++count;
  }
  return count;
}

}  // namespace

std::optional<ResourceUse> MeasureResourceUse(DWORD processId) {
  // A locked program refuses this to the user; the tests look as an
  // administrator's tool can.
  const UniqueKernelObject owned =
      OpenAsAdministrator(processId, PROCESS_QUERY_INFORMATION | PROCESS_VM_READ);
  if (!owned) return std::nullopt;
  const HANDLE process = owned.get();
  ResourceUse use;
  bool ok = true;

  ::SetLastError(ERROR_SUCCESS);
  use.gdiObjects = static_cast<long>(::GetGuiResources(process, GR_GDIOBJECTS));
  use.gdiSource = "GetGuiResources";
  if (use.gdiObjects == 0 && ::GetLastError() == ERROR_CALL_NOT_IMPLEMENTED) {
    const std::optional<long> counted = CountGdiHandleTable(process);
    ok = ok && counted.has_value();
    use.gdiObjects = counted.value_or(0);
    use.gdiSource = "the process's GDI handle table";
  }

  ::SetLastError(ERROR_SUCCESS);
  use.userObjects = static_cast<long>(::GetGuiResources(process, GR_USEROBJECTS));
  use.userSource = "GetGuiResources";
  if (use.userObjects == 0 && ::GetLastError() == ERROR_CALL_NOT_IMPLEMENTED) {
    use.userObjects = CountWindows(processId);
    use.userSource = "the process's windows";
  }

  PROCESS_MEMORY_COUNTERS_EX memory{};
  memory.cb = sizeof memory;
  if (::GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory),
                             sizeof memory)) {
    use.privateBytes = memory.PrivateUsage;
    use.bytesSource = "PrivateUsage";
    if (use.privateBytes == 0) {
      use.privateBytes = memory.PagefileUsage;
      use.bytesSource = "PagefileUsage";
    }
  } else {
    ok = false;
  }
  if (!ok) return std::nullopt;
  return use;
}

std::string Describe(const ResourceUse& use) {
  char text[96];
  std::snprintf(text, sizeof text, "GDI %ld, USER %ld, private %.2f MiB", use.gdiObjects,
                use.userObjects, static_cast<double>(use.privateBytes) / (1024.0 * 1024.0));
  return text;
}

std::string Sources(const ResourceUse& use) {
  return std::string("GDI objects from ") + use.gdiSource + ", USER objects from " +
         use.userSource + ", private bytes from " + use.bytesSource;
}

}  // namespace tavirel::e2e
