// Windows as another program sees them from outside: found by process,
// caption and class, read through messages with a time limit, measured on
// the screen, and what lies above, under and in front of them.
#pragma once

#include <windows.h>

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavirel::e2e {

// The process's top-level windows (owned ones included), topmost first.
std::vector<HWND> TopLevelWindows(DWORD processId);
std::vector<HWND> VisibleTopLevelWindows(DWORD processId);
// Whether the process has no top-level window but a watchdog's (its cover,
// hidden or shown) and the system's input method window: true for a
// watchdog, and for a process with no window.
bool HasNoWindowButTheWatchdogs(DWORD processId);
// The first top-level window of the process with exactly this caption, or null.
HWND FindTopLevelWindow(DWORD processId, std::wstring_view caption);
// Every window below `parent`, at any depth.
std::vector<HWND> Descendants(HWND parent);
// The first window below `parent` of the class (case-insensitive) with exactly this text.
HWND FindChild(HWND parent, std::wstring_view className, std::wstring_view text);
std::vector<HWND> ChildrenOfClass(HWND parent, std::wstring_view className);

// The visible dialog boxes (class "#32770") of the process: all of them, or
// those with this caption when one is given.
std::vector<HWND> DialogBoxes(DWORD processId, std::wstring_view caption = {});

// Sends the message as another program does and waits for the answer, at
// most a generous 5 s; false when the window's thread does not answer.
bool SendWithin(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                DWORD_PTR* result = nullptr);
// Whether the window's thread answers a message within that limit.
bool Answers(HWND window);

std::wstring ClassOf(HWND window);
// The text as another process reads it (WM_GETTEXT), in UTF-8 for readable failures.
std::string TextOf(HWND window);
// WM_GETTEXTLENGTH as another process reads it; nothing when the window does not answer.
std::optional<int> TextLengthOf(HWND window);
bool HasExStyle(HWND window, DWORD exStyle);
bool HasStyle(HWND window, DWORD style);
RECT WindowRectOf(HWND window);
// The client area in screen coordinates.
RECT ClientRectOnScreen(HWND window);
int Width(const RECT& r);
int Height(const RECT& r);
POINT Centre(const RECT& r);
// The whole monitor the window is on.
RECT MonitorRectOf(HWND window);
// Every monitor, whole.
std::vector<RECT> Monitors();
std::string Describe(HWND window);
std::string Describe(const RECT& r);

// Why the window is not on top of everything a user has open: empty when it
// is topmost (WS_EX_TOPMOST) and no visible window that is not topmost lies
// above it.
std::string NotOnTop(HWND window);
// The process of the window on top at each of 25 points over `monitor`, the
// middles of the parts of a 5 x 5 grid: of the first visible window in the
// z-order whose rectangle holds the point (WindowFromPoint passes over
// disabled windows and those transparent to clicks, which cover the screen
// all the same); 0 where no window lies. One walk of the z-order.
std::array<DWORD, 25> ProcessesOnTop(const RECT& monitor);
// The top-level window under a screen point.
HWND RootWindowAt(POINT point);
// The window of the thread that has the keyboard focus, and the active window.
HWND FocusOfThreadOf(HWND window);
// What lies under the middle of the control, for a failure that says why a
// click did not reach it.
std::string WhatLiesUnder(HWND control);

// The middle of the part of the window's frame that answers WM_NCHITTEST
// with `part` (HTMINBUTTON, HTCLOSE, ...) in its caption; nothing when the
// caption has no such part.
std::optional<POINT> CaptionPartCentre(HWND window, LRESULT part);

// Looks again and again for `duration` whether the window is visible: true
// when it was hidden at every look.
bool StaysHidden(HWND window, std::chrono::milliseconds duration);

}  // namespace tavirel::e2e
