// The notification-area record as the shell of each architecture takes it.
// The program fills one record in the 88-byte layout of 32-bit Windows
// (NotifyIconRecord); the shell of 64-bit Windows expects the same fields at
// other offsets, with handles eight bytes wide and cbSize telling it which
// layout it got.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/host.h"

namespace tavirel {

// Where the fields of NOTIFYICONDATAA (as far as its 64-byte tip) lie.
struct NotifyIconLayout {
  std::size_t size;  // the value of cbSize too
  std::size_t handleBytes;
  std::size_t cbSize;
  std::size_t hWnd;
  std::size_t uID;
  std::size_t uFlags;
  std::size_t uCallbackMessage;
  std::size_t hIcon;
  std::size_t szTip;
};

inline constexpr NotifyIconLayout kNotifyIconLayout32{88, 4, 0, 4, 8, 12, 16, 20, 24};
inline constexpr NotifyIconLayout kNotifyIconLayout64{104, 8, 0, 8, 16, 20, 24, 32, 40};

// The fields of `record` placed in `layout`, with cbSize the layout's size.
// Window and icon handles carry 32 significant bits on either architecture;
// they are sign-extended when widened, as the system widens them.
std::vector<std::uint8_t> InLayout(const NotifyIconRecord& record, const NotifyIconLayout& layout);

}  // namespace tavirel
