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

#include "tests/e2e/control_panel.h"
#include "tests/e2e/dialog_boxes.h"
#include "tests/e2e/resource_use.h"
#include "tests/e2e/tavirel_fixture.h"

namespace tavirel::e2e {
namespace {

class DialogOpen : public TavirelTest {
 protected:
  // Started, unlocked, and the panel brought up from its icon.
  void SetUp() override {
    TavirelTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(StartLocked(app_));
    ASSERT_NO_FATAL_FAILURE(app_.lock.Unlock());
    panel_ = ControlPanel::Find(app_.process->Id());
    ASSERT_TRUE(panel_.has_value()) << "no control panel";
    ASSERT_TRUE(panel_->ShowByIconMessage()) << "the panel does not come up";
  }

  // "开启监控模式" while the monitor runs: the message box "监控已经打开".
  void OpenMessageBox() {
    const HWND startMonitor = panel_->Button(kStartMonitorButton);
    ASSERT_NE(startMonitor, nullptr);
    ASSERT_TRUE(ClickUntilItTakes(startMonitor, [&] {
      return !DialogBoxes(app_.process->Id()).empty();
    })) << "\"开启监控模式\" opens no message box";
    const std::vector<HWND> boxes = MessageBoxWindow::WaitFor(app_.process->Id());
    ASSERT_FALSE(boxes.empty());
    dialog_ = boxes.back();
    ASSERT_EQ(MessageBoxWindow(dialog_).Text(), Utf8(kMonitorAlreadyOn));
  }

  // The lock window, raised while the dialog's loop runs (see the top).
  void Lock(LockWindow& lock) {
    ASSERT_TRUE(panel_->SendClick(panel_->LockNowButton())) << "the panel does not answer";
    ASSERT_NO_FATAL_FAILURE(lock.WaitForUnlockPanel(*app_.process));
  }

  // The right password typed and "确定" clicked until the lock window goes.
  void UnlockByClick(const LockWindow& lock) {
    ASSERT_NO_FATAL_FAILURE(lock.TypeIntoBox(L"abc"));
    ASSERT_TRUE(lock.ClickUnlockUntilGone())
        << "the lock window is still there after the right password";
  }

  // The program's resource use now, nothing counted where it cannot be read.
  ResourceUse Measure() {
    const std::optional<ResourceUse> use = MeasureResourceUse(app_.process->Id());
    EXPECT_TRUE(use.has_value()) << "cannot read the resource use of the program";
    return use.value_or(ResourceUse{});
  }

  RunningProgram app_;
  std::optional<ControlPanel> panel_;
  HWND dialog_ = nullptr;
};

// The keyboard alone: the password, Tab to "确定", Space to press it.
TEST_F(DialogOpen, TabAndSpaceUnlockWithAndWithoutAPanelDialogOpen) {
  for (const bool withDialog : {false, true}) {
    SCOPED_TRACE(withDialog ? "a message box of the panel open" : "no dialog open");
    if (withDialog) {
      ASSERT_NO_FATAL_FAILURE(OpenMessageBox());
    }
    LockWindow lock;
    ASSERT_NO_FATAL_FAILURE(Lock(lock));
    ASSERT_NO_FATAL_FAILURE(lock.TypeIntoBox(L"abc"));
    Press(VK_TAB);
    ASSERT_TRUE(WaitUntil([&] { return FocusOfThreadOf(lock.Window()) == lock.Button(); }))
        << "Tab leaves the focus at " << Describe(FocusOfThreadOf(lock.Window()));
    Press(VK_SPACE);
    EXPECT_TRUE(WaitUntil([&] { return !::IsWindow(lock.Window()); }))
        << "Space on \"确定\" does not unlock; the box holds "
        << TextLengthOf(lock.Box()).value_or(-1) << " characters";
  }
  EXPECT_TRUE(::IsWindowVisible(dialog_)) << "the message box is still open";
}

// Each lock window holds its picture decoded and scaled to the screen and
// the GDI objects that go with it, far more than the slack below: cycles
// that kept them until the dialog closed would grow by that much each.
TEST_F(DialogOpen, LockCyclesWithAPanelMessageBoxOpenKeepMemoryFlat) {
  constexpr int kWarmUpCycles = 2;
  constexpr int kCycles = 8;
  constexpr long kGdiSlack = 8;
  constexpr std::uint64_t kPrivateBytesSlack = 4 << 20;
  ASSERT_NO_FATAL_FAILURE(OpenMessageBox());
  for (int i = 0; i < kWarmUpCycles; ++i) {
    LockWindow lock;
    ASSERT_NO_FATAL_FAILURE(Lock(lock));
    ASSERT_NO_FATAL_FAILURE(UnlockByClick(lock));
  }
  Pause(500ms);
  const ResourceUse base = Measure();
  for (int i = 0; i < kCycles; ++i) {
    LockWindow lock;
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
