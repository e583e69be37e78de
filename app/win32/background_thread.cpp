#include "app/win32/background_thread.h"

#include <utility>

namespace tavirel::win32 {

BackgroundThread::~BackgroundThread() {
  if (!thread_) return;
  {
    const ExclusiveLock hold(lock_);
    closing_ = true;
    jobs_.clear();
  }
  ::SetEvent(wake_.get());
  ::WaitForSingleObject(thread_.get(), 5000);
}

bool BackgroundThread::Started() {
  if (thread_) return true;
  wake_.reset(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
  if (!wake_) return false;
  thread_.reset(::CreateThread(nullptr, 0, &BackgroundThread::Main, this, 0, nullptr));
  return static_cast<bool>(thread_);
}

bool BackgroundThread::Run(std::function<void()> job) {
  if (!Started()) return false;
  {
    const ExclusiveLock hold(lock_);
    jobs_.push_back(std::move(job));
  }
  ::SetEvent(wake_.get());
  return true;
}

void BackgroundThread::Watch(HANDLE handle, HWND window, UINT message) {
  if (!handle && !thread_) return;  // nothing watched, nothing to stop
  if (!Started()) return;
  HANDLE copy = nullptr;
  if (handle) {
    ::DuplicateHandle(::GetCurrentProcess(), handle, ::GetCurrentProcess(), &copy, SYNCHRONIZE,
                      FALSE, 0);
  }
  {
    const ExclusiveLock hold(lock_);
    next_ = {UniqueKernelObject(copy), window, message};
    rewatch_ = true;
  }
  ::SetEvent(wake_.get());
}

DWORD WINAPI BackgroundThread::Main(void* parameter) {
  auto& self = *static_cast<BackgroundThread*>(parameter);
  const HRESULT com = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  Watched watched;
  for (;;) {
    const HANDLE handles[2] = {self.wake_.get(), watched.handle.get()};
    const DWORD woken = ::WaitForMultipleObjects(watched.handle ? 2 : 1, handles, FALSE, INFINITE);
    if (woken == WAIT_OBJECT_0 + 1) {
      ::PostMessageW(watched.window, watched.message, 0, 0);
      watched = Watched();
      continue;
    }
    if (woken != WAIT_OBJECT_0) break;
    std::deque<std::function<void()>> jobs;
    {
      const ExclusiveLock hold(self.lock_);
      if (self.closing_) break;
      jobs.swap(self.jobs_);
      if (std::exchange(self.rewatch_, false)) watched = std::move(self.next_);
    }
    for (const std::function<void()>& job : jobs) {
      try {
        job();
      } catch (...) {
        // A job that failed has no result; its owner does without it.
      }
    }
  }
  if (SUCCEEDED(com)) ::CoUninitialize();
  return 0;
}

}  // namespace tavirel::win32
