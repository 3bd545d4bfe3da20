#ifndef ZEFO_CORE_WATCHER_THREAD_H
#define ZEFO_CORE_WATCHER_THREAD_H

#include <atomic>
#include <cstddef>
#include <string>

#include "core/interfejs.h"
#include "core/reply_handler.h"
#include "platform/clock.h"
#include "platform/manual_reset_event.h"
#include "platform/named_thread.h"

namespace zefo {

// The listener of one asynchronous command: reads the transport in slices
// of 100 ms, cuts CR LF lines and hands them to the handler, and counts
// the time-out down during silence.
class WatcherThread {
 public:
  static constexpr int kSliceMs = 100;
  static constexpr int kSliceBytes = 100;
  // A reply line of the scale is under 200 bytes. A longer run of bytes
  // without a line end is no reply: it ends the command instead of growing.
  static constexpr std::size_t kLineLimit = 64 * 1024;
  // Arriving bytes pause the countdown only while the line they belong to
  // is younger than this: even at 1200 baud a reply line takes under two
  // seconds, and a device that trickles bytes without ever ending its line
  // must not hold a command forever.
  static constexpr int kLongestLineMs = 3000;

  WatcherThread(CInterfejs& transport, ReplyHandler& handler, int state, bool resume, int resumeState);
  ~WatcherThread();  // stops and joins

  void SetTimeout(int milliseconds) { timeout_.store(milliseconds); }
  int Timeout() const { return timeout_.load(); }
  void Start();
  void Terminate();
  void WaitFor() { thread_.Join(); }
  bool Running() const { return thread_.Running(); }
  // True on the listener's own thread: inside a handler or a callback.
  bool IsListenerThread() const { return thread_.IsCurrentThread(); }

  // The command state is read and moved on by the handlers on the
  // listener thread, and may be read from the caller's thread.
  int State() const { return state_.load(); }
  void SetState(int state) { state_.store(state); }

 private:
  // Bytes received and not yet handed on; the lines before `start` are
  // handed on already and go at the end of the pass, all at once.
  struct LineBuffer {
    std::string bytes;
    std::size_t start = 0;
    std::string line;          // the line handed on; its buffer serves line after line
    std::size_t handedOn = 0;  // lines handed on so far
  };

  void Execute();
  // Runs one command until it finishes, times out or a stop is requested.
  void RunCommand(LineBuffer& buffer, int timeLeft);
  // Hands every complete line to the handler; true when it finished the command.
  bool HandOnLines(LineBuffer& buffer, int& timeLeft);
  // Tells the handler that its command ends before it was over.
  void Abandon();
  // A slice that brought nothing before its time (a transport that cannot
  // receive answers at once) is waited out, so the listener never spins.
  void WaitOutSlice(Clock::time_point sliceStart);

  CInterfejs& transport_;
  ReplyHandler& handler_;
  std::atomic<int> state_;
  std::atomic<int> timeout_{0};
  bool resume_;
  int resumeState_;
  ManualResetEvent stopRequested_;
  NamedThread thread_;
};

// A time-out rounded up to whole slices: 0 stays 0, 1..100 give 100.
int RoundUpToSlices(int timeoutMs);

}  // namespace zefo

#endif
