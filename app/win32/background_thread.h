// The program's one thread besides the window thread. It runs the jobs given
// to it one after another: the lock window's picture, decoded and scaled
// while the windows are made, and the calls that wait on other programs,
// which the window thread must never make (the shell's notification area is
// Explorer's window, which may not answer; starting the page). One thread
// for all, made at its first use and kept to the end of the process: under
// Wine every thread holds at least a megabyte of committed stack, and one
// that has ended leaves its stack behind until another ends.
#pragma once

#include <functional>
#include <memory>

#include "app/win32/handles.h"

namespace tavirel::win32 {

class BackgroundThread {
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

  // Runs `job` on the thread, after the jobs given before it, with COM set
  // up there (multithreaded apartment). The job must hold what it uses.
  // False when the thread cannot be made.
  bool Run(std::function<void()> job);

 private:
  struct Queue;  // the jobs, shared by this object and the thread

  bool Started();
  static DWORD WINAPI Main(void* queue);

  std::shared_ptr<Queue> queue_;
  UniqueKernelObject thread_;
};

}  // namespace tavirel::win32
