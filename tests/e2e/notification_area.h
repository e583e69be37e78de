// The notification area of the shell as another program reads it: the
// icons there, where each one is and how many there are.
#pragma once

#include <windows.h>

#include <optional>
#include <string_view>
#include <vector>

namespace tavirel::e2e {

// Where the notification area shows an icon, as far as this shell tells
// another program: `readable` is false where it tells nothing.
struct NotificationIconPlaces {
  bool readable = false;
  std::vector<RECT> places;  // on the screen; one per icon found
};

// The icon that `owner` added as `id` with the tip `tip`. Windows tells where
// an icon is by its owner and id (Shell_NotifyIconGetRect). Wine 8, whose
// call does nothing, keeps a tooltip per icon of its taskbar with the icon's
// place and tip but no owner: there every shown icon with this tip counts.
NotificationIconPlaces FindNotificationIcon(HWND owner, UINT id, std::wstring_view tip);

// The number of icons in the notification area, where this system's shell
// lets another program count them; nothing elsewhere.
std::optional<int> NotificationIconCount();

}  // namespace tavirel::e2e
