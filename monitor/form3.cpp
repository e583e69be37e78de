#include "monitor/form3.h"

#include "forms/runtime.h"

namespace tavirel {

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

void Form3::Form_Standby() {
  runtime().Show(lockWindow_);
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
