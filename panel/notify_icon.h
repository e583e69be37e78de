// The notification-area record of the panel's icon.
#pragma once

#include <cstdint>

#include "forms/host.h"
#include "forms/notify_icon_layout.h"
#include "forms/text.h"

namespace tavirel {

inline constexpr std::uint32_t kNifMessage = 1;
inline constexpr std::uint32_t kNifIcon = 2;
inline constexpr std::uint32_t kNifTip = 4;
inline constexpr std::uint32_t kWmMouseMove = 0x200;
inline constexpr std::uint32_t kWmLButtonDblClk = 0x203;
inline constexpr std::uint32_t kWmRButtonUp = 0x205;
inline constexpr std::size_t kTipChars = 64;

// The record's fields as the panel sets them, the tip in the program's own text.
struct NotifyIconData : NotifyIconHeader {
  // Always kTipChars characters; NUL characters until the tip is set.
  Text szTip = Text(kTipChars, u'\0');
};

// The tip: the title and version, then a NUL that ends what the shell shows.
Text TipText();

// Assigns `text` to a tip field of kTipChars characters: left-aligned, cut
// off or filled up with spaces.
Text FixedTip(TextView text);

// The record in the 88-byte layout of Shell_NotifyIconA, the tip converted to
// the ANSI code page and cut off at its 64 bytes.
NotifyIconRecord AnsiLayout(const NotifyIconData& data, Host& host);

}  // namespace tavirel
