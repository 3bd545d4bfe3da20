#ifndef ZEFO_PLATFORM_MANUAL_RESET_EVENT_H
#define ZEFO_PLATFORM_MANUAL_RESET_EVENT_H

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace zefo {

// An event that stays set until it is reset: every waiter sees it.
class ManualResetEvent {
 public:
  void Set();
  void Reset();
  bool IsSet() const;
  // True when the event was set before the time ran out.
  bool WaitFor(std::chrono::milliseconds timeout);

 private:
  mutable std::mutex mutex_;  // guards set_
  std::condition_variable changed_;
  bool set_ = false;
};

}  // namespace zefo

#endif
