// What the watchdog of a locked screen does beyond the bypass table's rows (the
// program ended while locked, the watchdog ended): the program it starts in
// the lock's place is refused to the user's programs from its start and
// watched until it has a watchdog of its own, and it is the user's again
// once unlocked; once the screen is unlocked nothing comes back; and what
// happens when the program and its watchdog are ended together.
#include <gtest/gtest.h>

#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "tests/e2e/tavirel_fixture.h"

namespace tavirel::e2e {
namespace {

class Watchdog : public TavirelTest {
 protected:
  // Waits until the only process of the program file is `program`: its
  // watchdog, if it had one, has ended.
  void ExpectAlone(DWORD program) {
    EXPECT_TRUE(WaitUntil([&] { return ProcessesOf(Program()) == std::vector<DWORD>{program}; }))
        << ProcessesOf(Program()).size() << " processes of the program";
  }
  // Watches for a while that no process of the program file comes up.
  void ExpectNoneComesBack() {
    std::size_t seen = 0;
    WaitUntil(
        [&] {
          seen = std::max(seen, ProcessesOf(Program()).size());
          return false;
        },
        2s);
    EXPECT_EQ(seen, 0u) << "a process of the program came back";
  }
  // Starts the program locked and waits for its one watchdog: the ids of both.
  void StartLockedAndWatched(RunningProgram& app, DWORD& watchdog) {
    ASSERT_NO_FATAL_FAILURE(StartLocked(app));
    const DWORD locked = app.process->Id();
    ASSERT_TRUE(WaitUntil([&] {
      for (const DWORD id : ProcessesOf(Program())) {
        if (id != locked && ParentOf(id) != locked && !ThreadsOf(id).empty()) watchdog = id;
      }
      return watchdog != 0;
    })) << "no watchdog beside the locked program";
  }
};

// The first process that `parent` starts, looked for as fast as this process
// can ask the system (the moment the system lists it); 0 when none comes.
DWORD FirstSightOfAChildOf(DWORD parent) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < deadline) {
    const UniqueKernelObject snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (snapshot.get() == INVALID_HANDLE_VALUE) continue;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more;
         more = ::Process32NextW(snapshot.get(), &entry)) {
      if (entry.th32ParentProcessID == parent && entry.th32ProcessID != parent) {
        return entry.th32ProcessID;
      }
    }
  }
  return 0;
}

// The locked program ended (as an administrator can): the program its
// watchdog starts in its place holds the locked screen's files from its
// first instruction, and the user's programs are refused it and its first
// thread the moment they can see it, as they are the locked program. The
// watchdog ends only once that program has a watchdog of its own.
TEST_F(Watchdog, TheProgramStartedAgainIsGuardedFromItsStartAndWatchedUntilItHasAWatchdog) {
  RunningProgram app;
  DWORD watchdog = 0;
  ASSERT_NO_FATAL_FAILURE(StartLockedAndWatched(app, watchdog));
  const UniqueKernelObject watchdogEnd(::OpenProcess(SYNCHRONIZE, FALSE, watchdog));
  ASSERT_TRUE(watchdogEnd);
  const DWORD first = app.process->Id();
  app.process->End();

  const DWORD standIn = FirstSightOfAChildOf(watchdog);
  ASSERT_NE(standIn, 0u) << "the watchdog started nothing";
  std::string granted;
  const auto expectRefused = [&](const char* way, HANDLE opened) {
    const UniqueKernelObject owned(opened);
    if (owned) granted += std::string(granted.empty() ? "" : ", ") + way;
  };
  expectRefused("ending it", ::OpenProcess(PROCESS_TERMINATE, FALSE, standIn));
  expectRefused("taking its handles", ::OpenProcess(PROCESS_DUP_HANDLE, FALSE, standIn));
  expectRefused("reading its memory",
                ::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, standIn));
  expectRefused("suspending it", ::OpenProcess(PROCESS_SUSPEND_RESUME, FALSE, standIn));
  std::vector<DWORD> threads;
  ASSERT_TRUE(WaitUntil([&] { return !(threads = ThreadsOf(standIn)).empty(); }));
  expectRefused("suspending its first thread",
                ::OpenThread(THREAD_SUSPEND_RESUME, FALSE, threads.front()));
  expectRefused("ending its first thread", ::OpenThread(THREAD_TERMINATE, FALSE, threads.front()));
  EXPECT_EQ(granted, "") << "granted to the user at the first sight of the program started again";

  // The watchdog ends once the program it started has a watchdog of its own.
  const auto seenAt = std::chrono::steady_clock::now();
  ASSERT_EQ(::WaitForSingleObject(watchdogEnd.get(), static_cast<DWORD>(kPatience.count())),
            WAIT_OBJECT_0)
      << "the watchdog did not end";
  std::vector<DWORD> others;
  for (const DWORD id : ProcessesOf(Program())) {
    if (id != standIn && id != watchdog && id != first) others.push_back(id);
  }
  EXPECT_FALSE(others.empty())
      << "the watchdog ended before the program it started had a watchdog of its own";
  std::printf("[ the watchdog ended %lld ms after the program it started was first seen ]\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - seenAt)
                                         .count()));
  EXPECT_NE(Adopt(standIn), nullptr);
}

// Unlocked, the watchdog ends; ended then, the program stays ended. Also for
// the program that a watchdog started after the first one was ended while
// locked, once that one is unlocked.
TEST_F(Watchdog, OnceUnlockedTheProgramStaysEndedWhenItIsEnded) {
  RunningProgram app;
  ASSERT_NO_FATAL_FAILURE(StartLocked(app));
  const DWORD first = app.process->Id();
  app.process->End();
  DWORD restarted = 0;
  ASSERT_TRUE(WaitUntil([&] {
    for (const DWORD id : ProcessesOf(Program())) {
      if (id != first && LockWindow::VisibleOf(id)) restarted = id;
    }
    return restarted != 0;
  })) << "the lock did not come back";
  RunningProgram again{Adopt(restarted), LockWindow()};
  ASSERT_NE(again.process, nullptr);
  ASSERT_NO_FATAL_FAILURE(again.lock.WaitForUnlockPanel(*again.process));
  ASSERT_NO_FATAL_FAILURE(again.lock.Unlock());
  // Made guarded, it has the rights of any program of the user once unlocked.
  ASSERT_TRUE(WaitUntil([&] {
    return static_cast<bool>(UniqueKernelObject(
        ::OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_INFORMATION, FALSE, restarted)));
  })) << "the program started again is still refused to the user once unlocked";

  ExpectAlone(restarted);
  again.process->End();
  ExpectNoneComesBack();
}

// The limit of the watchdog, shown as it is: a program and its watchdog ended
// together (each ended again as soon as it shows up) leave the screen open.
TEST_F(Watchdog, TheProgramAndItsWatchdogEndedTogetherLeaveTheScreenOpen) {
  RunningProgram app;
  ASSERT_NO_FATAL_FAILURE(StartLocked(app));
  ASSERT_TRUE(WaitUntil([&] { return ProcessesOf(Program()).size() == 2; }))
      << "no watchdog beside the locked program";
  ASSERT_TRUE(EndAllOf(Program()));
  ExpectNoneComesBack();
}

}  // namespace
}  // namespace tavirel::e2e
