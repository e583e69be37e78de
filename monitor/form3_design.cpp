// The idle monitor's design: a small tool window, hidden as soon as it
// shows, with its idle check and its hiding timer.
#include "monitor/form3.h"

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
              // Hides the window shown by another window's command: a tick of
              // the hidden window would hide it again.
              {.name = "Timer3", .kind = K::Timer, .interval = 10, .onlyWhileShown = true},
              {.name = "Timer2", .kind = K::Timer, .interval = 1000, .tolerance = 100},
              {.name = "Timer1", .kind = K::Timer},
          },
  };
  return design;
}

}  // namespace tavirel
