// The system's word that the screen is about to go dark: the machine is
// going to sleep or hibernate (PBT_APMSUSPEND, sent to every top-level
// window), or the console display was turned off, which is how a machine
// that stays on in its standby (modern standby) and the display timeout
// say it (a power-setting notice, sent to the windows that asked for it).
#pragma once

#include "program/system/handles.h"

namespace tavirel::win32 {

// Asks for the console display's notices to be sent to `window`; nothing
// where the system has none.
UniquePowerNotify ListenForTheDisplay(HWND window);

// Whether a WM_POWERBROADCAST says that the screen goes dark now. Any
// program can send this message with any parameters: a power-setting notice
// is read only where its pointer leads to memory of this process that can be
// read, and only one about the console display counts. So a forged message
// can at most lock the screen, and a malformed one is passed over.
bool SaysStandby(WPARAM event, LPARAM data);

}  // namespace tavirel::win32
