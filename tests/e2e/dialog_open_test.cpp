// The lock window while one of the control panel's dialogs is open. A
// message box runs a message loop of its own, and a user may leave one open
// and walk away: the idle lock then comes and goes inside that loop all day.
// The lock window must take the keyboard as it always does, and each lock
// window unloaded must give back its memory at once, not when the dialog
// closes.
//
// The panel is disabled behind its message box, so no click of a user's can
// lock from it; the tests send its "开启锁屏" a click instead, which raises
// the lock window inside the message box's loop just as the idle monitor's
// tick does after three minutes without input.
#include <gtest/gtest.h>

#include "tests/e2e/panel_driver.h"
#include "tests/e2e/program_view.h"
#include "tests/e2e/resource_use.h"
#include "tests/e2e/tavirel_fixture.h"

namespace tavirel::e2e {
namespace {

constexpr std::wstring_view kStartMonitor = L"开启监控模式";
constexpr std::string_view kMonitorAlreadyOnText = "监控已经打开";

class DialogOpen : public TavirelTest {
 protected:
  // Started, unlocked, and the panel brought up from its icon.
  void SetUp() override {
    TavirelTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(StartLocked(app_));
    ASSERT_NO_FATAL_FAILURE(Unlock(app_.lock));
    const std::optional<ControlPanel> panel = FindControlPanel(app_.process->Id());
    ASSERT_TRUE(panel.has_value()) << "no control panel";
    panel_ = *panel;
    ASSERT_TRUE(OpenControlPanel(panel_)) << "the panel does not come up";
  }

  // "开启监控模式" while the monitor runs: the message box "监控已经打开".
  void OpenMessageBox() {
    const HWND startMonitor = FindChild(panel_.window, L"Button", kStartMonitor);
    ASSERT_NE(startMonitor, nullptr);
    ASSERT_TRUE(ClickUntilItTakes(startMonitor, [&] {
      return !DialogsOf(app_.process->Id()).empty();
    })) << "\"开启监控模式\" opens no message box";
    dialog_ = WaitForDialog(app_.process->Id(), kLockCaption);
    ASSERT_NE(dialog_, nullptr);
    ASSERT_EQ(MessageOf(dialog_), kMonitorAlreadyOnText);
  }

  // The lock window, raised while the dialog's loop runs (see the top).
  void Lock(LockScreen& lock) {
    DWORD_PTR result = 0;
    ASSERT_NE(::SendMessageTimeoutW(
                  panel_.window, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(panel_.lockNow), BN_CLICKED),
                  reinterpret_cast<LPARAM>(panel_.lockNow), SMTO_ABORTIFHUNG, 5000, &result),
              0)
        << "the panel does not answer";
    ASSERT_NO_FATAL_FAILURE(WaitForUnlockPanel(*app_.process, lock));
  }

  void UnlockByClick(const LockScreen& lock) {
    ASSERT_NO_FATAL_FAILURE(TypeIntoBox(lock, L"abc"));
    ASSERT_TRUE(ClickUntilItTakes(lock.button, [&] { return !::IsWindow(lock.window); }))
        << "the lock window is still there after the right password";
  }

  ResourceUse Measure() {
    const std::optional<ResourceUse> use = MeasureResourceUse(app_.process->Id());
    EXPECT_TRUE(use.has_value()) << "cannot read the resource use of the program";
    return use.value_or(ResourceUse{});
  }

  RunningProgram app_;
  ControlPanel panel_;
  HWND dialog_ = nullptr;
};

// The keyboard alone: the password, Tab to "确定", Space to press it.
TEST_F(DialogOpen, TabAndSpaceUnlockWithAndWithoutAPanelDialogOpen) {
  for (const bool withDialog : {false, true}) {
    SCOPED_TRACE(withDialog ? "a message box of the panel open" : "no dialog open");
    if (withDialog) {
      ASSERT_NO_FATAL_FAILURE(OpenMessageBox());
    }
    LockScreen lock;
    ASSERT_NO_FATAL_FAILURE(Lock(lock));
    ASSERT_NO_FATAL_FAILURE(TypeIntoBox(lock, L"abc"));
    Press(VK_TAB);
    ASSERT_TRUE(WaitUntil([&] { return FocusOfThreadOf(lock.window) == lock.button; }))
        << "Tab leaves the focus at " << Describe(FocusOfThreadOf(lock.window));
    Press(VK_SPACE);
    EXPECT_TRUE(WaitUntil([&] { return !::IsWindow(lock.window); }))
        << "Space on \"确定\" does not unlock; the box holds "
        << TextLengthOf(lock.box).value_or(-1) << " characters";
  }
  EXPECT_TRUE(::IsWindowVisible(dialog_)) << "the message box is still open";
}

// Each lock window holds its picture decoded and scaled to the screen, some
// 13 MB and a dozen GDI objects: cycles that kept them until the dialog
// closed would grow by that much each.
TEST_F(DialogOpen, LockCyclesWithAPanelMessageBoxOpenKeepMemoryFlat) {
  constexpr int kWarmUpCycles = 2;
  constexpr int kCycles = 8;
  constexpr long kGdiSlack = 8;
  constexpr std::uint64_t kPrivateBytesSlack = 4 << 20;
  ASSERT_NO_FATAL_FAILURE(OpenMessageBox());
  for (int i = 0; i < kWarmUpCycles; ++i) {
    LockScreen lock;
    ASSERT_NO_FATAL_FAILURE(Lock(lock));
    ASSERT_NO_FATAL_FAILURE(UnlockByClick(lock));
  }
  Pause(500ms);
  const ResourceUse base = Measure();
  for (int i = 0; i < kCycles; ++i) {
    LockScreen lock;
    ASSERT_NO_FATAL_FAILURE(Lock(lock));
    ASSERT_NO_FATAL_FAILURE(UnlockByClick(lock));
  }
  ResourceUse end{};
  const bool flat = WaitUntil(
      [&] {
        end = Measure();
        return end.gdiObjects <= base.gdiObjects + kGdiSlack &&
               end.privateBytes <= base.privateBytes + kPrivateBytesSlack;
      },
      5s);
  EXPECT_TRUE(flat) << kCycles << " cycles took the program from " << Describe(base) << " to "
                    << Describe(end) << " (" << Sources(end) << ")";
  EXPECT_TRUE(::IsWindowVisible(dialog_)) << "the message box is still open";
}

}  // namespace
}  // namespace tavirel::e2e
