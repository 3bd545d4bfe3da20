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
  dataArrived_.wait_for(lock, wait, [this] { return !bytes_.empty(); });
  if (most >= bytes_.size()) return std::exchange(bytes_, {});
  std::string front = bytes_.substr(0, most);
  bytes_.erase(0, most);
  return front;
}

void ReceiveBuffer::Clear() {
  std::lock_guard lock(mutex_);
  bytes_.clear();
}

}  // namespace zefo
