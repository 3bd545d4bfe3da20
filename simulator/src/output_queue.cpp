#include "zefosim/output_queue.h"

#include <algorithm>

namespace zefosim {

using std::chrono::milliseconds;

OutputQueue::OutputQueue(Pacing pacing) : pacing_(pacing), random_(pacing.seed) {}

OutputQueue::Clock::duration OutputQueue::wireTime(std::size_t bytes) const {
  if (pacing_.baud <= 0) return Clock::duration::zero();
  const auto micros = static_cast<long long>(bytes) * 10 * 1'000'000 / pacing_.baud;
  return std::chrono::duration_cast<Clock::duration>(std::chrono::microseconds(micros));
}

void OutputQueue::append(Clock::time_point& at, std::string bytes, bool alone) {
  at += wireTime(bytes.size());
  chunks_.push_back(Chunk{at, std::move(bytes), alone});
  lastDue_ = at;
}

void OutputQueue::push(std::string reply, Clock::time_point now) {
  if (reply.empty()) return;
  auto at = std::max(now + milliseconds(pacing_.replyDelayMs), lastDue_);
  if (pacing_.trickle) {
    for (std::size_t i = 0; i < reply.size(); ++i) {
      if (i > 0) at += milliseconds(pacing_.trickleGapMs);
      append(at, reply.substr(i, 1), true);
    }
  } else if (pacing_.splitGapMs > 0 && reply.size() > 1) {
    const auto half = reply.size() / 2;
    append(at, reply.substr(0, half), true);
    at += milliseconds(pacing_.splitGapMs);
    append(at, reply.substr(half), true);
  } else if (pacing_.randomChunks) {
    std::uniform_int_distribution<std::size_t> size(1, 24);
    std::uniform_int_distribution<int> gapMs(0, 1);
    for (std::size_t i = 0; i < reply.size();) {
      const auto n = std::min(size(random_), reply.size() - i);
      at += milliseconds(gapMs(random_));
      append(at, reply.substr(i, n), true);
      i += n;
    }
  } else {
    append(at, std::move(reply), false);
  }
}

std::optional<OutputQueue::Clock::time_point> OutputQueue::nextDue() const {
  if (chunks_.empty()) return std::nullopt;
  return chunks_.front().due;
}

bool OutputQueue::takeWrite(Clock::time_point now, std::string& write) {
  if (chunks_.empty() || chunks_.front().due > now) return false;
  write = std::move(chunks_.front().bytes);
  const bool alone = chunks_.front().alone;
  chunks_.pop_front();
  while (!alone && !chunks_.empty() && !chunks_.front().alone && chunks_.front().due <= now) {
    write += chunks_.front().bytes;
    chunks_.pop_front();
  }
  return true;
}

}  // namespace zefosim
