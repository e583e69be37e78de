/*
 * Helpers for end-to-end tests that find a process's windows, read their class, text, styles and
 * geometry, and check what lies on top of the screen. Window lists come from EnumWindows and
 * EnumChildWindows, with callbacks that fill a vector passed through LPARAM. Text and hit tests go
 * through SendWithin, so a hung window yields an empty or missing answer instead of blocking the
 * test. The Describe and NotOnTop helpers turn window state into readable strings for failure
 * messages.
 */
#include "tests/e2e/window_queries.h"

#include <algorithm>
#include <cstdio>
#include <cwctype>

#include "tests/e2e/program_texts.h"
#include "tests/e2e/text.h"
#include "tests/e2e/waiting.h"

namespace tavirel::e2e {

namespace {

// Carries the process id into the callback and the matches out, through EnumWindows' LPARAM; it
// must outlive the EnumWindows call, so it lives on the caller's stack.
struct EnumState {
  DWORD processId = 0;
  std::vector<HWND> windows;
};

// EnumWindows' callback: keeps the windows of state's process.
BOOL CALLBACK CollectTopLevel(HWND window, LPARAM param) {
  auto* state = reinterpret_cast<EnumState*>(param);
  DWORD owner = 0;
  ::GetWindowThreadProcessId(window, &owner);
  // Returning TRUE keeps the enumeration going, so every top-level window is checked.
  if (owner == state->processId) state->windows.push_back(window);
  return TRUE;
}

// EnumChildWindows' callback: keeps every window.
BOOL CALLBACK CollectChild(HWND window, LPARAM param) {
  reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
  return TRUE;
}

// Sizes are compared first, so std::equal never reads past the end of b; each character pair is
// then compared through towlower.
bool SameIgnoringCase(std::wstring_view a, std::wstring_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](wchar_t x, wchar_t y) { return std::towlower(x) == std::towlower(y); });
}

// The window's text as another process reads it; empty when it does not answer.
std::wstring WideTextOf(HWND window) {
  DWORD_PTR length = 0;
  // A window that does not reply within SendWithin's limit gives an empty string rather than
  // stalling the caller.
  if (!SendWithin(window, WM_GETTEXTLENGTH, 0, 0, &length)) return {};
  // One extra slot, because WM_GETTEXT's buffer size counts the terminating null: a length of 5
  // gives a buffer of 6, passed as wParam 6.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!SendWithin(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                  &copied)) {
    return {};
  }
  // Keeps only what was copied, and never more than the reported length, which drops the null
  // slot: with a buffer of 6 and 5 copied, the size becomes 5.
  text.resize(std::min<std::size_t>(copied, text.size() - 1));
  return text;
}

}  // namespace

std::vector<HWND> TopLevelWindows(DWORD processId) {
  EnumState state{processId, {}};
  ::EnumWindows(&CollectTopLevel, reinterpret_cast<LPARAM>(&state));
  return state.windows;
}

std::vector<HWND> VisibleTopLevelWindows(DWORD processId) {
  std::vector<HWND> visible;
  for (HWND window : TopLevelWindows(processId)) {
    if (::IsWindowVisible(window)) visible.push_back(window);
  }
  return visible;
}

// With no windows at all, all_of returns true.
bool HasNoWindowButTheWatchdogs(DWORD processId) {
  const std::vector<HWND> windows = TopLevelWindows(processId);
  // The system gives each thread that makes windows an input method window
  // of its own (class "IME"), the watchdog's too.
  return std::all_of(windows.begin(), windows.end(), [](HWND window) {
    const std::wstring name = ClassOf(window);
    return name == kWatchdogCoverClass || name == L"IME";
  });
}

HWND FindTopLevelWindow(DWORD processId, std::wstring_view caption) {
  for (HWND window : TopLevelWindows(processId)) {
    // The caption must match exactly, case included; the first match in enumeration order wins.
    if (WideTextOf(window) == caption) return window;
  }
  return nullptr;
}

std::vector<HWND> Descendants(HWND parent) {
  std::vector<HWND> children;
  // EnumChildWindows reaches every descendant, not just direct children; a null parent gives an
  // empty list without enumerating.
  if (parent) ::EnumChildWindows(parent, &CollectChild, reinterpret_cast<LPARAM>(&children));
  return children;
}

HWND FindChild(HWND parent, std::wstring_view className, std::wstring_view text) {
  for (HWND child : Descendants(parent)) {
    // The class is compared without case and the text exactly.
    if (SameIgnoringCase(ClassOf(child), className) && WideTextOf(child) == text) return child;
  }
  return nullptr;
}

std::vector<HWND> ChildrenOfClass(HWND parent, std::wstring_view className) {
  std::vector<HWND> found;
  for (HWND child : Descendants(parent)) {
    if (SameIgnoringCase(ClassOf(child), className)) found.push_back(child);
  }
  return found;
}

std::vector<HWND> DialogBoxes(DWORD processId, std::wstring_view caption) {
  std::vector<HWND> boxes;
  for (HWND window : VisibleTopLevelWindows(processId)) {
    // "#32770" is the system class of standard dialog boxes; an empty caption accepts every
    // visible one.
    if (ClassOf(window) == L"#32770" && (caption.empty() || WideTextOf(window) == caption)) {
      boxes.push_back(window);
    }
  }
  return boxes;
}

bool SendWithin(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD_PTR* result) {
  DWORD_PTR ignored = 0;
  // SMTO_ABORTIFHUNG with a 5000 ms limit makes this return false for a hung thread or a slow
  // reply; a null result is redirected to a local.
  return ::SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, 5000,
                               result ? result : &ignored) != 0;
}

bool Answers(HWND window) {
  // WM_NULL does nothing, so any reply only proves the window's thread is handling messages.
  return SendWithin(window, WM_NULL, 0, 0);
}

std::wstring ClassOf(HWND window) {
  wchar_t name[256];
  const int length = ::GetClassNameW(window, name, 256);
  // On failure GetClassNameW returns 0, giving an empty string; max guards the length against
  // going below zero.
  return std::wstring(name, static_cast<std::size_t>(std::max(length, 0)));
}

std::string TextOf(HWND window) {
  return Utf8(WideTextOf(window));
}

// Unlike WideTextOf, this keeps "no reply" (nullopt) apart from an empty text (0).
std::optional<int> TextLengthOf(HWND window) {
  DWORD_PTR length = 0;
  if (!SendWithin(window, WM_GETTEXTLENGTH, 0, 0, &length)) return std::nullopt;
  return static_cast<int>(length);
}

bool HasExStyle(HWND window, DWORD exStyle) {
  // True only when every bit of exStyle is set, so combined flags require all of them.
  return (static_cast<DWORD>(::GetWindowLongW(window, GWL_EXSTYLE)) & exStyle) == exStyle;
}

bool HasStyle(HWND window, DWORD style) {
  return (static_cast<DWORD>(::GetWindowLongW(window, GWL_STYLE)) & style) == style;
}

RECT WindowRectOf(HWND window) {
  RECT r{};
  ::GetWindowRect(window, &r);
  return r;
}

// GetClientRect's rectangle starts at 0,0; MapWindowPoints moves both corners, the two POINTs
// inside RECT, into screen coordinates.
RECT ClientRectOnScreen(HWND window) {
  RECT r{};
  ::GetClientRect(window, &r);
  ::MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

int Width(const RECT& r) {
  return r.right - r.left;
}

int Height(const RECT& r) {
  return r.bottom - r.top;
}

// Integer halves round toward zero: left 10 and width 5 give x 12.
POINT Centre(const RECT& r) {
  return {r.left + Width(r) / 2, r.top + Height(r) / 2};
}

RECT MonitorRectOf(HWND window) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  ::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info);
  return info.rcMonitor;
}

namespace {

BOOL CALLBACK CollectMonitor(HMONITOR monitor, HDC, RECT*, LPARAM list) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  // A monitor whose info cannot be read is skipped, and enumeration continues.
  if (::GetMonitorInfoW(monitor, &info)) {
    reinterpret_cast<std::vector<RECT>*>(list)->push_back(info.rcMonitor);
  }
  return TRUE;
}

}  // namespace

std::vector<RECT> Monitors() {
  std::vector<RECT> monitors;
  ::EnumDisplayMonitors(nullptr, nullptr, &CollectMonitor, reinterpret_cast<LPARAM>(&monitors));
  return monitors;
}

std::string Describe(const RECT& r) {
  char text[96];
  std::snprintf(text, sizeof text, "(%ld,%ld)-(%ld,%ld) %ldx%ld", static_cast<long>(r.left),
                static_cast<long>(r.top), static_cast<long>(r.right), static_cast<long>(r.bottom),
                static_cast<long>(Width(r)), static_cast<long>(Height(r)));
  return text;
}

std::string Describe(HWND window) {
  if (!window) return "no window";
  DWORD processId = 0;
  ::GetWindowThreadProcessId(window, &processId);
  char handle[32];
  std::snprintf(handle, sizeof handle, "%p", static_cast<void*>(window));
  // The text is read through a timed message, so describing a hung window still completes.
  return std::string("window ") + handle + " class \"" + Utf8(ClassOf(window)) + "\" text \"" +
         TextOf(window) + "\" of process " + std::to_string(processId) + " at " +
         Describe(WindowRectOf(window)) + (::IsWindowVisible(window) ? ", visible" : ", hidden");
}

// Gives an empty string when the window is topmost and no visible non-topmost window precedes it
// in z-order, otherwise the reason it is not on top.
std::string NotOnTop(HWND window) {
  if (!::IsWindow(window)) return "the window does not exist";
  if (!HasExStyle(window, WS_EX_TOPMOST)) return "the window is not WS_EX_TOPMOST";
  // GW_HWNDPREV walks upward, so every window visited lies above the one checked.
  for (HWND above = ::GetWindow(window, GW_HWNDPREV); above;
       above = ::GetWindow(above, GW_HWNDPREV)) {
    if (::IsWindowVisible(above) && !HasExStyle(above, WS_EX_TOPMOST)) {
      return "a window that is not topmost lies above it: " + Describe(above);
    }
  }
  return {};
}

// Samples a 5x5 grid at the cell centres, tenths 1, 3, 5, 7 and 9: a monitor from x 0 with width
// 1920 gives columns 192, 576, 960, 1344 and 1728. Each entry holds the process of the topmost
// visible window covering that point, or 0 if none does.
std::array<DWORD, 25> ProcessesOnTop(const RECT& monitor) {
  std::array<POINT, 25> points{};
  for (int row = 0; row < 5; ++row) {
    for (int column = 0; column < 5; ++column) {
      points[static_cast<std::size_t>(row * 5 + column)] = {
          monitor.left + Width(monitor) * (2 * column + 1) / 10,
          monitor.top + Height(monitor) * (2 * row + 1) / 10};
    }
  }
  std::array<DWORD, 25> onTop{};
  std::size_t left = points.size();
  // GetTopWindow(nullptr) starts at the top of the z-order and GW_HWNDNEXT moves down; the loop
  // stops once all 25 points are claimed.
  for (HWND window = ::GetTopWindow(nullptr); window && left > 0;
       window = ::GetWindow(window, GW_HWNDNEXT)) {
    RECT place{};
    if (!::IsWindowVisible(window) || !::GetWindowRect(window, &place)) continue;
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    for (std::size_t i = 0; i < points.size(); ++i) {
      // Only the first, and so highest, window covering a point claims it.
      if (onTop[i] == 0 && ::PtInRect(&place, points[i])) {
        onTop[i] = process;
        --left;
      }
    }
  }
  return onTop;
}

HWND RootWindowAt(POINT point) {
  HWND hit = ::WindowFromPoint(point);
  // GA_ROOT climbs from a child control to its top-level window.
  return hit ? ::GetAncestor(hit, GA_ROOT) : nullptr;
}

HWND FocusOfThreadOf(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  // The focus comes from the thread that owns the window; it is null when the call fails or the
  // thread has no focused window.
  if (!::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &info)) return nullptr;
  return info.hwndFocus;
}

std::string WhatLiesUnder(HWND control) {
  return "under its middle lies " + Describe(::WindowFromPoint(Centre(WindowRectOf(control))));
}

namespace {

// The part of the window's frame at a screen point, as WM_NCHITTEST tells it.
LRESULT HitTest(HWND window, POINT point) {
  DWORD_PTR part = HTNOWHERE;
  // WM_NCHITTEST packs screen coordinates as signed 16-bit values; the short casts keep negative
  // coordinates on monitors left of or above the primary one.
  const LPARAM at = MAKELPARAM(static_cast<short>(point.x), static_cast<short>(point.y));
  // A window that does not reply counts as HTNOWHERE.
  if (!SendWithin(window, WM_NCHITTEST, 0, at, &part)) return HTNOWHERE;
  return static_cast<LRESULT>(part);
}

}  // namespace

// Finds a screen point inside the given hit-test part of the caption, or nullopt when the scans do
// not meet it.
std::optional<POINT> CaptionPartCentre(HWND window, LRESULT part) {
  const RECT frame = WindowRectOf(window);
  const RECT client = ClientRectOnScreen(window);
  // The middle of the positions in [from, to) where `at` is over the part.
  const auto middleOfPart = [&](LONG from, LONG to, auto at) -> std::optional<LONG> {
    std::optional<LONG> first;
    LONG last = 0;
    for (LONG i = from; i < to; ++i) {
      if (HitTest(window, at(i)) != part) continue;
      if (!first) first = i;
      last = i;
    }
    if (!first) return std::nullopt;
    // Gaps between hits are ignored: hits from 100 through 130 give 115.
    return (*first + last) / 2;
  };
  // Across the caption's middle, which lies between the frame's top and the
  // client area, then down through the middle of the part found there.
  const LONG row = (frame.top + client.top) / 2;
  const std::optional<LONG> column = middleOfPart(frame.left, frame.right, [&](LONG x) {
    return POINT{x, row};
  });
  if (!column) return std::nullopt;
  // The second scan runs down the found column, from the frame's top to the client area's top, to
  // centre the point vertically.
  const std::optional<LONG> middle = middleOfPart(frame.top, client.top, [&](LONG y) {
    return POINT{*column, y};
  });
  if (!middle) return std::nullopt;
  return POINT{*column, *middle};
}

bool StaysHidden(HWND window, std::chrono::milliseconds duration) {
  const auto end = std::chrono::steady_clock::now() + duration;
  // Polls every 5 ms and returns false as soon as the window shows; the do-while checks at least
  // once even for a zero duration.
  do {
    if (::IsWindowVisible(window)) return false;
    Pause(5ms);
  } while (std::chrono::steady_clock::now() < end);
  return true;
}

}  // namespace tavirel::e2e
