// The system's reports for the hold (HoldNews), gathered from wherever they
// come: the window-event hooks and the held windows' own messages on the
// window thread, the waits for the watchdog on the system's thread pool.
// The message loop passes them on after each message; the first report
// since then posts a message, so that a loop waiting for one wakes.
#pragma once

#include <windows.h>

#include <atomic>

#include "forms/window_hold.h"

namespace tavirel::win32 {

class HoldNewsPost {
 public:
  // For the thread that runs the message loop, the one calling this.
  HoldNewsPost() : thread_(::GetCurrentThreadId()) {}
  HoldNewsPost(const HoldNewsPost&) = delete;
  HoldNewsPost& operator=(const HoldNewsPost&) = delete;

  // From any thread.
  void Add(HoldNews news) {
    if (news != kNewsNone && pending_.fetch_or(news) == kNewsNone) {
      // Should the message be lost (a modal loop that drops thread
      // messages), the reports wait for the next message, the hold's timer's.
      ::PostThreadMessageW(thread_, WM_NULL, 0, 0);
    }
  }
  // What was reported since the last call.
  HoldNews Take() { return pending_.exchange(kNewsNone); }

 private:
  DWORD thread_;
  std::atomic<HoldNews> pending_{kNewsNone};
};

}  // namespace tavirel::win32
