// A modal prompt with an edit box, OK and Cancel, owned by a window.
#pragma once

#include <functional>

#include "forms/text.h"
#include "program/system/windows_api.h"

namespace tavirel::win32 {

struct InputBoxRequest {
  TextView prompt;  // may run over several lines
  TextView title;
  TextView defaultText;            // shown selected, so that typing replaces it
  const LOGFONTW* font = nullptr;  // the dialog's font; one that shows Chinese
  int dpiY = 96;
  // Whether an answer (OK, Cancel, Enter, Esc, the close box) is taken now;
  // one that is not is ignored, and the box stays open as it was.
  std::function<bool()> takesAnswer;
};

// Runs the dialog. Returns the edit box's text on OK (or Enter), and the empty
// text on Cancel, Esc or the close box.
Text RunInputBox(HINSTANCE module, HWND owner, const InputBoxRequest& request);

}  // namespace tavirel::win32
