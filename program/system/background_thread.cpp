#include "program/system/background_thread.h"

#include <deque>
#include <utility>
#include <vector>

namespace tavirel::win32 {

namespace {

// How long the end of the program waits for the jobs given before it.
constexpr DWORD kLastJobsWait = 3000;

}  // namespace

struct BackgroundThread::Queue {
  struct Watch {
    UniqueKernelObject object;  // the thread's own handle of it
    std::function<void()> then;
  };

  UniqueKernelObject wake;  // set when there are jobs or watches, or at the end
  SRWLOCK lock = SRWLOCK_INIT;
  // Under lock: for the thread to take when it wakes.
  std::deque<std::function<void()>> jobs;
  std::vector<Watch> watches;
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

bool BackgroundThread::WhenSignalled(HANDLE object, std::function<void()> then) {
  if (!Started()) return false;
  HANDLE own = nullptr;
  if (!::DuplicateHandle(::GetCurrentProcess(), object, ::GetCurrentProcess(), &own, SYNCHRONIZE,
                         FALSE, 0)) {
    return false;
  }
  {
    const ExclusiveLock hold(queue_->lock);
    queue_->watches.push_back({UniqueKernelObject(own), std::move(then)});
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
  std::vector<Queue::Watch> watching;
  for (bool closing = false; !closing;) {
    std::vector<HANDLE> objects{queue.wake.get()};
    // Watches beyond what one wait takes wait for an earlier one to end.
    for (std::size_t i = 0; i < watching.size() && objects.size() < MAXIMUM_WAIT_OBJECTS; ++i) {
      objects.push_back(watching[i].object.get());
    }
    const DWORD woken = ::WaitForMultipleObjects(static_cast<DWORD>(objects.size()), objects.data(),
                                                 FALSE, INFINITE);
    if (woken > WAIT_OBJECT_0 && woken < WAIT_OBJECT_0 + objects.size()) {
      Queue::Watch ended = std::move(watching[woken - WAIT_OBJECT_0 - 1]);
      watching.erase(watching.begin() + (woken - WAIT_OBJECT_0 - 1));
      AtTheEdge(u"a report of the background thread", ended.then, [] {});
      continue;
    }
    if (woken != WAIT_OBJECT_0) break;
    std::deque<std::function<void()>> jobs;
    {
      const ExclusiveLock hold(queue.lock);
      jobs.swap(queue.jobs);
      for (Queue::Watch& watch : queue.watches) watching.push_back(std::move(watch));
      queue.watches.clear();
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
