// The lock window refuses every close that is not the right password: keys
// a user may try, and close requests another program may send.
#include <gtest/gtest.h>

#include <functional>

#include "tests/e2e/tavirel_fixture.h"

namespace tavirel::e2e {
namespace {

struct CloseCase {
  const char* description;
  std::function<void(const LockScreen&)> attempt;
};

// Failures name the case by its description.
void PrintTo(const CloseCase& c, std::ostream* out) {
  *out << c.description;
}

class RefusedClose : public TavirelTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(RefusedClose, LeavesTheScreenLockedAndThePasswordRequired) {
  RunningProgram app;
  ASSERT_NO_FATAL_FAILURE(StartLocked(app));
  const LockScreen& lock = app.lock;
  ASSERT_TRUE(WaitUntil([&] { return ::GetForegroundWindow() == lock.window; }))
      << "the lock window is not in the foreground: " << Describe(::GetForegroundWindow());
  // The keys go where a user's would: into the unlock box.
  ASSERT_NO_FATAL_FAILURE(TypeIntoBox(lock, L""));

  GetParam().attempt(lock);
  // Input is taken after the messages posted before it: once a character
  // typed now has arrived, the attempt has been handled.
  ASSERT_NO_FATAL_FAILURE(TypeIntoBox(lock, L"x"));
  Pause(300ms);

  ASSERT_TRUE(::IsWindow(lock.window)) << "the lock window was closed";
  ASSERT_TRUE(app.process->Running());
  ExpectLockedScreen(lock.window);
  EXPECT_TRUE(::IsWindowVisible(lock.button)) << "the unlock panel is gone";

  // The password is still required: "x" is refused, "abc" unlocks.
  ASSERT_NO_FATAL_FAILURE(TryUnlock(lock, L""));
  EXPECT_TRUE(WaitUntil([&] { return TextOf(lock.prompt) == kWrongPasswordText; }))
      << "the prompt says \"" << TextOf(lock.prompt) << "\"";
  EXPECT_TRUE(::IsWindow(lock.window));
  ASSERT_NO_FATAL_FAILURE(Unlock(lock));
}

void Post(const LockScreen& lock, UINT message, WPARAM wParam) {
  ASSERT_TRUE(::PostMessageW(lock.window, message, wParam, 0));
}

INSTANTIATE_TEST_SUITE_P(
    Attempts, RefusedClose,
    ::testing::Values(
        CloseCase{"Alt+F4",
                  [](const LockScreen&) {
                    PressChord({VK_MENU, VK_F4});
                  }},
        CloseCase{"Esc", [](const LockScreen&) { Press(VK_ESCAPE); }},
        CloseCase{"Enter in the unlock box", [](const LockScreen&) { Press(VK_RETURN); }},
        CloseCase{"WM_CLOSE from another program",
                  [](const LockScreen& lock) { Post(lock, WM_CLOSE, 0); }},
        CloseCase{"WM_SYSCOMMAND SC_CLOSE from another program",
                  [](const LockScreen& lock) { Post(lock, WM_SYSCOMMAND, SC_CLOSE); }}),
    [](const auto& info) { return TestNamePart(info.param.description); });

}  // namespace
}  // namespace tavirel::e2e
