// Guessing the password as fast as the lock takes guesses: by messages from
// another program, as a device that types for a person would, only as many
// wrong passwords are judged as the pauses after the fifth allow. The pause
// holds in the lock that the watchdog brings back when the lock is ended,
// and the stored password opens the lock once the pause is over.
#include <gtest/gtest.h>

#include "tests/e2e/tavirel_fixture.h"

namespace tavirel::e2e {
namespace {

using Guessing = TavirelTest;

// Whether the prompt says that guessing is paused ("请 N 秒后再试").
bool SaysPaused(const LockWindow& lock) {
  const std::string prompt = TextOf(lock.Prompt());
  return prompt.starts_with(Utf8(L"请 ")) && prompt.ends_with(Utf8(L" 秒后再试"));
}

// Puts `password` into the unlock box and presses "确定", as another program
// can; true when it was judged (the box emptied, or the window gone).
bool GuessByMessages(const LockWindow& lock, const wchar_t* password) {
  SendWithin(lock.Box(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(password));
  SendWithin(lock.Button(), BM_CLICK, 0, 0);
  return !::IsWindow(lock.Window()) || TextLengthOf(lock.Box()) == 0;
}

TEST_F(Guessing, WrongPasswordsAreJudgedOnlyAsThePausesAllowEvenInALockStartedAgain) {
  RunningProgram app;
  ASSERT_NO_FATAL_FAILURE(StartLocked(app));
  int guesses = 0, judged = 0;
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < 10s) {
    ++guesses;
    if (GuessByMessages(app.lock, L"wrong")) ++judged;
  }
  std::printf("[ guessing ] %d wrong passwords sent in 10 s, %d judged\n", guesses, judged);
  // Five at once, the sixth with a pause of 2 s after it, the seventh 4 s,
  // the eighth 8 s, which run beyond the ten seconds.
  EXPECT_GE(judged, 6);
  EXPECT_LE(judged, 8);
  EXPECT_TRUE(SaysPaused(app.lock)) << "the prompt says \"" << TextOf(app.lock.Prompt()) << "\"";
  SaveScreenshot("paused");

  // Ended as Task Manager does: the watchdog's new lock is within the pause.
  ASSERT_TRUE(WaitUntil([&] { return ProcessesOf(Program()).size() >= 2; })) << "no watchdog";
  const DWORD ended = app.process->Id();
  app.process->End();
  app.process = AdoptRestarted(ended);
  ASSERT_NE(app.process, nullptr);
  app.lock = LockWindow();
  ASSERT_NO_FATAL_FAILURE(app.lock.WaitForUnlockPanel(*app.process));
  EXPECT_TRUE(SaysPaused(app.lock))
      << "the prompt of the lock started again says \"" << TextOf(app.lock.Prompt()) << "\"";
  EXPECT_FALSE(GuessByMessages(app.lock, L"abc")) << "a password was judged during the pause";
  ASSERT_TRUE(::IsWindow(app.lock.Window()));

  ASSERT_TRUE(WaitUntil([&] { return !SaysPaused(app.lock); }, 20s))
      << "the pause did not end: \"" << TextOf(app.lock.Prompt()) << "\"";
  EXPECT_TRUE(GuessByMessages(app.lock, L"abc"));
  EXPECT_TRUE(WaitUntil([&] { return !::IsWindow(app.lock.Window()); }))
      << "the stored password did not unlock after the pause";
  EXPECT_TRUE(OtherFiles().empty()) << "the count of wrong passwords is left behind";
}

}  // namespace
}  // namespace tavirel::e2e
