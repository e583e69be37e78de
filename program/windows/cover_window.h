// A window over a whole monitor that the lock window is not on, so that no
// click there reaches the desktop: topmost, without a frame or a taskbar
// button, never active, taking every click, and showing the lock window's
// picture scaled to the monitor. It belongs to the lock window and goes with
// it; what it puts back of itself is window_hold.h's.
#pragma once

#include "forms/screen.h"
#include "forms/window_hold.h"
#include "program/system/handles.h"
#include "program/windows/held_window.h"
#include "program/windows/window_context.h"

namespace tavirel::win32 {

class CoverWindow {
 public:
  static bool RegisterClass(HINSTANCE module);

  // `picture`: the lock window's picture at the monitor's size, or none for
  // a black cover; the cover owns it. Made() tells whether the system made
  // the window.
  CoverWindow(const WindowContext& context, const ScreenRect& monitor, UniqueBitmap picture);
  ~CoverWindow();
  CoverWindow(const CoverWindow&) = delete;
  CoverWindow& operator=(const CoverWindow&) = delete;

  bool Made() const { return static_cast<bool>(window_); }
  HWND Window() const { return window_.get(); }
  const ScreenRect& Monitor() const { return monitor_; }

  SeenWindow LookAt(bool thorough);
  void Fix(const WindowFixes& fixes);

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT Receive(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void Paint(HDC dc);
  // Whether a visible window of another process lies above the cover.
  bool Covered() const;

  ScreenRect monitor_;
  const WindowContext& context_;
  HeldWindowDesign held_;
  UniqueBitmap picture_;
  bool destroying_ = false;  // inside the program's own DestroyWindow of it
  UniqueWindow window_;
};

}  // namespace tavirel::win32
