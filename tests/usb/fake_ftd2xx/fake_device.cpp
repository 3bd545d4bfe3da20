#include "fake_device.h"

#include <algorithm>

namespace fakeftdi {

FakeDevice::FakeDevice(int number, const zefosim::Options& options, std::shared_ptr<const zefosim::Listing> listing)
    : number_(number), engine_(options, std::move(listing), std::make_shared<zefosim::DeviceState>()) {}

void FakeDevice::SetReadTimeout(std::uint32_t milliseconds) {
  std::lock_guard lock(mutex_);
  readTimeout_ = std::chrono::milliseconds(milliseconds);
}

void FakeDevice::Write(std::string_view bytes) {
  std::lock_guard lock(mutex_);
  engine_.receive(bytes, Clock::now());
  changed_.notify_all();
}

void FakeDevice::TakeDueLocked(Clock::time_point now) {
  std::string write;
  while (engine_.takeWrite(now, write)) received_ += write;
}

std::string FakeDevice::Read(std::size_t wanted) {
  std::unique_lock lock(mutex_);
  const bool waitsForever = readTimeout_.count() == 0;
  const auto deadline = Clock::now() + readTimeout_;
  for (;;) {
    const auto now = Clock::now();
    TakeDueLocked(now);
    if (received_.size() >= wanted || (!waitsForever && now >= deadline)) break;
    // Wake for the next reply that falls due, a write, or the time-out.
    auto wake = waitsForever ? Clock::time_point::max() : deadline;
    if (const auto due = engine_.nextDue()) wake = std::min(wake, *due);
    if (wake == Clock::time_point::max()) {
      changed_.wait(lock);
    } else {
      changed_.wait_until(lock, wake);
    }
  }
  const std::size_t taken = std::min(wanted, received_.size());
  std::string bytes = received_.substr(0, taken);
  received_.erase(0, taken);
  return bytes;
}

std::size_t FakeDevice::Queued() {
  std::lock_guard lock(mutex_);
  TakeDueLocked(Clock::now());
  return received_.size();
}

void FakeDevice::PurgeReceived() {
  std::lock_guard lock(mutex_);
  TakeDueLocked(Clock::now());
  received_.clear();
}

}  // namespace fakeftdi
