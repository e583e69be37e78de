// A window of the program and its controls. Each window is one instance that
// lives as long as the program; loading and unloading it (through the
// Runtime) creates and destroys its native window, while the instance keeps
// its member values from one load to the next.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string_view>

#include "forms/design.h"
#include "forms/text.h"

namespace tavirel {

class Form;
class Runtime;

// What a control looks like at this moment; starts from its design at each load.
class Control {
 public:
  Control(Form& form, const ControlDesign& design);
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  Form& form() const { return form_; }
  const ControlDesign& design() const { return design_; }
  std::string_view Name() const { return design_.name; }
  ControlKind Kind() const { return design_.kind; }

  // Caption of a label or button and text of a text box are the same field.
  const Text& Caption() const { return text_; }
  const Text& GetText() const { return text_; }
  void SetCaption(TextView caption) { SetText(caption); }
  void SetText(TextView text);

  bool Visible() const { return visible_; }
  void SetVisible(bool visible);

  float Left() const { return left_; }
  float Top() const { return top_; }
  float Width() const { return width_; }
  float Height() const { return height_; }
  void SetLeft(float twips);
  void SetTop(float twips);
  void SetWidth(float twips);
  void SetHeight(float twips);

  // Timers: 0 stops the timer, any other value (re)starts it.
  unsigned Interval() const { return interval_; }
  void SetInterval(unsigned milliseconds);

  // The handler of the control's one event: a click for buttons, a tick for timers.
  void OnEvent(std::function<void()> handler) { handler_ = std::move(handler); }

 private:
  friend class Runtime;
  void ResetToDesign();
  void Changed();

  Form& form_;
  const ControlDesign& design_;
  std::function<void()> handler_;
  Text text_;
  bool visible_ = true;
  float left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  unsigned interval_ = 0;
};

// Sizes of a loaded window in twips, as the window system reports them.
struct FormMetrics {
  float scaleWidth = 0;  // client area
  float scaleHeight = 0;
  float width = 0;  // outer size, frame and caption included
  float height = 0;
  WindowState windowState = WindowState::Normal;
};

// Why a window is being unloaded.
enum class UnloadMode {
  CloseRequest,  // the frame's close command, Alt+F4, or a close message from elsewhere
  Code,          // an Unload in the program's own code
};

class Form {
 public:
  Form(Runtime& runtime, const FormDesign& design);
  virtual ~Form() = default;
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  std::string_view Name() const { return design_.name; }
  const FormDesign& design() const { return design_; }
  Runtime& runtime() const { return runtime_; }

  bool Loaded() const { return loaded_; }
  bool Visible() const { return visible_; }
  const FormMetrics& Metrics() const { return metrics_; }
  float ScaleWidth() const { return metrics_.scaleWidth; }
  float ScaleHeight() const { return metrics_.scaleHeight; }
  float Width() const { return metrics_.width; }
  float Height() const { return metrics_.height; }
  WindowState GetWindowState() const { return metrics_.windowState; }

  std::deque<Control>& Controls() { return controls_; }
  const std::deque<Control>& Controls() const { return controls_; }
  Control& ControlNamed(std::string_view name);

  virtual void Form_Load() {}
  virtual void Form_QueryUnload(UnloadMode /*mode*/, bool& /*cancel*/) {}
  // The window is about to be destroyed: the unload was not cancelled.
  virtual void Form_Unload() {}
  virtual void Form_Resize() {}
  // A mouse message over the window, with the low word of its position. A
  // notification icon's callback arrives here too, carrying the mouse
  // message that happened over the icon.
  virtual void Form_MouseMove(std::uint32_t /*lowWordOfPosition*/) {}
  // The taskbar was created anew (Explorer restarted): its icons are gone.
  virtual void Form_TaskbarCreated() {}
  // A window that locks the screen is being loaded: what this window shows
  // of what the lock keeps to itself (the password) it shows no more.
  virtual void Form_ScreenLocking() {}
  // The system is about to sleep or hibernate, or it turned the console
  // display off (the standby of a machine that does not sleep): the screen
  // goes dark now, and what it shows when it comes back was decided now.
  virtual void Form_Standby() {}

 protected:
  // Binds `handler`, a member function of the derived window, to the event of `control`.
  template <typename Derived>
  void Handle(Control& control, void (Derived::*handler)()) {
    Derived* self = static_cast<Derived*>(this);
    control.OnEvent([self, handler] { (self->*handler)(); });
  }

 private:
  friend class Runtime;

  Runtime& runtime_;
  const FormDesign& design_;
  std::deque<Control> controls_;  // a deque: controls never move once built
  bool loaded_ = false;
  bool loading_ = false;  // inside Form_Load
  bool visible_ = false;
  FormMetrics metrics_;
};

}  // namespace tavirel
