// The pieces of the C++ runtime that the program gives itself in place of
// the library's (program/system/cxx_runtime.cpp), at work on several threads at
// once: a function-local static is made once, whichever threads ask first,
// and made again after its making threw; each thread keeps its own record
// of its exceptions. A program of its own, without GoogleTest: the test
// framework needs the library's pieces that these replace, and the link
// takes one or the other. Each check prints what it found; the exit code is
// the number of checks that failed.
#include <cstdio>
#include <cstring>
#include <exception>

#include "program/system/handles.h"

namespace {

using tavirel::win32::UniqueKernelObject;

constexpr int kThreads = 8;

// What the checks throw. (Not the library's exceptions of <stdexcept>, whose
// messages bring in pieces of the library that the program replaces.)
struct Thrown : std::exception {
  explicit Thrown(const char* message) : message(message) {}
  const char* what() const noexcept override { return message; }
  const char* message;
};

// Runs `body` on kThreads threads that start together; true when all ended.
template <typename Body>
bool OnManyThreadsAtOnce(Body body) {
  struct Start {
    HANDLE go;
    Body* body;
    // A thread's start; WINAPI, which a lambda cannot be on 32-bit Windows.
    static DWORD WINAPI Run(void* parameter) {
      auto* start = static_cast<Start*>(parameter);
      ::WaitForSingleObject(start->go, INFINITE);
      (*start->body)();
      return 0;
    }
  };
  const UniqueKernelObject go(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  Start start{go.get(), &body};
  UniqueKernelObject threads[kThreads];
  for (UniqueKernelObject& thread : threads) {
    thread.reset(::CreateThread(nullptr, 0, &Start::Run, &start, 0, nullptr));
  }
  ::SetEvent(go.get());
  bool ended = true;
  for (const UniqueKernelObject& thread : threads) {
    ended = ended && thread && ::WaitForSingleObject(thread.get(), 10000) == WAIT_OBJECT_0;
  }
  return ended;
}

int failures = 0;

void Check(bool holds, const char* what) {
  std::printf("%s: %s\n", holds ? "holds" : "FAILS", what);
  if (!holds) ++failures;
}

volatile LONG made = 0;

struct SlowToMake {
  SlowToMake() {
    ::InterlockedIncrement(&made);
    ::Sleep(50);  // long enough for every other thread to ask meanwhile
  }
};

const SlowToMake& TheOne() {
  static const SlowToMake one;
  return one;
}

int attempts = 0;

int MadeOnTheSecondTry() {
  static const int value = [] {
    if (++attempts == 1) throw Thrown("not yet");
    return 7;
  }();
  return value;
}

}  // namespace

int main() {
  const SlowToMake* seen[kThreads] = {};
  volatile LONG next = -1;
  const bool ended = OnManyThreadsAtOnce([&] { seen[::InterlockedIncrement(&next)] = &TheOne(); });
  bool same = ended;
  for (const SlowToMake* one : seen) same = same && one == &TheOne();
  Check(ended && made == 1 && same,
        "a function-local static asked for by eight threads at once is made once, for all");

  bool threw = false;
  try {
    MadeOnTheSecondTry();
  } catch (const Thrown&) {
    threw = true;
  }
  Check(threw && MadeOnTheSecondTry() == 7 && MadeOnTheSecondTry() == 7 && attempts == 2,
        "a static whose making threw is made again at the next asking, and once");

  volatile LONG right = 0;
  const bool allEnded = OnManyThreadsAtOnce([&] {
    for (int i = 0; i < 200; ++i) {
      try {
        try {
          throw Thrown("inner");
        } catch (const std::exception&) {
          // Caught, not uncaught; then thrown again while it is handled.
          if (std::uncaught_exceptions() != 0) return;
          throw;
        }
      } catch (const Thrown& again) {
        if (std::uncaught_exceptions() != 0 || std::strcmp(again.what(), "inner") != 0) return;
        if (std::current_exception() == nullptr) return;
      }
    }
    ::InterlockedIncrement(&right);
  });
  Check(allEnded && right == kThreads && std::current_exception() == nullptr,
        "eight threads throw, catch and throw again at once, each with its own exceptions");
  return failures;
}
