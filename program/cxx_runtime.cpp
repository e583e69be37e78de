// Two pieces of the C++ runtime, given here in place of the static library's.
//
// Tavirel.exe links the GNU C++ library statically, and the static link takes
// a function from the library only when the program does not define it. Two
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
// The declarations these definitions must match are in <exception> and
// <bits/functexcept.h>; a mismatch fails the link (the library's definition
// would be pulled in beside ours).
#include <cstdlib>
#include <exception>
#include <new>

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
