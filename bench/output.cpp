/*
 * Writes progress and failure lines to standard error; Progress flushes after each line so it
 * shows during long windows, and Fail exits with code 1.
 */
#include "bench/output.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace tavirel::bench {

void Progress(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fflush(stderr);
}

void Fail(const std::string& what) {
  std::fprintf(stderr, "bench: %s (error %lu)\n", what.c_str(), ::GetLastError());
  std::exit(1);
}

}  // namespace tavirel::bench
