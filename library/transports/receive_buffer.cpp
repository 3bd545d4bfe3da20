#include "transports/receive_buffer.h"

#include <algorithm>

namespace zefo {

void AppendWithoutZeros(std::string& to, std::string_view bytes) {
  for (auto zero = bytes.find('\0'); zero != std::string_view::npos; zero = bytes.find('\0')) {
    to.append(bytes.substr(0, zero));
    bytes.remove_prefix(zero + 1);
  }
  to.append(bytes);
}

void ReceiveBuffer::Append(std::string_view bytes) {
  {
    std::lock_guard lock(mutex_);
    AppendWithoutZeros(bytes_, bytes);
  }
  dataArrived_.notify_all();
}

void ReceiveBuffer::Take(std::string& out, std::size_t most, std::chrono::milliseconds wait) {
  out.clear();
  std::unique_lock lock(mutex_);
  if (most == 0) return;
  if (wait > std::chrono::milliseconds(0)) dataArrived_.wait_for(lock, wait, [this] { return bytes_.size() > taken_; });
  const std::size_t waiting = bytes_.size() - taken_;
  if (taken_ == 0 && most >= waiting) {
    out.swap(bytes_);
    return;
  }
  const std::size_t count = std::min(most, waiting);
  out.assign(bytes_, taken_, count);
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
}

void ReceiveBuffer::Clear() {
  std::lock_guard lock(mutex_);
  bytes_.clear();
  taken_ = 0;
}

}  // namespace zefo
