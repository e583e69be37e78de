// The program's one thread besides the window thread. It runs the jobs given
// to it one after another: the lock window's picture, decoded and scaled
// while the windows are made, and the calls that wait on other programs,
// which the window thread must never make (the shell's notification area is
// Explorer's window, which may not answer; starting the page). Between the
// jobs it waits for the ends it was asked to report (the watchdog's). One
// thread for all, made at its first use and kept to the end of the process:
// under Wine every thread holds committed stack of its own, and one that has
// ended leaves its stack behind until another ends (docs/performance.md); the
// system's thread pool would add two.
#pragma once

#include <functional>
#include <memory>

#include "program/system/handles.h"

namespace tavirel::win32 {

// Runs jobs one after another on a thread other than the window thread.
class JobRunner {
 public:
  virtual ~JobRunner() = default;
  // Runs `job` after the jobs given before it; the job must hold what it
  // uses. False when it cannot be taken (no thread can be made): the caller
  // does the work itself, or without it.
  virtual bool Run(std::function<void()> job) = 0;
};

class BackgroundThread : public JobRunner {
 public:
  BackgroundThread() = default;
  // Lets the jobs given so far run, for a few seconds at most (the last
  // notification-icon call goes out at the end of the program): a job that
  // waits on a program that does not answer is left to the end of the
  // process. The thread shares nothing with this object, so that it may
  // outlive it safely.
  ~BackgroundThread();
  BackgroundThread(const BackgroundThread&) = delete;
  BackgroundThread& operator=(const BackgroundThread&) = delete;

  // COM is set up on the thread (multithreaded apartment).
  bool Run(std::function<void()> job) override;
  // Runs `then` on the thread once `object` (a process, say) is signalled,
  // between two jobs: a job that waits on another program delays it. False
  // when it cannot be waited for.
  bool WhenSignalled(HANDLE object, std::function<void()> then);

 private:
  struct Queue;  // the jobs, shared by this object and the thread

  bool Started();
  static DWORD WINAPI Main(void* queue);
  // Runs the jobs until the end; the thread's exit code.
  static DWORD Serve(Queue& queue);

  std::shared_ptr<Queue> queue_;
  UniqueKernelObject thread_;
};

}  // namespace tavirel::win32
