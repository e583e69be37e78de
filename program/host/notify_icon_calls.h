// The notification-icon calls, made in their order by the background thread:
// the shell's notification area is another program's window, which may not
// answer for seconds, or at all, and the window thread must go on keeping the
// lock in front meanwhile.
#pragma once

#include <cstdint>
#include <memory>

#include "forms/notify_icon_layout.h"
#include "program/system/background_thread.h"

namespace tavirel::win32 {

class NotifyIconCalls {
 public:
  explicit NotifyIconCalls(JobRunner& background);

  // Queues the call with the record in the structure of the program's own
  // architecture. A call the same as the last one still waiting is not
  // queued again: another program that broadcasts "TaskbarCreated" again and
  // again while the notification area does not answer would pile them up.
  void Call(std::uint32_t message, const NotifyIconRecord& record);
  // Lets the calls go, those waiting and all later ones. They wait until the
  // program first has time for a timer: the system makes a timer message
  // only when nothing else waits, the first paints included.
  void Release();

 private:
  struct Queue;  // shared with the background thread's job

  void StartDraining();

  JobRunner& background_;
  std::shared_ptr<Queue> queue_;
};

}  // namespace tavirel::win32
