#include "program/windows/standby_notice.h"

#include <cstddef>
#include <cstring>

namespace tavirel::win32 {

namespace {

// GUID_CONSOLE_DISPLAY_STATE: its data is 0 (off), 1 (on) or 2 (dimmed).
constexpr GUID kConsoleDisplayState = {
    0x6fe69556, 0x704a, 0x47a0, {0x8f, 0x24, 0xc2, 0x8d, 0x93, 0x6f, 0xda, 0x47}};

// Whether all `size` bytes from `start` are committed memory of this process
// that may be read.
bool Readable(const void* start, std::size_t size) {
  MEMORY_BASIC_INFORMATION region{};
  if (!start || ::VirtualQuery(start, &region, sizeof region) == 0) return false;
  constexpr DWORD kReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                              PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
  if (region.State != MEM_COMMIT || (region.Protect & kReadable) == 0 ||
      (region.Protect & (PAGE_GUARD | PAGE_NOACCESS)) != 0) {
    return false;
  }
  const auto begin = reinterpret_cast<std::uintptr_t>(start);
  const auto end = reinterpret_cast<std::uintptr_t>(region.BaseAddress) + region.RegionSize;
  return begin <= end && size <= end - begin;
}

bool DisplayTurnedOff(LPARAM data) {
  const auto* setting = reinterpret_cast<const POWERBROADCAST_SETTING*>(data);
  if (!Readable(setting, offsetof(POWERBROADCAST_SETTING, Data) + sizeof(DWORD))) return false;
  if (!::IsEqualGUID(setting->PowerSetting, kConsoleDisplayState) ||
      setting->DataLength != sizeof(DWORD)) {
    return false;
  }
  DWORD state = 0;
  std::memcpy(&state, setting->Data, sizeof state);
  return state == 0;
}

}  // namespace

UniquePowerNotify ListenForTheDisplay(HWND window) {
  return UniquePowerNotify(::RegisterPowerSettingNotification(window, &kConsoleDisplayState,
                                                              DEVICE_NOTIFY_WINDOW_HANDLE));
}

bool SaysStandby(WPARAM event, LPARAM data) {
  switch (event) {
    case PBT_APMSUSPEND:
      return true;
    case PBT_POWERSETTINGCHANGE:
      return DisplayTurnedOff(data);
    default:
      return false;
  }
}

}  // namespace tavirel::win32
