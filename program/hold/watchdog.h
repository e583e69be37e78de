// The watchdog of a locked screen. While the screen is locked, a second process
// of the same program file watches this one: should this process end (ended
// from Task Manager, with its tree or alone, or by another program; crashed),
// the watchdog starts the program again, normally, and it locks the screen
// at once with the same stored password; should its hold stop for two
// seconds (the process suspended, hung, stopped in a debugger, its queue kept
// full), the watchdog starts the program anew, and the new instance's lock
// window takes the screen. The hold's heartbeat is a count in shared memory
// that only this process can write: the user's programs may map it for
// reading only. This process watches the watchdog in turn and starts
// a new one should it end (see LockDefences): both must be ended together to
// get through.
//
// Neither is a descendant of the other: the watchdog is started through a
// launcher, a third start of the program file that starts it and ends at
// once, and a program the watchdog starts is no process it watches; so ending
// a process with its tree ends that one only.
//
// The launcher, the watchdog and the program a watchdog starts (the
// stand-in, which holds the locked screen's files from its start) are
// guarded as the locked process is (see process_guard.h), from their start:
// each is made with the guarded descriptors of its process and first
// thread, and guards every later thread of its own first thing. The
// watchdog watches the stand-in until it is guarded and has a watchdog of
// its own, or is unlocked (it sets an event it inherited then), and starts
// another should it end before; only then does the watchdog end. So the user's programs can neither
// end, suspend, read, write nor run code in them; nor can this process end its watchdog, for the
// same reason. It lets it go instead: at unlock it sets the watchdog's release, an event that only
// this process may set (the event's descriptor gives the user's programs waiting on it and nothing
// more, and this process's own handle cannot be had by them). Nothing else
// another program can send or set makes the watchdog let go: its only
// windows are its cover's (watchdog_cover.h), which take no message as an
// order. When the session ends, the system ends both, and the watchdog,
// asking the system, starts nothing.
//
// The moment the locked process ends, or its hold has been silent for a
// moment, the watchdog covers the screen until a lock holds it again (see
// forms/lock_cover.h): after an end, until the program it started shows its
// lock window; then it ends.
//
// The watchdog has no icon and no visible window but its cover, and it does
// not count as a running instance of the program (it never takes the
// instance mutex).
#pragma once

#include <optional>

#include "forms/host.h"
#include "forms/start_arguments.h"
#include "program/hold/hold_news.h"
#include "program/system/background_thread.h"
#include "program/system/handles.h"
#include "program/system/held_files.h"

namespace tavirel::win32 {

// The whole life of a watchdog, or of its launcher; the process's exit code.
int RunWatchdog(const StartArguments& start);
int RunLauncher(const StartArguments& start);

// The locked process's watchdog, as this process sees it. The background
// thread waits for the launcher's end and then the watchdog's, and reports
// each (kNewsWatchdog): the hold looks then, not on every tick.
class WatchdogProcess {
 public:
  // The watchdog passes `files` down to a program it starts in this one's
  // place, which no other program may open.
  WatchdogProcess(HoldNewsPost& news, BackgroundThread& background, const HeldFiles& files)
      : news_(news), background_(background), files_(files) {}
  // Starts the launcher of a watchdog; returns at once.
  Outcome Start();
  // How the watchdog stands, without waiting.
  WatchdogStatus Check();
  // Lets the watchdog go, and one its launcher is still starting as soon as
  // it starts; returns once the watchdog has ended (within a second).
  void End();
  // The hold has just run: one more beat for the watchdog to read.
  void Beat();

 private:
  // The shared memory of the heartbeat, made at the first start.
  Outcome MakeHeart();
  // The release of the watchdogs of this lock, made at its first start.
  Outcome MakeRelease();
  // The watchdog started by the launcher, found by its parent's id.
  bool FindWatchdog();
  // Has the end of the process reported; should the wait not be had, the
  // hold's sweep still finds the end. A report of a process forgotten since
  // only makes the hold look again.
  void ReportEnd(HANDLE process);
  void Forget();

  HoldNewsPost& news_;
  BackgroundThread& background_;
  const HeldFiles& files_;
  // Kept open while its watchdog lives: the system gives no other process its
  // id meanwhile, so that the launcher's child is the watchdog and no other.
  UniqueKernelObject launcher_;
  DWORD launcherId_ = 0;
  // When the launcher was first seen ended while its watchdog was not listed yet.
  std::optional<DWORD> launcherEndSeenAt_;
  UniqueKernelObject watchdog_;
  // Set at unlock: every watchdog started while the screen was locked ends
  // without starting anything.
  UniqueKernelObject release_;
  UniqueKernelObject heart_;
  UniqueView heartView_;
  volatile LONG* beats_ = nullptr;  // in heartView_
};

}  // namespace tavirel::win32
