/*
 * Parses --name=value arguments into Options in one pass, then checks the whole result. Paths pass
 * through WindowsPath and counts through atoi. Each --watch adds one entry, so repeated --watch
 * options build a list, while any other repeated option keeps its last value. An unknown argument,
 * a missing path or an out-of-range count ends the process with exit code 2 before anything
 * starts.
 */
#include "bench/options.h"

#include <cstdio>
#include <cstdlib>

#include "tests/e2e/text.h"

namespace tavirel::bench {

using tavirel::e2e::WindowsPath;

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An argument without '=' keeps all its text as name with an empty value, so --rounds alone
    // sets rounds to 0.
    const std::size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    const std::string value = equals == std::string::npos ? "" : arg.substr(equals + 1);
    if (name == "--tavirel") {
      options.tavirel = WindowsPath(value);
    } else if (name == "--tavirel-before") {
      options.tavirelBefore = WindowsPath(value);
    } else if (name == "--lock-baseline") {
      options.lockBaseline = WindowsPath(value);
    } else if (name == "--least-lock-baseline") {
      options.leastLockBaseline = WindowsPath(value);
    } else if (name == "--timer-baseline") {
      options.timerBaseline = WindowsPath(value);
    } else if (name == "--timer-counter") {
      options.timerCounter = WindowsPath(value);
    } else if (name == "--picture") {
      options.picture = WindowsPath(value);
    } else if (name == "--work") {
      options.work = WindowsPath(value);
    } else if (name == "--starts") {
      // atoi gives 0 for text that is no number, so --starts=x fails the check below.
      options.starts = std::atoi(value.c_str());
    } else if (name == "--rounds") {
      options.rounds = std::atoi(value.c_str());
    } else if (name == "--seconds") {
      options.seconds = std::atoi(value.c_str());
    } else if (arg == "--covers-only") {
      options.coversOnly = true;
    } else if (name == "--watch") {
      const std::size_t colon = value.find(':');
      // The pid comes from the digits before the colon; --watch=1234:wineserver gives (1234,
      // "wineserver"), and --watch=1234 gives (1234, "1234").
      options.watched.emplace_back(std::strtoul(value.c_str(), nullptr, 10),
                                   colon == std::string::npos ? value : value.substr(colon + 1));
    } else {
      std::fprintf(stderr, "bench: unknown argument %s\n", arg.c_str());
      std::exit(2);
    }
  }
  // rounds may be 0 while starts and seconds must be at least 1; tavirelBefore and watched may
  // stay empty.
  if (options.tavirel.empty() || options.lockBaseline.empty() ||
      options.leastLockBaseline.empty() || options.timerBaseline.empty() ||
      options.timerCounter.empty() || options.picture.empty() || options.work.empty() ||
      options.starts < 1 || options.rounds < 0 || options.seconds < 1) {
    std::fprintf(stderr, "bench: missing or bad arguments\n");
    std::exit(2);
  }
  return options;
}

}  // namespace tavirel::bench
