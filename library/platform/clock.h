#ifndef ZEFO_PLATFORM_CLOCK_H
#define ZEFO_PLATFORM_CLOCK_H

#include <chrono>

namespace zefo {

// Every deadline in the library runs on a monotonic clock: it never jumps
// with the wall clock and never wraps.
using Clock = std::chrono::steady_clock;

inline Clock::time_point DeadlineAfter(unsigned milliseconds) {
  return Clock::now() + std::chrono::milliseconds(milliseconds);
}

}  // namespace zefo

#endif
