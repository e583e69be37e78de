#include "app/lock_defences.h"

#include "app/host.h"

namespace tavirel {

void LockDefences::Lock() {
  if (locked_) return;
  locked_ = true;
  const std::uint32_t now = host_.GetTickCount();
  lastTick_ = now;
  hookRetry_ = Retry();
  guardRetry_ = Retry();
  desktopRetry_ = Retry();
  guardStep_ = GuardStep::Waiting;
  ownDesktop_ = host_.OwnDesktop();
  KeepKeyHook(now);
  KeepGuard(now);
}

void LockDefences::Tick(bool thorough) {
  if (!locked_) return;
  const std::uint32_t now = host_.GetTickCount();
  if (hooked_ && now - lastTick_ >= kStandstill) {
    // The system may have taken the hook away while the process stood still.
    host_.RemoveKeyHook();
    hooked_ = false;
  }
  lastTick_ = now;
  KeepKeyHook(now);
  if (thorough) {
    KeepGuard(now);
    KeepInputDesktop(now);
  }
}

void LockDefences::Unlock() {
  if (!locked_) return;
  locked_ = false;
  if (hooked_) host_.RemoveKeyHook();
  hooked_ = false;
  if (guardStep_ != GuardStep::Waiting) host_.EndGuard();
  guardStep_ = GuardStep::Waiting;
}

void LockDefences::KeepKeyHook(std::uint32_t now) {
  if (hooked_ || !hookRetry_.Due(now)) return;
  const Outcome installed = host_.InstallKeyHook();
  if (installed.ok) {
    hooked_ = true;
    hookRetry_.Succeeded();
  } else {
    hookRetry_.Failed(now);
    host_.ReportFailure(u"installing the keyboard hook", installed.reason);
  }
}

void LockDefences::KeepGuard(std::uint32_t now) {
  switch (guardStep_) {
    case GuardStep::Waiting:
      StartGuard(now);
      return;
    case GuardStep::Starting:
    case GuardStep::Running:
      break;
  }
  const GuardStatus status = host_.CheckGuard();
  switch (status.phase) {
    case GuardPhase::Starting:
      if (now - guardStartedAt_ >= kGuardStartLimit) {
        host_.EndGuard();
        guardStep_ = GuardStep::Waiting;
        guardRetry_.Failed(now);
        host_.ReportFailure(u"starting the guard", u"it did not begin watching in time");
      }
      return;
    case GuardPhase::Running:
      guardStep_ = GuardStep::Running;
      return;
    case GuardPhase::Gone:
      break;
  }
  guardStep_ = GuardStep::Waiting;
  if (now - guardStartedAt_ < kGuardSettles) {
    guardRetry_.Failed(now);
    host_.ReportFailure(u"starting the guard",
                        status.reason.empty() ? u"it ended at once" : TextView(status.reason));
    return;
  }
  // It watched for a while, then something ended it: another takes its place now.
  guardRetry_.Succeeded();
  host_.ReportFailure(u"the guard", u"it ended while the screen was locked; starting another");
  StartGuard(now);
}

void LockDefences::StartGuard(std::uint32_t now) {
  if (!guardRetry_.Due(now)) return;
  const Outcome started = host_.StartGuard();
  if (started.ok) {
    guardStep_ = GuardStep::Starting;
    guardStartedAt_ = now;
  } else {
    guardRetry_.Failed(now);
    host_.ReportFailure(u"starting the guard", started.reason);
  }
}

void LockDefences::KeepInputDesktop(std::uint32_t now) {
  if (!desktopRetry_.Due(now)) return;
  const std::optional<Text> input = host_.InputDesktop();
  if (!input || *input == ownDesktop_) {
    desktopRetry_.Succeeded();
    return;
  }
  const Outcome switched = host_.SwitchToOwnDesktop();
  if (switched.ok) {
    desktopRetry_.Succeeded();
    host_.ReportFailure(u"the input desktop", u"it was \"" + *input + u"\"; switched back");
  } else {
    desktopRetry_.Failed(now);
    host_.ReportFailure(
        u"switching the input back to the program's desktop from \"" + *input + u"\"",
        switched.reason);
  }
}

}  // namespace tavirel
