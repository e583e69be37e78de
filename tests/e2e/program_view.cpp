#include "tests/e2e/program_view.h"

#include <algorithm>

#include "tests/e2e/tavirel_fixture.h"

namespace tavirel::e2e {

namespace {

// The visible lock window of the process, if any.
HWND VisibleLockWindow(DWORD processId) {
  for (HWND window : VisibleTopLevelWindows(processId)) {
    if (ClassOf(window) == L"TavirelForm" && TextOf(window) == Utf8(kLockCaption)) return window;
  }
  return nullptr;
}

HWND VisibleButton(HWND window, std::wstring_view text) {
  const HWND button = FindChild(window, L"Button", text);
  return button && ::IsWindowVisible(button) ? button : nullptr;
}

}  // namespace

const char* Describe(LockPanel panel) {
  return panel == LockPanel::kUnlocking ? "the unlock panel" : "the set-password panel";
}

std::optional<LockPanel> WaitForLockPanel(DWORD processId, std::chrono::milliseconds timeout) {
  std::optional<LockPanel> shown;
  WaitUntil(
      [&] {
        const HWND window = VisibleLockWindow(processId);
        if (!window) return false;
        if (VisibleButton(window, kUnlockButtonText)) {
          shown = LockPanel::kUnlocking;
          return true;
        }
        // Every load starts on the set-password panel, which confirms the stored
        // password at the first tick of its countdown timer and then gives way
        // to the unlock panel. It stays only once its caption has moved on from
        // its design text and from the countdown's first value.
        const std::optional<SetPasswordPanel> set = FindSetPasswordPanel(processId);
        if (!set) return false;
        const std::string caption = TextOf(set->caption);
        if (caption == "请输入密码" || caption == "还有 1 秒执行锁屏！") return false;
        shown = LockPanel::kSetting;
        return true;
      },
      timeout);
  return shown;
}

std::optional<SetPasswordPanel> FindSetPasswordPanel(DWORD processId) {
  SetPasswordPanel found;
  found.window = VisibleLockWindow(processId);
  if (!found.window) return std::nullopt;
  found.confirm = VisibleButton(found.window, kConfirmButtonText);
  found.cancel = VisibleButton(found.window, kCancelButtonText);
  if (!found.confirm || !found.cancel) return std::nullopt;
  found.panel = ::GetParent(found.confirm);
  found.boxes = ChildrenOfClass(found.panel, L"Edit");
  std::sort(found.boxes.begin(), found.boxes.end(),
            [](HWND a, HWND b) { return WindowRectOf(a).top < WindowRectOf(b).top; });
  // The caption is the one static control that is not a box's label.
  for (HWND label : ChildrenOfClass(found.panel, L"Static")) {
    const std::string text = TextOf(label);
    if (text != "请输入密码:" && text != "请确认密码:") found.caption = label;
  }
  if (!found.caption || found.boxes.size() != 2) return std::nullopt;
  return found;
}

bool AsksForAPassword(const SetPasswordPanel& panel) {
  for (const HWND box : panel.boxes) {
    if (TextLengthOf(box) != 0) return false;
  }
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (!Click(panel.confirm)) return false;
    if (WaitUntil([&] { return TextOf(panel.caption) == kPasswordEmptyText; }, 2s)) return true;
  }
  return false;
}

std::optional<ControlPanel> FindControlPanel(DWORD processId) {
  ControlPanel found;
  found.window = FindTopLevelWindow(processId, kPanelCaption);
  if (!found.window) return std::nullopt;
  const std::vector<HWND> boxes = ChildrenOfClass(found.window, L"Edit");
  if (boxes.size() != 1) return std::nullopt;
  found.display = boxes.front();
  found.lockNow = FindChild(found.window, L"Button", kLockNowText);
  found.changePassword = FindChild(found.window, L"Button", kChangePasswordText);
  if (!found.lockNow || !found.changePassword) return std::nullopt;
  return found;
}

bool OpenControlPanel(const ControlPanel& panel) {
  if (!::IsWindowVisible(panel.window)) {
    ::PostMessageW(panel.window, WM_MOUSEMOVE, 0, WM_LBUTTONDBLCLK);
  }
  return WaitUntil([&] {
    return ::IsWindowVisible(panel.window) && !::IsIconic(panel.window) &&
           ::GetForegroundWindow() == panel.window;
  });
}

std::vector<HWND> DialogsOf(DWORD processId) {
  std::vector<HWND> dialogs;
  for (HWND window : VisibleTopLevelWindows(processId)) {
    if (ClassOf(window) == L"#32770") dialogs.push_back(window);
  }
  return dialogs;
}

HWND WaitForDialog(DWORD processId, std::wstring_view caption) {
  HWND found = nullptr;
  WaitUntil([&] {
    for (HWND dialog : DialogsOf(processId)) {
      if (TextOf(dialog) == Utf8(caption)) found = dialog;
    }
    return found != nullptr;
  });
  return found;
}

std::string MessageOf(HWND box) {
  std::string message;
  for (HWND label : ChildrenOfClass(box, L"Static")) {
    std::string text = TextOf(label);
    if (text.size() > message.size()) message = std::move(text);
  }
  return message;
}

bool CloseDialog(HWND dialog, std::wstring_view buttonText) {
  HWND button = nullptr;
  if (buttonText.empty()) {
    const std::vector<HWND> buttons = ChildrenOfClass(dialog, L"Button");
    if (buttons.size() == 1) button = buttons.front();
  } else {
    button = FindChild(dialog, L"Button", buttonText);
  }
  if (!button) return false;
  return ClickUntilItTakes(button,
                           [&] { return !::IsWindow(dialog) || !::IsWindowVisible(dialog); });
}

std::string ChangePassword(const Process& app, const ControlPanel& panel,
                           std::string_view password) {
  if (!OpenControlPanel(panel)) {
    ADD_FAILURE() << "the panel did not come up: " << Describe(panel.window);
    return {};
  }
  HWND box = nullptr;
  ClickUntilItTakes(panel.changePassword, [&] {
    for (HWND dialog : DialogsOf(app.Id())) {
      if (TextOf(dialog) == Utf8(kChangeBoxTitle)) box = dialog;
    }
    return box != nullptr;
  });
  if (!box) {
    ADD_FAILURE() << "no input box \"密码修改提示\"";
    return {};
  }
  const std::vector<HWND> edits = ChildrenOfClass(box, L"Edit");
  if (edits.size() != 1 || !WaitUntil([&] { return FocusOfThreadOf(box) == edits.front(); })) {
    ADD_FAILURE() << "the input box has no focused text box";
    return {};
  }
  // The suggested password is selected: typing replaces it.
  Type(Widen(password));
  if (!WaitUntil([&] { return TextOf(edits.front()) == password; })) {
    ADD_FAILURE() << "the input box holds \"" << TextOf(edits.front()) << "\"";
    return {};
  }
  if (!CloseDialog(box, L"确定")) {
    ADD_FAILURE() << "the input box did not take \"确定\"";
    return {};
  }
  const HWND message = WaitForDialog(app.Id(), kLockCaption);
  if (!message) {
    ADD_FAILURE() << "no message box after the change";
    return {};
  }
  std::string said = MessageOf(message);
  EXPECT_TRUE(CloseDialog(message)) << "the message box stays";
  return said;
}

}  // namespace tavirel::e2e
