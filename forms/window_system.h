// The native side of the windows: the runtime tells it what changed, and it
// reports what the user and the system did back to the Runtime. It holds no
// rule of its own about when windows load, show or tick.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "forms/form.h"
#include "forms/outcome.h"
#include "forms/screen.h"
#include "forms/window_hold.h"

namespace tavirel {

enum class ControlProperty { Text, Visible, Geometry };

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;

  // A window starts loading: create it hidden, with its controls as they
  // stand. False when it cannot be made (out of memory or of window
  // handles): the window then does not load.
  virtual bool CreateWindowFor(Form& form) = 0;
  virtual void DestroyWindowFor(Form& form) = 0;
  // Makes the window visible and, with `activate`, active (in front, with
  // the keyboard); the first time after a load, in its design's state.
  // Without `activate` the window keeps its place in the z-order, and one
  // shown for the first time comes up in its normal state.
  virtual void ShowWindowFor(Form& form, bool activate) = 0;
  virtual void HideWindowFor(Form& form) = 0;
  // Shows, activates and restores the window from the minimized state.
  virtual void RestoreWindowFor(Form& form) = 0;
  // The native handles of a loaded window and of its icon, as 32-bit values:
  // window and icon handles have 32 significant bits on 64-bit Windows too.
  virtual std::uint32_t WindowHandle(const Form& form) = 0;
  virtual std::uint32_t IconHandle(const Form& form) = 0;
  virtual void ControlChanged(Control& control, ControlProperty property) = 0;
  // The monitors, and the one the window is on (the nearest one).
  virtual std::vector<ScreenRect> Monitors() = 0;
  virtual ScreenRect MonitorOf(const Form& form) = 0;
  // Covers these rectangles, and only these, with windows that belong to the
  // form: topmost, no frame, no controls, never active, taking every click,
  // showing the form's picture. They go with the form. A cover that cannot
  // be made is reported as not existing (SeenWindow::exists).
  virtual void SetCovers(Form& form, const std::vector<ScreenRect>& rects) = 0;
  // The windows of a form that is kept in front (see window_hold.h): the
  // form's own window (index 0), then its covers.
  virtual std::size_t HeldWindowCount(const Form& form) = 0;
  // What the system shows of one of them now. Without `thorough`, the
  // fields that are looked at only on a thorough look keep their defaults.
  virtual SeenWindow LookAt(const Form& form, std::size_t index, bool thorough) = 0;
  // Puts back what FixesFor decided. Fails only when a window to be made
  // anew cannot be made.
  virtual Outcome Fix(Form& form, std::size_t index, const WindowFixes& fixes) = 0;
  // Asks the lock window of another process how often its hold has run;
  // returns its latest answer since the last question, nothing when it gave
  // none. Waits for nobody: the answer to this question comes later.
  virtual std::optional<std::uint32_t> AskBeats(ForeignWindow lock) = 0;
  // Whether a window of another program exists and is visible.
  virtual bool IsShown(ForeignWindow window) = 0;
  // Shows a window of another program that the hold hid, where it was,
  // without activating it and without waiting for its program.
  virtual void ShowAgain(ForeignWindow window) = 0;
  // Starts a timer, or restarts it, to tick every control.Interval() milliseconds.
  virtual void StartTimer(Control& timer) = 0;
  virtual void StopTimer(Control& timer) = 0;
  // No window is loaded any more: the process ends once the current event returns.
  virtual void Quit() = 0;
};

}  // namespace tavirel
