// "Now" for the core's rules that take the time: one monotonic clock, in
// milliseconds, for every backend.
#pragma once

#include <chrono>

namespace shell {

inline std::chrono::milliseconds monotonic_now() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

}  // namespace shell
