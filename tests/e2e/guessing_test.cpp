// Guessing the password as fast as the lock takes guesses: by messages from
// another program, as a device that types for a person would, only as many
// wrong passwords are judged as the pauses after the fifth allow. The pause
// holds in the lock that the watchdog brings back when the lock is ended,
// and the stored password opens the lock once the pause is over. The count
// is one: another program that holds its file gets no password judged, a
// lock that a stand-in shared it with and that goes on keeps its count when
// the stand-in's unlock deletes the file, and four lock windows of one
// folder judge no more passwords together than one alone.
//
// Every attempt empties the unlock box, judged or not: whether one was
// judged shows in the prompt, which says that the password was wrong, or
// starts a pause longer than what was left of the last. The count the
// program kept shows in the message after the unlock.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "tests/e2e/attacks.h"
#include "tests/e2e/dialog_boxes.h"
#include "tests/e2e/tavirel_fixture.h"

namespace tavirel::e2e {
namespace {

class Guessing : public TavirelTest {
 protected:
  // The last of `locks` suspended until its watchdog has started a
  // stand-in, then resumed: the stand-in, whose lock window shows its
  // unlock panel, and which holds the very files the suspended one holds.
  RunningProgram StandInFor(std::vector<DWORD>& locks);
};

// Whether an attempt at a lock that judges alone was judged, from the prompt
// before and after it: a wrong password judged says so, or starts a pause
// longer than what was left of the last one; one not judged leaves the
// pause counting down.
bool JudgedAlone(const std::string& before, const std::string& after) {
  if (after == Utf8(kWrongPassword)) return true;
  const std::optional<int> pause = PauseSeconds(after);
  return pause && *pause > PauseSeconds(before).value_or(0);
}

// Puts `password` into the unlock box and presses "确定", as another program
// can; the prompt afterwards (UTF-8), empty once the window is gone.
std::string AttemptByMessages(const LockWindow& lock, const wchar_t* password) {
  SendWithin(lock.Box(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(password));
  SendWithin(lock.Button(), BM_CLICK, 0, 0);
  return ::IsWindow(lock.Window()) ? TextOf(lock.Prompt()) : std::string();
}

// The message the program shows after an unlock with `count` wrong
// passwords judged, the first less than a minute before.
std::string NoticeWithinAMinute(int count) {
  return Utf8(kNoticeBefore) + std::to_string(count) + Utf8(kNoticeCount) + Utf8(kNoticeAge) +
         Utf8(kUnderAMinute) + Utf8(kNoticeEnd);
}

// Waits until `since` is more than the 20 s ago that the program leaves the
// owner's own typos untold: the message after the unlock then comes.
void WaitPastTheOwnersTypos(std::chrono::steady_clock::time_point since) {
  ASSERT_TRUE(WaitUntil([&] { return std::chrono::steady_clock::now() - since > 21s; }, 30s));
}

// The system clock as the program reads it: milliseconds since 1970-01-01 UTC.
std::int64_t SystemClockNow() {
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  const auto intervals = static_cast<std::int64_t>(
      static_cast<std::uint64_t>(now.dwHighDateTime) << 32 | now.dwLowDateTime);
  return intervals / 10000 - 11644473600000;
}

// The text of the process's one message box, which stays: under a lock
// window that holds the screen it can be read, not clicked.
std::string MessageOf(DWORD processId) {
  const std::vector<HWND> boxes = MessageBoxWindow::WaitFor(processId);
  EXPECT_EQ(boxes.size(), 1u) << "message boxes of process " << processId;
  return boxes.empty() ? std::string() : MessageBoxWindow(boxes.front()).Text();
}

// Whether `path` can be opened by another program now.
bool OpensForReading(const std::wstring& path) {
  const UniqueFile file(ValidOrNull(::CreateFileW(
      path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)));
  return static_cast<bool>(file);
}

TEST_F(Guessing, WrongPasswordsAreJudgedOnlyAsThePausesAllowEvenInALockStartedAgain) {
  RunningProgram app;
  ASSERT_NO_FATAL_FAILURE(StartLocked(app));
  int guesses = 0, judged = 0;
  std::string prompt = TextOf(app.lock.Prompt());
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < 10s) {
    ++guesses;
    const std::string after = AttemptByMessages(app.lock, L"wrong");
    if (JudgedAlone(prompt, after)) ++judged;
    prompt = after;
  }
  std::printf("[ guessing ] %d wrong passwords sent in 10 s, %d judged\n", guesses, judged);
  // Five at once, the sixth with a pause of 2 s after it, the seventh 4 s,
  // the eighth 8 s, which run beyond the ten seconds.
  EXPECT_GE(judged, 6);
  EXPECT_LE(judged, 8);
  EXPECT_TRUE(app.lock.SaysPaused()) << "the prompt says \"" << TextOf(app.lock.Prompt()) << "\"";
  SaveScreenshot("paused");

  // Ended as Task Manager does: the watchdog's new lock is within the pause.
  ASSERT_TRUE(WaitUntil([&] { return ProcessesOf(Program()).size() >= 2; })) << "no watchdog";
  const DWORD ended = app.process->Id();
  app.process->End();
  app.process = AdoptRestarted(ended);
  ASSERT_NE(app.process, nullptr);
  app.lock = LockWindow();
  ASSERT_NO_FATAL_FAILURE(app.lock.WaitForUnlockPanel(*app.process));
  EXPECT_TRUE(app.lock.SaysPaused())
      << "the prompt of the lock started again says \"" << TextOf(app.lock.Prompt()) << "\"";

  // The right password typed during the pause is not judged, and goes with
  // the attempt: typed again after the pause, it unlocks.
  ASSERT_NO_FATAL_FAILURE(app.lock.TryUnlock(L"abc"));
  EXPECT_TRUE(::IsWindow(app.lock.Window())) << "a password was judged during the pause";
  EXPECT_TRUE(WaitUntil([&] { return TextLengthOf(app.lock.Box()) == 0; }))
      << "the box keeps the password typed during the pause";
  EXPECT_TRUE(app.lock.SaysPaused()) << "the pause's text went before the pause";
  ASSERT_TRUE(WaitUntil([&] { return !app.lock.SaysPaused(); }, 20s))
      << "the pause did not end: \"" << TextOf(app.lock.Prompt()) << "\"";
  ASSERT_NO_FATAL_FAILURE(WaitPastTheOwnersTypos(start));
  ASSERT_NO_FATAL_FAILURE(app.lock.Unlock());

  // The owner is told the count the program kept: those judged above.
  std::string told;
  ASSERT_NO_FATAL_FAILURE(ReadAndCloseMessage(app.process->Id(), told));
  EXPECT_EQ(told, NoticeWithinAMinute(judged));
  // Deleted by the lock, the count goes once its watchdog, which holds it
  // too, has heard of the unlock.
  EXPECT_TRUE(WaitUntil([&] { return OtherFiles().empty(); }))
      << "the count of wrong passwords is left behind";
}

// Another program holds the count's file without sharing it (as the lock of
// another instance, loaded first, does): the lock judges nothing, not even
// the right password, until it is let go; then it counts on from the file.
TEST_F(Guessing, ACountThatAnotherProgramHoldsLeavesNothingJudgedUntilItIsLetGo) {
  const std::wstring count = Folder().File(kCountFileName);
  // Five wrong passwords, the last a minute ago, the first three hours ago:
  // written before the program starts.
  const std::int64_t now = SystemClockNow();
  ASSERT_TRUE(WriteFileBytes(count, "5\r\n" + std::to_string(now - 60000) + "\r\n" +
                                        std::to_string(now - 3 * 3600000) + "\r\n"));
  // Held as another program holds it, sharing nothing.
  UniqueFile held(ValidOrNull(::CreateFileW(count.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)));
  ASSERT_TRUE(held) << "cannot hold " << Utf8(count);

  RunningProgram app;
  ASSERT_NO_FATAL_FAILURE(StartLocked(app));
  const std::string prompt = TextOf(app.lock.Prompt());
  for (const wchar_t* password : {L"wrong", L"abc"}) {
    const std::string after = AttemptByMessages(app.lock, password);
    EXPECT_TRUE(::IsWindow(app.lock.Window())) << "the right password was judged";
    EXPECT_EQ(after, prompt) << "judged: " << Utf8(password);
    EXPECT_EQ(TextLengthOf(app.lock.Box()), 0) << "the box keeps " << Utf8(password);
  }

  held.reset();
  ASSERT_TRUE(WaitUntil([&] { return !OpensForReading(count); }))
      << "the lock does not hold the count once it is let go";
  EXPECT_EQ(PauseSeconds(AttemptByMessages(app.lock, L"wrong")), 2)
      << "the sixth wrong password starts the first pause";
  ASSERT_TRUE(WaitUntil([&] { return !app.lock.SaysPaused(); }));
  ASSERT_NO_FATAL_FAILURE(app.lock.UnlockByMessages());
  std::string told;
  ASSERT_NO_FATAL_FAILURE(ReadAndCloseMessage(app.process->Id(), told));
  EXPECT_EQ(told, Utf8(kNoticeBefore) + "6" + Utf8(kNoticeCount) + Utf8(kNoticeAge) + "3" +
                      Utf8(kHours) + Utf8(kNoticeEnd));
}

// --- Stand-ins ---

// The program's processes that have no window but a watchdog's cover and
// that no lock process started: the watchdogs, without their launchers.
std::vector<DWORD> Watchdogs(const std::wstring& program, const std::vector<DWORD>& locks) {
  std::vector<DWORD> watchdogs;
  for (const DWORD id : ProcessesOf(program)) {
    const std::optional<DWORD> parent = ParentOf(id);
    const auto isLock = [&](DWORD lock) { return lock == id || (parent && lock == *parent); };
    if (HasNoWindowButTheWatchdogs(id) && std::none_of(locks.begin(), locks.end(), isLock)) {
      watchdogs.push_back(id);
    }
  }
  return watchdogs;
}

RunningProgram Guessing::StandInFor(std::vector<DWORD>& locks) {
  RunningProgram standIn;
  const std::wstring program = Program();
  EXPECT_TRUE(WaitUntil([&] { return Watchdogs(program, locks).size() >= locks.size(); }))
      << "a lock without its watchdog";
  DWORD started = 0;
  {
    const SuspendedProcess suspended(locks.back());
    EXPECT_TRUE(suspended.Suspended());
    EXPECT_TRUE(WaitUntil([&] {
      for (const DWORD id : ProcessesOf(program)) {
        if (std::find(locks.begin(), locks.end(), id) == locks.end() && LockWindow::VisibleOf(id)) {
          started = id;
        }
      }
      return started != 0;
    })) << "no stand-in";
  }
  if (started == 0) return standIn;
  standIn.process = Adopt(started);
  if (standIn.process) standIn.lock.WaitForUnlockPanel(*standIn.process);
  locks.push_back(started);
  return standIn;
}

// The locked program stood still, and its watchdog's stand-in, which shares
// its count, is unlocked: it deletes the count. The locked program, which
// goes on, keeps its own: its next wrong password is the seventh.
TEST_F(Guessing, TheCountGoesOnWhenAStandInThatSharedItIsUnlockedAndDeletesIt) {
  RunningProgram app;
  ASSERT_NO_FATAL_FAILURE(StartLocked(app));
  const auto start = std::chrono::steady_clock::now();
  std::string prompt;
  for (int i = 0; i < 6; ++i) prompt = AttemptByMessages(app.lock, L"wrong");
  ASSERT_EQ(PauseSeconds(prompt), 2) << "six wrong passwords: \"" << prompt << "\"";

  std::vector<DWORD> locks{app.process->Id()};
  RunningProgram standIn = StandInFor(locks);
  ASSERT_NE(standIn.process, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return !standIn.lock.SaysPaused(); }));
  ASSERT_NO_FATAL_FAILURE(WaitPastTheOwnersTypos(start));
  ASSERT_NO_FATAL_FAILURE(standIn.lock.UnlockByMessages());
  // Its message lies under the lock window of the locked program, which
  // holds the screen; the stand-in's process ends once it is closed.
  EXPECT_EQ(MessageOf(standIn.process->Id()), NoticeWithinAMinute(6))
      << "the stand-in counted with the locked program";
  EXPECT_TRUE(standIn.process->Running()) << "the stand-in ended before its message was closed";

  ASSERT_TRUE(::IsWindow(app.lock.Window())) << "the locked program's lock went";
  ASSERT_TRUE(WaitUntil([&] { return !app.lock.SaysPaused(); }));
  EXPECT_EQ(PauseSeconds(AttemptByMessages(app.lock, L"wrong")), 4)
      << "the count started afresh with the file deleted";
  ASSERT_TRUE(WaitUntil([&] { return !app.lock.SaysPaused(); }));
  ASSERT_NO_FATAL_FAILURE(app.lock.UnlockByMessages());
  std::string told;
  ASSERT_NO_FATAL_FAILURE(ReadAndCloseMessage(app.process->Id(), told));
  EXPECT_EQ(told, NoticeWithinAMinute(7));
  EXPECT_TRUE(WaitUntil([&] { return OtherFiles().empty(); }))
      << "the count of wrong passwords is left behind";

  // The screen unlocked, the stand-in's message is closed, and its process ends.
  const std::vector<HWND> left = MessageBoxWindow::ShownBy(standIn.process->Id());
  ASSERT_EQ(left.size(), 1u);
  ASSERT_NO_FATAL_FAILURE(MessageBoxWindow(left.front()).ClickOk());
  EXPECT_TRUE(standIn.process->WaitForExit()) << "the stand-in goes on after its message";
}

// Four lock windows of one folder at once, each in a process of its own:
// the locked program and three stand-ins, each started by the watchdog of
// the one before while that stood still. Four programs send wrong passwords
// to the four as fast as they take them: the five free ones are judged
// once among them all, and the count the program kept is what one lock
// alone allows.
TEST_F(Guessing, FourLocksOfOneFolderJudgeNoMorePasswordsThanOne) {
  RunningProgram app;
  ASSERT_NO_FATAL_FAILURE(StartLocked(app));
  std::vector<DWORD> locks{app.process->Id()};
  std::vector<RunningProgram> all{app};
  for (int i = 0; i < 3; ++i) {
    all.push_back(StandInFor(locks));
    ASSERT_NE(all.back().process, nullptr);
    ASSERT_FALSE(HasFailure());
  }

  std::atomic<int> wrongSaid{0};
  std::atomic<int> sent{0};
  const auto start = std::chrono::steady_clock::now();
  {
    std::vector<std::thread> guessers;
    for (const RunningProgram& lock : all) {
      guessers.emplace_back([&, window = lock.lock] {
        while (std::chrono::steady_clock::now() - start < 10s) {
          ++sent;
          if (AttemptByMessages(window, L"wrong") == Utf8(kWrongPassword)) ++wrongSaid;
        }
      });
    }
    for (std::thread& guesser : guessers) guesser.join();
  }
  std::printf("[ guessing ] %d wrong passwords sent to four locks in 10 s; %d said wrong\n",
              sent.load(), wrongSaid.load());
  EXPECT_EQ(wrongSaid.load(), 5) << "the five judged before the first pause, among all four";
  for (const RunningProgram& lock : all) {
    EXPECT_TRUE(lock.lock.SaysPaused()) << "lock of process " << lock.process->Id() << " says \""
                                        << TextOf(lock.lock.Prompt()) << "\"";
  }

  // The count, told after the unlock of the stand-in in front.
  const RunningProgram& front = all.back();
  ASSERT_TRUE(WaitUntil([&] { return !front.lock.SaysPaused(); }, 20s));
  ASSERT_NO_FATAL_FAILURE(WaitPastTheOwnersTypos(start));
  ASSERT_NO_FATAL_FAILURE(front.lock.UnlockByMessages());
  // Read under the lock windows of the other three.
  const std::string told = MessageOf(front.process->Id());
  bool asOneLock = false;
  for (const int count : {6, 7, 8}) asOneLock = asOneLock || told == NoticeWithinAMinute(count);
  EXPECT_TRUE(asOneLock) << "the message says \"" << told << "\"";
}

}  // namespace
}  // namespace tavirel::e2e
