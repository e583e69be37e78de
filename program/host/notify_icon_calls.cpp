#include "program/host/notify_icon_calls.h"

#include <cstddef>
#include <cstring>
#include <deque>
#include <utility>
#include <vector>

#include "program/system/windows_api.h"

namespace tavirel::win32 {

namespace {

using NotifyIconCall = BOOL(WINAPI*)(DWORD, PNOTIFYICONDATAA);

// The shell's library, loaded on the background thread at the first icon
// call: nothing the lock window needs to be shown and painted is in it.
NotifyIconCall LoadNotifyIcon() {
  const HMODULE shell = ::LoadLibraryW(L"shell32.dll");
  const auto call = shell ? reinterpret_cast<NotifyIconCall>(reinterpret_cast<void*>(
                                ::GetProcAddress(shell, "Shell_NotifyIconA")))
                          : nullptr;
  if (!call) {
    ReportFailure(u"loading the notification icon's library", SystemMessage(::GetLastError()));
  }
  return call;
}

}  // namespace

struct NotifyIconCalls::Queue {
  SRWLOCK lock = SRWLOCK_INIT;
  // Under lock.
  std::deque<std::pair<DWORD, NOTIFYICONDATAA>> waiting;
  bool released = false;
  bool draining = false;  // a job of the background thread takes them

  // On the background thread: makes the calls until none is waiting.
  void Drain() {
    static const NotifyIconCall notifyIcon = LoadNotifyIcon();
    for (;;) {
      std::pair<DWORD, NOTIFYICONDATAA> call;
      {
        const ExclusiveLock hold(lock);
        if (waiting.empty()) {
          draining = false;
          return;
        }
        call = waiting.front();
        waiting.pop_front();
      }
      if (notifyIcon) notifyIcon(call.first, &call.second);
    }
  }
};

NotifyIconCalls::NotifyIconCalls(JobRunner& background)
    : background_(background), queue_(std::make_shared<Queue>()) {}

void NotifyIconCalls::Call(std::uint32_t message, const NotifyIconRecord& record) {
  // The shell takes the structure of its own architecture; the record holds
  // the fields in the 32-bit layout.
  constexpr NotifyIconLayout kNative =
      sizeof(void*) == 8 ? kNotifyIconLayout64 : kNotifyIconLayout32;
  static_assert(NOTIFYICONDATAA_V1_SIZE == kNative.size);
  static_assert(sizeof(HWND) == kNative.handleBytes);
  static_assert(offsetof(NOTIFYICONDATAA, hWnd) == kNative.hWnd);
  static_assert(offsetof(NOTIFYICONDATAA, uID) == kNative.uID);
  static_assert(offsetof(NOTIFYICONDATAA, uFlags) == kNative.uFlags);
  static_assert(offsetof(NOTIFYICONDATAA, uCallbackMessage) == kNative.uCallbackMessage);
  static_assert(offsetof(NOTIFYICONDATAA, hIcon) == kNative.hIcon);
  static_assert(offsetof(NOTIFYICONDATAA, szTip) == kNative.szTip);
  const std::vector<std::uint8_t> native = InLayout(record, kNative);
  NOTIFYICONDATAA data{};
  std::memcpy(&data, native.data(), native.size());
  bool startDraining = false;
  {
    const ExclusiveLock hold(queue_->lock);
    auto& waiting = queue_->waiting;
    if (!waiting.empty() && waiting.back().first == message &&
        std::memcmp(&waiting.back().second, &data, sizeof data) == 0) {
      return;
    }
    waiting.emplace_back(message, data);
    startDraining = queue_->released && !std::exchange(queue_->draining, true);
  }
  if (startDraining) StartDraining();
}

void NotifyIconCalls::Release() {
  bool startDraining = false;
  {
    const ExclusiveLock hold(queue_->lock);
    if (std::exchange(queue_->released, true)) return;
    startDraining = !queue_->waiting.empty() && !std::exchange(queue_->draining, true);
  }
  if (startDraining) StartDraining();
}

void NotifyIconCalls::StartDraining() {
  if (!background_.Run([queue = queue_] { queue->Drain(); })) {
    queue_->Drain();  // no thread to spare: here, rather than not at all
  }
}

}  // namespace tavirel::win32
