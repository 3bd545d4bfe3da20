#include "transports/read_turn.h"

#include <algorithm>

namespace zefo {

void ReadTurn::Open() {
  std::lock_guard lock(mutex_);
  open_ = true;
  receiverReads_ = true;
  stepAsideAsked_ = false;
  directRead_ = false;
  lastDirectRead_ = {};
}

void ReadTurn::Close() {
  std::unique_lock lock(mutex_);
  open_ = false;
  directReadEnded_.wait(lock, [this] { return !directRead_; });
}

bool ReadTurn::BeginDirectRead() {
  std::lock_guard lock(mutex_);
  if (!open_ || directRead_) return false;
  if (receiverReads_) {
    stepAsideAsked_ = true;
    return false;
  }
  directRead_ = true;
  return true;
}

bool ReadTurn::BeginDrain() {
  std::lock_guard lock(mutex_);
  if (!open_ || directRead_) return false;
  directRead_ = true;
  return true;
}

void ReadTurn::EndDirectRead() {
  {
    std::lock_guard lock(mutex_);
    directRead_ = false;
    lastDirectRead_ = Clock::now();
  }
  directReadEnded_.notify_all();
}

std::optional<std::chrono::milliseconds> ReadTurn::ReceiverStandsAside() {
  std::lock_guard lock(mutex_);
  const auto leaseEnd = lastDirectRead_ + kLease;
  const auto now = Clock::now();
  if (!stepAsideAsked_ && !directRead_ && now >= leaseEnd) {
    receiverReads_ = true;
    return std::nullopt;
  }
  stepAsideAsked_ = false;
  receiverReads_ = false;
  if (directRead_ || now >= leaseEnd) return kLease;
  return std::max(std::chrono::ceil<std::chrono::milliseconds>(leaseEnd - now), std::chrono::milliseconds(1));
}

}  // namespace zefo
