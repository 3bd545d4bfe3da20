#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <random>
#include <string>

namespace zefosim {

// How replies are timed and cut into writes on their way out.
struct Pacing {
  int replyDelayMs = 0;
  int baud = 0;  // 10 bit times per byte; 0 = no pacing
  bool trickle = false;
  int trickleGapMs = 1;
  bool randomChunks = false;
  int splitGapMs = 0;  // > 0: each reply in two halves this far apart
  std::uint32_t seed = 1;
};

// Replies waiting for their time to go out. Each reply may become several
// writes; order is always kept.
class OutputQueue {
 public:
  using Clock = std::chrono::steady_clock;

  explicit OutputQueue(Pacing pacing);

  void push(std::string reply, Clock::time_point now);

  std::optional<Clock::time_point> nextDue() const;

  // The next write due at `now`. Replies without a cutting fault that are due
  // together are joined into one write, so the fast path costs one syscall.
  bool takeWrite(Clock::time_point now, std::string& write);

 private:
  struct Chunk {
    Clock::time_point due;
    std::string bytes;
    bool alone;  // must go out as a write of its own
  };

  Clock::duration wireTime(std::size_t bytes) const;
  void append(Clock::time_point& at, std::string bytes, bool alone);

  Pacing pacing_;
  std::mt19937 random_;
  std::deque<Chunk> chunks_;
  Clock::time_point lastDue_{};
};

}  // namespace zefosim
