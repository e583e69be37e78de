#include "program/background_thread.h"

#include <deque>
#include <utility>

namespace tavirel::win32 {

namespace {

// How long the end of the program waits for the jobs given before it.
constexpr DWORD kLastJobsWait = 3000;

}  // namespace

struct BackgroundThread::Queue {
  UniqueKernelObject wake;  // set when there are jobs, or at the end
  SRWLOCK lock = SRWLOCK_INIT;
  // Under lock: for the thread to take when it wakes.
  std::deque<std::function<void()>> jobs;
  bool closing = false;
};

BackgroundThread::~BackgroundThread() {
  if (!thread_) return;
  {
    const ExclusiveLock hold(queue_->lock);
    queue_->closing = true;
  }
  ::SetEvent(queue_->wake.get());
  ::WaitForSingleObject(thread_.get(), kLastJobsWait);
}

bool BackgroundThread::Started() {
  if (thread_) return true;
  auto queue = std::make_shared<Queue>();
  queue->wake.reset(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
  if (!queue->wake) return false;
  // The thread's own share of the queue, which it lets go when it ends.
  auto* threadsShare = new std::shared_ptr<Queue>(queue);
  thread_.reset(::CreateThread(nullptr, 0, &BackgroundThread::Main, threadsShare, 0, nullptr));
  if (!thread_) {
    delete threadsShare;
    return false;
  }
  queue_ = std::move(queue);
  return true;
}

bool BackgroundThread::Run(std::function<void()> job) {
  if (!Started()) return false;
  {
    const ExclusiveLock hold(queue_->lock);
    queue_->jobs.push_back(std::move(job));
  }
  ::SetEvent(queue_->wake.get());
  return true;
}

DWORD WINAPI BackgroundThread::Main(void* parameter) {
  const std::unique_ptr<std::shared_ptr<Queue>> share(
      static_cast<std::shared_ptr<Queue>*>(parameter));
  return AtTheEdge(
      u"the background thread", [&] { return Serve(**share); }, [] { return DWORD{1}; });
}

DWORD BackgroundThread::Serve(Queue& queue) {
  const HRESULT com = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  for (bool closing = false; !closing;) {
    if (::WaitForSingleObject(queue.wake.get(), INFINITE) != WAIT_OBJECT_0) break;
    std::deque<std::function<void()>> jobs;
    {
      const ExclusiveLock hold(queue.lock);
      jobs.swap(queue.jobs);
      closing = queue.closing;
    }
    // A job that failed has no result; its owner does without it.
    for (const std::function<void()>& job : jobs) {
      AtTheEdge(u"a job of the background thread", job, [] {});
    }
  }
  if (SUCCEEDED(com)) ::CoUninitialize();
  return 0;
}

}  // namespace tavirel::win32
