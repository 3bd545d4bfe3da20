#ifndef ZEFO_CORE_WATCHER_THREAD_H
#define ZEFO_CORE_WATCHER_THREAD_H

#include <atomic>
#include <string>

#include "core/interfejs.h"
#include "core/reply_handler.h"
#include "platform/named_thread.h"

namespace zefo {

// The listener of one asynchronous command: reads the transport in slices
// of 100 ms, cuts CR LF lines and hands them to the handler, and counts
// the time-out down during silence.
class WatcherThread {
 public:
  static constexpr int kSliceMs = 100;
  static constexpr int kSliceBytes = 100;

  WatcherThread(CInterfejs& transport, ReplyHandler& handler, int state, bool resume, int resumeState);
  ~WatcherThread();  // stops and joins

  void SetTimeout(int milliseconds) { timeout_.store(milliseconds); }
  int Timeout() const { return timeout_.load(); }
  void Start();
  void Terminate() { thread_.RequestStop(); }
  void WaitFor() { thread_.Join(); }
  bool Running() const { return thread_.Running(); }

  // The command state is read and moved on by the handlers on the
  // listener thread, and may be read from the caller's thread.
  int State() const { return state_.load(); }
  void SetState(int state) { state_.store(state); }

 private:
  void Execute();
  // Runs one command until it finishes, times out or a stop is requested.
  void RunCommand(std::string& lineBuffer, int timeLeft);
  // Hands every complete line to the handler; true when it finished the command.
  bool HandOnLines(std::string& lineBuffer, int& timeLeft);

  CInterfejs& transport_;
  ReplyHandler& handler_;
  std::atomic<int> state_;
  std::atomic<int> timeout_{0};
  bool resume_;
  int resumeState_;
  NamedThread thread_;
};

// A time-out rounded up to whole slices: 0 stays 0, 1..100 give 100.
int RoundUpToSlices(int timeoutMs);

}  // namespace zefo

#endif
