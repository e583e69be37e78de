// Unlocking with the keyboard and the mouse: only the stored password,
// exactly as stored, takes the lock window away; the program goes on.
#include <gtest/gtest.h>

#include "tests/e2e/tavirel_fixture.h"

namespace tavirel::e2e {
namespace {

struct UnlockCase {
  const char* description;
  std::wstring_view typed;
  bool unlocks;
};

// Failures name the case by its description.
void PrintTo(const UnlockCase& c, std::ostream* out) {
  *out << c.description;
}

class UnlockAttempt : public TavirelTest, public ::testing::WithParamInterface<UnlockCase> {};

TEST_P(UnlockAttempt, TypedPasswordAndClickOnConfirm) {
  const UnlockCase& c = GetParam();
  RunningProgram app;
  ASSERT_NO_FATAL_FAILURE(StartLocked(app, "abc\r\n"));
  const LockWindow& lock = app.lock;
  ASSERT_NO_FATAL_FAILURE(lock.TryUnlock(c.typed));

  if (c.unlocks) {
    ASSERT_TRUE(WaitUntil([&] { return !::IsWindow(lock.Window()); }))
        << "the lock window is still there: " << Describe(lock.Window());
  } else {
    EXPECT_TRUE(WaitUntil([&] { return lock.SaysWrongPassword(); }))
        << "the prompt says \"" << TextOf(lock.Prompt()) << "\"";
    EXPECT_TRUE(WaitUntil([&] { return TextLengthOf(lock.Box()) == 0; }))
        << "the unlock box was not emptied";
    lock.ExpectLockedScreen();
    // Had the box kept the refused text, the right password typed after it
    // would be refused as well.
    ASSERT_NO_FATAL_FAILURE(lock.Unlock());
  }

  // The program goes on with its control panel and its monitor, both hidden.
  Pause(1s);
  ASSERT_TRUE(app.process->Running()) << "exit code " << app.process->ExitCode().value_or(0);
  EXPECT_TRUE(VisibleTopLevelWindows(app.process->Id()).empty());
  for (const std::wstring_view caption : {kPanelCaption, kMonitorCaption}) {
    const HWND window = FindTopLevelWindow(app.process->Id(), caption);
    EXPECT_NE(window, nullptr) << Utf8(caption) << " does not exist";
    EXPECT_FALSE(::IsWindowVisible(window)) << Describe(window);
  }
}

INSTANTIATE_TEST_SUITE_P(Attempts, UnlockAttempt,
                         ::testing::Values(UnlockCase{"upper case is refused", L"ABC", false},
                                           UnlockCase{"a trailing blank is refused", L"abc ",
                                                      false},
                                           UnlockCase{"the stored password unlocks", L"abc", true}),
                         [](const auto& info) { return TestNamePart(info.param.description); });

}  // namespace
}  // namespace tavirel::e2e
