#include "transports/receive_buffer.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace zefo {

void ReceiveBuffer::Append(std::string_view bytes) {
  {
    std::lock_guard lock(mutex_);
    std::copy_if(bytes.begin(), bytes.end(), std::back_inserter(bytes_), [](char c) { return c != '\0'; });
  }
  dataArrived_.notify_all();
}

std::string ReceiveBuffer::Take(std::size_t most, std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  if (most == 0) return {};
  if (wait > std::chrono::milliseconds(0)) dataArrived_.wait_for(lock, wait, [this] { return bytes_.size() > taken_; });
  const std::size_t waiting = bytes_.size() - taken_;
  if (taken_ == 0 && most >= waiting) return std::exchange(bytes_, {});
  const std::size_t count = std::min(most, waiting);
  std::string front = bytes_.substr(taken_, count);
  taken_ += count;
  // Taking from the front moves nothing until the taken part outweighs
  // the rest: a large burst read in small pieces costs linear time.
  if (taken_ == bytes_.size()) {
    bytes_.clear();
    taken_ = 0;
  } else if (taken_ >= kCompactBytes && taken_ * 2 >= bytes_.size()) {
    bytes_.erase(0, taken_);
    taken_ = 0;
  }
  return front;
}

void ReceiveBuffer::Clear() {
  std::lock_guard lock(mutex_);
  bytes_.clear();
  taken_ = 0;
}

}  // namespace zefo
