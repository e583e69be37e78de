// What the driver says while it runs, on standard error: its progress, and
// why it stops when a step cannot be done. The table goes to standard
// output (table.h).
#pragma once

#include <string>

namespace tavirel::bench {

void Progress(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Says why the run cannot go on, with the system's last error, and ends the
// driver with exit code 1.
[[noreturn]] void Fail(const std::string& what);

}  // namespace tavirel::bench
