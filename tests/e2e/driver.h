// A small driver for end-to-end tests of a Windows GUI program: a private
// program folder, the program's process, its windows and controls, real
// keyboard and mouse input, and polling. Only documented Win32 calls, so the
// same tests run on Windows and under Wine.
//
// One header for all of it, so that a test includes one file; each part has
// a header of its own:
//   text.h            UTF-16 and UTF-8, paths as Windows sees them
//   waiting.h         polling with the driver's patience
//   files.h           a private temporary folder, whole files, folder contents
//   processes.h       the program's processes: started, found, ended
//   window_queries.h  windows seen from outside: found, read, measured, stacked
//   thread_window.h   windows the tests put up themselves, as another program
//   input.h           keyboard and mouse input as a user gives it
#pragma once

#include "tests/e2e/files.h"
#include "tests/e2e/handles.h"
#include "tests/e2e/input.h"
#include "tests/e2e/processes.h"
#include "tests/e2e/text.h"
#include "tests/e2e/thread_window.h"
#include "tests/e2e/waiting.h"
#include "tests/e2e/window_queries.h"
