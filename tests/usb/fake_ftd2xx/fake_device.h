#ifndef ZEFO_TESTS_FAKE_FTD2XX_DEVICE_H
#define ZEFO_TESTS_FAKE_FTD2XX_DEVICE_H

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "zefosim/scale_engine.h"

namespace fakeftdi {

// One opened converter with a virtual scale behind it. Bytes the scale sends
// wait in the receive queue until read; a read waits as the driver's does.
// Safe to use from several threads.
class FakeDevice {
 public:
  FakeDevice(int number, const zefosim::Options& options, std::shared_ptr<const zefosim::Listing> listing);

  int Number() const { return number_; }
  void SetReadTimeout(std::uint32_t milliseconds);
  void Write(std::string_view bytes);
  // Returns when `wanted` bytes are in or the read time-out has passed
  // (0: no time-out), with what came by then.
  std::string Read(std::size_t wanted);
  std::size_t Queued();
  void PurgeReceived();

 private:
  using Clock = zefosim::ScaleEngine::Clock;

  void TakeDueLocked(Clock::time_point now);

  const int number_;
  std::mutex mutex_;  // guards engine_, received_ and readTimeout_
  std::condition_variable changed_;
  zefosim::ScaleEngine engine_;
  std::string received_;
  std::chrono::milliseconds readTimeout_{0};
};

}  // namespace fakeftdi

#endif
