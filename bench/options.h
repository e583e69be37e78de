// The benchmark driver's command line: the programs it runs, the folder it
// works in, how much it measures, and the Linux processes whose CPU time it
// reads as well.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tavirel::bench {

struct Options {
  std::wstring tavirel;
  std::wstring tavirelBefore;  // another build of Tavirel to set against it; empty: none
  std::wstring lockBaseline;
  std::wstring leastLockBaseline;
  std::wstring timerBaseline;
  std::wstring timerCounter;
  std::wstring picture;
  std::wstring work;
  int starts = 11;  // start-up runs of each program
  int rounds = 3;   // CPU windows of each kind; 0: start-up only
  int seconds = 60;
  bool coversOnly = false;  // the times to cover the screen again after the lock stopped, alone
  std::vector<std::pair<unsigned long, std::string>> watched;  // Linux pid, name
};

// The options of the command line; ends the driver with exit code 2 on an
// unknown, missing or bad argument.
Options ParseOptions(int argc, char** argv);

}  // namespace tavirel::bench
