// What all windows of the process share: the classes, the scale, the
// fonts and pictures, and the host's callbacks they need. One per process.
#pragma once

#include <cstdint>

#include "forms/window_hold.h"
#include "program/system/windows_api.h"
#include "program/windows/picture.h"
#include "program/windows/pixel_scale.h"

namespace tavirel::win32 {

// The window classes of the program's windows: the forms, their picture
// boxes, the hidden owner of the forms without a taskbar button, and the
// covers of the monitors a lock window leaves.
inline constexpr wchar_t kFormClass[] = L"TavirelForm";
inline constexpr wchar_t kPanelClass[] = L"TavirelPanel";
inline constexpr wchar_t kOwnerClass[] = L"TavirelOwner";
inline constexpr wchar_t kCoverClass[] = L"TavirelCover";

struct WindowContext {
  HINSTANCE module = nullptr;
  PixelScale scale;         // twips and the screen's pixels
  HFONT guiFont = nullptr;  // for controls whose design names no font
  PictureCodec* pictures = nullptr;
  UINT taskbarCreated = 0;  // the registered "TaskbarCreated" message
  // The hidden window that owns the forms that must have no taskbar button,
  // made again should the system have destroyed it (with a parent another
  // program gave it).
  HWND (*buttonlessOwner)() = nullptr;
  // Called when a window of the program may have been destroyed behind its
  // back: the host looks, once the current message is through.
  void (*windowMayBeLost)() = nullptr;
  // Called when another program changed a window that holds the screen
  // (HeardChange): the hold looks at once the current message is through.
  void (*heldWindowChanged)(WindowChange change) = nullptr;
  // The registered message by which one lock window asks another how often
  // its hold has run, and the count this process's lock window answers.
  UINT holdBeatsMessage = 0;
  std::uint32_t (*holdBeats)() = nullptr;
  // The locked process this one stands in for (StartArguments), or null.
  HANDLE standsInFor = nullptr;
};

}  // namespace tavirel::win32
