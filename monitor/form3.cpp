#include "monitor/form3.h"

#include "app/runtime.h"

namespace tavirel {

const FormDesign& Form3Design() {
  using K = ControlKind;
  static const FormDesign design{
      .name = "Form3",
      .caption = u"Tavirel监控模式",
      .clientLeft = 7695,
      .clientTop = 6285,
      .clientWidth = 1920,
      .clientHeight = 345,
      .frame = FrameStyle::ToolWindow,
      .controls =
          {
              {.name = "Command1",
               .kind = K::CommandButton,
               .text = u"开启监控模式(隐藏)",
               .left = 0,
               .top = 0,
               .width = 1935,
               .height = 375,
               .tabIndex = 0},
              {.name = "Timer3", .kind = K::Timer, .interval = 10},
              {.name = "Timer2", .kind = K::Timer, .interval = 1000},
              {.name = "Timer1", .kind = K::Timer},
          },
  };
  return design;
}

Form3::Form3(Runtime& runtime, Form& lockWindow)
    : Form(runtime, Form3Design()), Timer3(ControlNamed("Timer3")), lockWindow_(lockWindow) {
  Handle(ControlNamed("Command1"), &Form3::Command1_Click);
  Handle(ControlNamed("Timer2"), &Form3::Timer2_Timer);
  Handle(Timer3, &Form3::Timer3_Timer);
}

void Form3::Form_Load() {
  Timer3.SetInterval(10);
  ShowOncePerLoadedWindow(runtime(), lockWindow_, [] {});
}

void Form3::Command1_Click() {
  runtime().Hide(*this);
}

void Form3::Timer3_Timer() {
  runtime().Hide(*this);
}

void Form3::Timer2_Timer() {
  Host& host = runtime().host();
  InputInfo.cbSize = sizeof InputInfo;
  host.GetLastInputInfo(InputInfo);
  if (InputInfo.dwTime != LastStamp) {
    LastStamp = InputInfo.dwTime;
    StampSeenAt = host.GetTickCount();
    return;
  }
  // Unsigned subtraction gives the true elapsed time across the wrap of the
  // tick count at 2^32, and nothing special happens at 2^31.
  const std::uint32_t idle = host.GetTickCount() - StampSeenAt;
  if (idle >= kIdleLimitMs) runtime().Show(lockWindow_);
}

}  // namespace tavirel
