// The idle monitor: a window that keeps itself hidden and, once a second,
// checks whether the time of the last keyboard or mouse input has changed.
// When it has stayed the same for 180 000 ms as measured from the moment the
// monitor noticed it, the lock window is shown, again at every tick until
// new input comes. The lock window is also shown when the machine is about
// to sleep or turns its display off: the screen comes back locked, whoever
// wakes it. The monitor runs exactly while this window is loaded.
#pragma once

#include <cstdint>

#include "forms/form.h"
#include "forms/host.h"

namespace tavirel {

const FormDesign& Form3Design();

inline constexpr std::uint32_t kIdleLimitMs = 180000;

class Form3 : public Form {
 public:
  Form3(Runtime& runtime, Form& lockWindow);

  LastInputInfo InputInfo;
  // The tick count at the check that first saw the stamp now in LastStamp.
  std::uint32_t StampSeenAt = 0;
  // The last-input stamp seen last.
  std::uint32_t LastStamp = 0;

  void Form_Load() override;
  void Form_Standby() override;  // locks as an idle lock does
  void Command1_Click();         // "开启监控模式(隐藏)": hides the window
  void Timer2_Timer();           // the idle check, once a second
  void Timer3_Timer();           // hides the window again

  Control& Timer3;

 private:
  Form& lockWindow_;
};

}  // namespace tavirel
