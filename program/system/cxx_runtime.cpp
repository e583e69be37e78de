// Pieces of the C++ runtime, given here in place of the static library's.
//
// Tavirel.exe links the GNU C++ library statically, and the static link takes
// a function from the library only when the program does not define it. Some
// of the library's defaults made up a large share of the program file while
// doing nothing useful for a program without a console (docs/performance.md
// has the figures):
//
// - std::terminate's default handler writes the type of the uncaught
//   exception to stderr, demangled. It brings in the C++ demangler and the C
//   library's printf machinery. Here it ends the process at once.
//   Nothing reaches it in practice: every procedure that Windows calls, the
//   program's entry point among them, catches all exceptions at its edge
//   (AtTheEdge in windows_api.h).
//
// - The containers and strings report a length beyond max_size(), an index
//   out of range or a null string by calling these std::__throw_* functions,
//   whose library versions throw std::length_error and its kin. Those carry
//   their message in a copy-on-write string of their own, which brings in a
//   second complete std::string, and through it a third. Here
//   they throw UsageError, which carries the library's message as the string
//   literal it is. Tavirel catches these only with catch (...), so the type
//   does not matter to it; bad_alloc stays bad_alloc.
//
// - The library's guards of function-local statics (`__cxa_guard_*`), its
//   record of each thread's exceptions (`__cxa_get_globals`) and, in the
//   32-bit program, the exception unwinder's one-time set-up
//   (`pthread_once`) stand on the POSIX threads of the MinGW build: a whole
//   threads library (its threads, condition variables and read-write locks)
//   and emulated thread-local storage, about 30 KB of the 32-bit program for
//   three things Windows does itself. Here they are made of a slim
//   read-write lock with its condition variable, and of a thread-local
//   storage slot. (The exceptions' allocator still takes the library's
//   mutex, a small part of it.)
//
// The declarations these definitions must match are in <exception>,
// <bits/functexcept.h> and <cxxabi.h>; a mismatch fails the link (the
// library's definition would be pulled in beside ours).
#include <cxxabi.h>
#include <pthread.h>

#include <cstdlib>
#include <exception>
#include <new>

#include "program/system/windows_api.h"

namespace tavirel::win32 {
namespace {

class UsageError : public std::exception {
 public:
  explicit UsageError(const char* message) : message_(message) {}
  const char* what() const noexcept override { return message_; }

 private:
  const char* message_;
};

}  // namespace
}  // namespace tavirel::win32

namespace __gnu_cxx {

void __verbose_terminate_handler() {
  std::abort();
}

}  // namespace __gnu_cxx

namespace std {

void __throw_bad_alloc() {
  throw bad_alloc();
}

void __throw_bad_array_new_length() {
  throw bad_array_new_length();
}

void __throw_logic_error(const char* message) {
  throw tavirel::win32::UsageError(message);
}

void __throw_length_error(const char* message) {
  throw tavirel::win32::UsageError(message);
}

void __throw_out_of_range_fmt(const char* format, ...) {
  throw tavirel::win32::UsageError(format);
}

}  // namespace std

// --- Function-local statics, made once whichever threads ask ---

namespace {

// Every guard's state is changed under this one lock; a thread that finds a
// static being made by another waits for it on the condition variable. The
// first byte of a guard says that its static is made (the compiler's own
// test reads it), the second that a thread is making it.
SRWLOCK guardsLock = SRWLOCK_INIT;
CONDITION_VARIABLE guardDone = CONDITION_VARIABLE_INIT;

unsigned char* BytesOf(__cxxabiv1::__guard* guard) {
  return reinterpret_cast<unsigned char*>(guard);
}

}  // namespace

extern "C" int __cxxabiv1::__cxa_guard_acquire(__guard* guard) {
  unsigned char* bytes = BytesOf(guard);
  if (__atomic_load_n(&bytes[0], __ATOMIC_ACQUIRE) != 0) return 0;
  ::AcquireSRWLockExclusive(&guardsLock);
  while (bytes[0] == 0 && bytes[1] != 0) {
    ::SleepConditionVariableSRW(&guardDone, &guardsLock, INFINITE, 0);
  }
  const bool made = bytes[0] != 0;
  if (!made) bytes[1] = 1;  // this thread makes it
  ::ReleaseSRWLockExclusive(&guardsLock);
  return made ? 0 : 1;
}

extern "C" void __cxxabiv1::__cxa_guard_release(__guard* guard) noexcept {
  unsigned char* bytes = BytesOf(guard);
  ::AcquireSRWLockExclusive(&guardsLock);
  __atomic_store_n(&bytes[0], 1, __ATOMIC_RELEASE);
  bytes[1] = 0;
  ::ReleaseSRWLockExclusive(&guardsLock);
  ::WakeAllConditionVariable(&guardDone);
}

extern "C" void __cxxabiv1::__cxa_guard_abort(__guard* guard) noexcept {
  // Making it threw: the next thread that asks tries again.
  ::AcquireSRWLockExclusive(&guardsLock);
  BytesOf(guard)[1] = 0;
  ::ReleaseSRWLockExclusive(&guardsLock);
  ::WakeAllConditionVariable(&guardDone);
}

// --- Done once, whichever threads ask ---

namespace {

SRWLOCK onceLock = SRWLOCK_INIT;

}  // namespace

// The unwinder's set-up of its tables, the one user: short, and calling
// no other.
extern "C" int pthread_once(pthread_once_t* once, void (*run)(void)) {
  if (__atomic_load_n(once, __ATOMIC_ACQUIRE) != 0) return 0;
  ::AcquireSRWLockExclusive(&onceLock);
  if (*once == 0) {
    run();
    __atomic_store_n(once, 1, __ATOMIC_RELEASE);
  }
  ::ReleaseSRWLockExclusive(&onceLock);
  return 0;
}

// --- Each thread's exceptions ---

namespace __cxxabiv1 {

// The record the C++ library keeps of the exceptions a thread has caught
// and of those thrown and not caught yet, as the C++ ABI lays it out.
struct __cxa_eh_globals {
  void* caughtExceptions;
  unsigned int uncaughtExceptions;
};

}  // namespace __cxxabiv1

namespace {

INIT_ONCE slotMade = INIT_ONCE_STATIC_INIT;
DWORD slot = TLS_OUT_OF_INDEXES;

BOOL CALLBACK MakeSlot(INIT_ONCE*, void*, void**) {
  slot = ::TlsAlloc();
  return slot != TLS_OUT_OF_INDEXES;
}

// A thread's record goes with the thread. Called by the system in each
// thread as it ends (the program file's thread callbacks, see
// hold/process_guard.cpp).
void NTAPI OnThreadEnd(PVOID, DWORD reason, PVOID) {
  if (reason != DLL_THREAD_DETACH || slot == TLS_OUT_OF_INDEXES) return;
  if (void* record = ::TlsGetValue(slot)) {
    ::TlsSetValue(slot, nullptr);
    ::HeapFree(::GetProcessHeap(), 0, record);
  }
}

[[gnu::used, gnu::section(".CRT$XLU")]] const PIMAGE_TLS_CALLBACK kThreadEndCallback = &OnThreadEnd;

}  // namespace

extern "C" __cxxabiv1::__cxa_eh_globals* __cxxabiv1::__cxa_get_globals() noexcept {
  // Without its record a thread cannot throw or catch: the process ends,
  // as the library's own does when it cannot make one.
  if (!::InitOnceExecuteOnce(&slotMade, &MakeSlot, nullptr, nullptr)) std::abort();
  auto* record = static_cast<__cxa_eh_globals*>(::TlsGetValue(slot));
  if (!record) {
    record = static_cast<__cxa_eh_globals*>(
        ::HeapAlloc(::GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(__cxa_eh_globals)));
    if (!record || !::TlsSetValue(slot, record)) std::abort();
  }
  return record;
}

extern "C" __cxxabiv1::__cxa_eh_globals* __cxxabiv1::__cxa_get_globals_fast() noexcept {
  return __cxa_get_globals();
}
