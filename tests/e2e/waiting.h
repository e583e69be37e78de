// How the driver waits: by polling what a user would see, with a patience
// that a loaded machine does not exhaust.
#pragma once

#include <chrono>
#include <functional>

namespace tavirel::e2e {

using namespace std::chrono_literals;

// How long a test waits for something a user would see at once. Generous on
// purpose: a loaded machine must not turn a correct program into a failure.
inline constexpr std::chrono::milliseconds kPatience = 15s;

// Polls `condition` until it holds or `timeout` has passed; true when it held.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = kPatience);
// Lets time pass without looking at anything.
void Pause(std::chrono::milliseconds duration);

}  // namespace tavirel::e2e
