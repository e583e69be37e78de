// The owner is told that someone tried: after the right password, when
// wrong passwords were judged since the last unlock and the first came more
// than 20 s before it, a message says how many and how long ago. It waits
// for nobody: the panel answers and a later lock comes and goes while it
// shows. The owner's own typo just before the unlock is not told: a second
// instance then ends with its lock, kept by no message.
#include <gtest/gtest.h>

#include "tests/e2e/control_panel.h"
#include "tests/e2e/dialog_boxes.h"
#include "tests/e2e/tavirel_fixture.h"

namespace tavirel::e2e {
namespace {

using Notice = TavirelTest;

TEST_F(Notice, WrongPasswordsLongerThan20SecondsAgoAreToldOnceTheLockIsGone) {
  RunningProgram app;
  ASSERT_NO_FATAL_FAILURE(StartLocked(app));
  const auto first = std::chrono::steady_clock::now();
  for (int i = 0; i < 3; ++i) {
    ASSERT_NO_FATAL_FAILURE(app.lock.TryUnlock(L"wrong"));
    // Taken, the attempt empties the box for the next.
    ASSERT_TRUE(WaitUntil([&] { return TextLengthOf(app.lock.Box()) == 0; }));
  }
  ASSERT_TRUE(WaitUntil([&] { return app.lock.SaysWrongPassword(); }));
  EXPECT_TRUE(MessageBoxWindow::ShownBy(app.process->Id()).empty()) << "told while locked";
  ASSERT_TRUE(WaitUntil([&] { return std::chrono::steady_clock::now() - first >= 25s; }, 30s));
  ASSERT_NO_FATAL_FAILURE(app.lock.Unlock());

  const std::vector<HWND> boxes = MessageBoxWindow::WaitFor(app.process->Id());
  ASSERT_EQ(boxes.size(), 1u) << "message boxes titled \"" << Utf8(kMessageBoxCaption) << "\"";
  const MessageBoxWindow told(boxes.front());
  EXPECT_EQ(told.Text(), Utf8(kNoticeBefore) + "3" + Utf8(kNoticeCount) + Utf8(kNoticeAge) +
                             Utf8(kUnderAMinute) + Utf8(kNoticeEnd));
  EXPECT_EQ(ChildrenOfClass(told.Window(), L"Button").size(), 1u) << "not OK alone";
  EXPECT_NE(::GetDlgItem(told.Window(), IDOK), nullptr) << "no OK button";

  // Meanwhile the program goes on: its panel comes up and answers, and
  // locks the screen again; that lock, with no wrong password, tells nothing.
  const std::optional<ControlPanel> panel = ControlPanel::Find(app.process->Id());
  ASSERT_TRUE(panel.has_value()) << "no control panel";
  ASSERT_TRUE(panel->ShowByIconMessage()) << "the panel does not come up";
  ASSERT_NO_FATAL_FAILURE(panel->ClickButton(kLockNowButton));
  RunningProgram again{app.process, LockWindow()};
  ASSERT_NO_FATAL_FAILURE(again.lock.WaitForUnlockPanel(*again.process));
  ASSERT_NO_FATAL_FAILURE(again.lock.Unlock());
  EXPECT_TRUE(::IsWindow(told.Window())) << "the message went with the later lock";
  EXPECT_EQ(MessageBoxWindow::ShownBy(app.process->Id()).size(), 1u) << "the later lock told too";

  // The panel, in front since its click, is put away to reach the message.
  ASSERT_NO_FATAL_FAILURE(panel->Minimise());
  ASSERT_NO_FATAL_FAILURE(told.ClickOk());
  EXPECT_TRUE(app.process->Running());
}

TEST_F(Notice, TheOwnersTypoJustBeforeTheUnlockIsNotTold) {
  RunningProgram first;
  ASSERT_NO_FATAL_FAILURE(StartLocked(first));
  ASSERT_NO_FATAL_FAILURE(first.lock.Unlock());

  // A second instance ends with its lock window, unless a message keeps it.
  RunningProgram second;
  ASSERT_NO_FATAL_FAILURE(StartLocked(second, std::nullopt));
  ASSERT_NO_FATAL_FAILURE(second.lock.TryUnlock(L"wrong"));
  ASSERT_TRUE(WaitUntil([&] { return TextLengthOf(second.lock.Box()) == 0; }));
  ASSERT_TRUE(WaitUntil([&] { return second.lock.SaysWrongPassword(); }));
  ASSERT_NO_FATAL_FAILURE(second.lock.Unlock());
  EXPECT_TRUE(second.process->WaitForExit()) << "the second instance goes on after its unlock";
  for (const HWND box : MessageBoxWindow::ShownBy(second.process->Id())) {
    ADD_FAILURE() << "told: \"" << MessageBoxWindow(box).Text() << "\"";
  }
  EXPECT_TRUE(MessageBoxWindow::ShownBy(first.process->Id()).empty());
}

}  // namespace
}  // namespace tavirel::e2e
