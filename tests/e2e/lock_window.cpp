/*
 * Turns each UnlockControls step and locked-screen check into a GoogleTest assertion whose message
 * is the step's own failure text. The object keeps the unlock controls found by
 * WaitForUnlockPanel, plus the typing pace and the key route that every typing step uses.
 * WaitForUnlockPanel must run first when the object was default-constructed or built from a bare
 * window, since the typing and clicking steps work on the box and button it finds.
 */
#include "tests/e2e/lock_window.h"

#include <gtest/gtest.h>

namespace tavirel::e2e {

namespace {

// What a step of the core came to, as GoogleTest takes it: a failure that
// says why.
template <typename Result>
::testing::AssertionResult Succeeded(const Result& result) {
  if (result) return ::testing::AssertionSuccess();
  // The step's Why() text becomes the GoogleTest failure message.
  return ::testing::AssertionFailure() << result.Why();
}

}  // namespace

void LockWindow::WaitForUnlockPanel(const Process& process) {
  const Found<UnlockControls> found =
      UnlockControls::WaitFor(process.Id(), kPatience, [&] { return process.Running(); });
  // Checked before `found`, so an exited program is reported with its exit code rather than as
  // missing controls; 0 is shown when no exit code is available.
  ASSERT_TRUE(process.Running()) << "the program ended, exit code "
                                 << process.ExitCode().value_or(0);
  ASSERT_TRUE(Succeeded(found));
  // ASSERT_TRUE returns only from this function on failure, so after a failure unlock_ keeps its
  // earlier value.
  unlock_ = *found;
}

void LockWindow::TypeIntoBox(std::wstring_view text) const {
  ASSERT_TRUE(Succeeded(unlock_.TypeIntoBox(text, typingPace_, keys_)));
}

void LockWindow::ClearBox() const {
  ASSERT_TRUE(Succeeded(unlock_.ClearBox()));
}

void LockWindow::TryUnlock(std::wstring_view password) const {
  ASSERT_TRUE(Succeeded(unlock_.TryUnlock(password, typingPace_, keys_)));
}

void LockWindow::Unlock(std::wstring_view password) const {
  ASSERT_TRUE(Succeeded(unlock_.Unlock(password, typingPace_, keys_)));
}

void LockWindow::UnlockByMessages(std::wstring_view password) const {
  ASSERT_TRUE(Succeeded(unlock_.UnlockByMessages(password)));
}

void LockWindow::ExpectLockedScreen() const {
  EXPECT_TRUE(Succeeded(WaitForLockedScreen(Window())));
}

void LockWindow::ExpectWhole(std::chrono::milliseconds within) const {
  EXPECT_TRUE(Succeeded(WaitUntilWhole(Window(), within)));
}

void LockWindow::ExpectStaysInFront(std::chrono::milliseconds duration) const {
  EXPECT_TRUE(Succeeded(StaysInFront(Window(), duration)));
}

}  // namespace tavirel::e2e
