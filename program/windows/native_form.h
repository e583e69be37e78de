// The native window of one loaded Form: a top-level window built from the
// form's design, its controls as standard child windows and its timers. It
// mirrors what the runtime tells it and reports what the user and the system
// do; it decides nothing about the form's life. How its surfaces look is
// FormPainter's; what a lock window puts back of itself is window_hold.h's.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "forms/form.h"
#include "forms/runtime.h"
#include "forms/screen.h"
#include "forms/window_system.h"
#include "program/system/handles.h"
#include "program/windows/cover_window.h"
#include "program/windows/form_painter.h"
#include "program/windows/gdi_cache.h"
#include "program/windows/held_window.h"
#include "program/windows/window_context.h"

namespace tavirel::win32 {

// Owned through a shared pointer: each message into its windows holds on to
// it, so that a handler that unloads the form (and so lets the host drop it)
// can return through it safely, whichever message loop dispatched it.
class NativeForm : public std::enable_shared_from_this<NativeForm> {
 public:
  // Registers the window classes of forms and picture boxes; false on failure.
  static bool RegisterClasses(HINSTANCE module);
  // The hidden owner of forms without a taskbar button (see WindowContext).
  static HWND CreateButtonlessOwner(HINSTANCE module);

  NativeForm(Form& form, Runtime& runtime, const WindowContext& context);
  ~NativeForm();
  NativeForm(const NativeForm&) = delete;
  NativeForm& operator=(const NativeForm&) = delete;

  // Creates the window hidden, with its controls as they stand now and the
  // timers started meanwhile running; false when the system could not make it.
  bool Create();
  // Whether Create was called: a form's window may be made after its load
  // (Win32Host puts some off during the start).
  bool Made() const { return made_; }

  Form& form() const { return form_; }
  HWND Window() const { return window_.get(); }
  HICON Icon() const { return smallIcon_.get(); }

  // The first show after a load takes the foreground whatever `activate` says.
  void Show(bool activate);
  void Hide();
  void Restore();
  // The window and its covers as WindowSystem::LookAt and Fix see them:
  // index 0 is the window, 1 and on its covers.
  std::size_t HeldWindowCount() const { return 1 + covers_.size(); }
  SeenWindow LookAt(std::size_t index, bool thorough);
  // Whether `window` is one this form holds the screen with: its own window
  // when it locks the screen, or one of its covers.
  bool Holds(HWND window) const;
  Outcome Fix(std::size_t index, const WindowFixes& fixes);
  // Covers these monitors, and only these (see WindowSystem::SetCovers).
  void SetCovers(const std::vector<ScreenRect>& monitors);
  // Destroys the native window. The object stays while a handler of this
  // window is on the stack, but reports nothing any more.
  void Destroy();
  // Reports nothing and touches the form no more, before the windows go at exit.
  void Mute();
  // Whether the window is gone without the program's Destroy: destroyed by
  // the system behind the program's back, or let go of (Abandon).
  bool Lost() const { return made_ && !::IsWindow(window_.get()); }
  // Lets go of a lost window without destroying anything.
  void Abandon();

  void ControlChanged(Control& control, ControlProperty property);
  void StartTimer(Control& timer);
  void StopTimer(Control& timer);

 private:
  struct NativeControl {
    Control* control = nullptr;
    int id = 0;             // child window id and timer id
    HWND window = nullptr;  // owned by its parent window; none for timers and images
    // Shown or hidden while its picture box was hidden: the window follows
    // when the box is shown.
    bool visibilityPending = false;
    // A timer started while the form had no window yet: it runs once it has.
    bool timerPending = false;
  };

  // Posted to a form whose focused control was hidden: focus the first
  // visible tab stop once the current change is complete.
  static constexpr UINT kFixFocusMessage = WM_APP + 1;

  // The one window procedure of forms and picture boxes, and what it does.
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT Receive(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnFormMessage(UINT message, WPARAM wParam, LPARAM lParam);
  // Whether the window carries out a system command (SC_*) it is sent now.
  bool TakesSystemCommand(WPARAM command) const;
  LRESULT OnPanelMessage(HWND panel, UINT message, WPARAM wParam, LPARAM lParam);
  // Messages that forms and picture boxes handle alike, as parents of controls.
  bool OnParentMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
  // WM_ERASEBKGND, WM_PRINTCLIENT and WM_PAINT of a surface: the form (an
  // empty `container`) or a picture box.
  bool OnSurfaceMessage(HWND surface, std::string_view container, UINT message, WPARAM wParam,
                        LRESULT& result);

  std::unique_ptr<CoverWindow> MakeCover(const ScreenRect& monitor);
  void CreateChildren(std::string_view container, HWND parent);
  HWND CreateControl(NativeControl& native, HWND parent);
  void ReportSize(WindowState state);
  void ReportCurrentSize();
  void OnActivate(WPARAM wParam);
  void FixFocus();
  HWND FirstTabStop() const;
  void ApplyPendingVisibility(const NativeControl& box);

  NativeControl* Find(const Control& control);
  NativeControl* ByWindow(HWND window);
  NativeControl* ById(UINT_PTR id);
  NativeControl* ByName(std::string_view name);
  HWND SurfaceWindow(std::string_view container);

  Form& form_;
  Runtime& runtime_;
  const WindowContext& context_;
  GdiCache gdi_;
  FormPainter painter_;
  HeldWindowDesign held_;    // what a held window is put back to
  HWND hwnd_ = nullptr;      // the window, also while it is being created and destroyed
  bool muted_ = false;       // destroyed or being destroyed: no more events
  bool destroying_ = false;  // inside the program's own DestroyWindow of it
  // The whole monitor the window is on, measured again when it moved or
  // was sized, or the display changed.
  RECT monitor_{};
  bool monitorStale_ = true;
  bool made_ = false;
  bool settingText_ = false;  // the runtime's own text change, not an edit by the user
  bool shownOnce_ = false;
  bool sizeReported_ = false;
  HWND lastFocus_ = nullptr;  // the control that had the focus when the window was deactivated

  std::vector<NativeControl> controls_;  // in the order of form_.Controls()
  std::vector<std::unique_ptr<CoverWindow>> covers_;
  UniqueIcon bigIcon_;
  UniqueIcon smallIcon_;
  // The console display's notices, asked for this window (standby_notice.h).
  UniquePowerNotify displayNotices_;
  // Last, so that it is destroyed first: its children use the fonts and
  // brushes of gdi_ and painter_.
  UniqueWindow window_;
};

}  // namespace tavirel::win32
