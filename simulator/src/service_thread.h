#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "unique_fd.h"

namespace zefosim {

// One endpoint thread with a way to stop it promptly: the body polls wakeFd()
// along with its sockets and returns once stopRequested() is true. Nothing the
// body throws escapes the thread; it is reported on stderr under the name.
class ServiceThread {
 public:
  ServiceThread();
  ~ServiceThread();
  ServiceThread(const ServiceThread&) = delete;
  ServiceThread& operator=(const ServiceThread&) = delete;

  void start(std::string name, std::function<void()> body);
  void stop();

  int wakeFd() const { return wakeRead_.get(); }
  bool stopRequested() const { return stopping_.load(); }
  // Waits until `fd` is readable, a stop is asked for, or timeoutMs pass (-1:
  // no limit); true when `fd` is readable. Throws with `label` when polling
  // fails.
  bool waitReadable(int fd, int timeoutMs, const std::string& label) const;

 private:
  UniqueFd wakeRead_;
  UniqueFd wakeWrite_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace zefosim
