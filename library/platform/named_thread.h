#ifndef ZEFO_PLATFORM_NAMED_THREAD_H
#define ZEFO_PLATFORM_NAMED_THREAD_H

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace zefo {

// A thread with a name (seen in debuggers and `top -H`) and a stop flag that
// its body polls. The owner stops and joins it; the destructor does both.
// Nothing the body throws escapes: it is caught and reported on stderr.
class NamedThread {
 public:
  NamedThread() = default;
  NamedThread(const NamedThread&) = delete;
  NamedThread& operator=(const NamedThread&) = delete;
  ~NamedThread();

  void Start(std::string name, std::function<void()> body);
  void RequestStop() { stopRequested_.store(true); }
  bool StopRequested() const { return stopRequested_.load(); }
  // Waits for the body to return; safe to call more than once.
  void Join();
  bool Running() const { return running_.load(); }
  bool IsCurrentThread() const { return threadId_.load() == std::this_thread::get_id(); }

 private:
  std::atomic<bool> stopRequested_{false};
  std::atomic<bool> running_{false};
  // Set by the thread itself before its body runs: the body may ask
  // before the std::thread object has been assigned on the starting side.
  std::atomic<std::thread::id> threadId_{};
  std::thread thread_;
};

// Names the calling thread; the system keeps at most 15 characters.
void SetCurrentThreadName(const std::string& name);

}  // namespace zefo

#endif
