#include "core/watcher_thread.h"

namespace zefo {

int RoundUpToSlices(int timeoutMs) {
  if (timeoutMs <= 0) return 0;
  return (timeoutMs + WatcherThread::kSliceMs - 1) / WatcherThread::kSliceMs * WatcherThread::kSliceMs;
}

WatcherThread::WatcherThread(CInterfejs& transport, ReplyHandler& handler, int state, bool resume, int resumeState)
    : transport_(transport), handler_(handler), state_(state), resume_(resume), resumeState_(resumeState) {}

WatcherThread::~WatcherThread() {
  Terminate();
  WaitFor();
}

void WatcherThread::Start() {
  thread_.Start("Listener", [this] { Execute(); });
}

void WatcherThread::Execute() {
  std::string lineBuffer;
  RunCommand(lineBuffer, RoundUpToSlices(timeout_.load()));
  // A command started without time-out is not lost when another command
  // replaces it: once that one is over, go back to the old state and wait.
  while (resume_ && !thread_.StopRequested()) {
    state_.store(resumeState_);
    timeout_.store(0);
    resume_ = false;
    resumeState_ = 0;
    int noLimit = 0;
    if (HandOnLines(lineBuffer, noLimit)) return;
    RunCommand(lineBuffer, 0);
  }
}

void WatcherThread::RunCommand(std::string& lineBuffer, int timeLeft) {
  for (;;) {
    if (thread_.StopRequested()) {
      handler_.OnCommandAbandoned();
      return;
    }
    std::string slice;
    int maxBytes = kSliceBytes;
    transport_.ReadLine(slice, maxBytes, kSliceMs);
    lineBuffer += slice;
    if (HandOnLines(lineBuffer, timeLeft)) return;
    // No limit, or bytes arrived (even without a whole line): keep listening.
    if (timeLeft == 0 || !slice.empty()) continue;
    timeLeft -= kSliceMs;
    if (timeLeft <= 0) {
      try {
        handler_.OnReplyTimeout(timeLeft);
      } catch (...) {
        return;  // the handler's error ends its command, not the process
      }
      if (timeLeft <= 0) return;
    }
  }
}

bool WatcherThread::HandOnLines(std::string& lineBuffer, int& timeLeft) {
  std::size_t lineEnd;
  while ((lineEnd = lineBuffer.find("\r\n")) != std::string::npos) {
    std::string line = lineBuffer.substr(0, lineEnd + 2);
    lineBuffer.erase(0, lineEnd + 2);
    try {
      if (handler_.OnReplyLine(line, timeLeft)) return true;
    } catch (...) {
      return true;  // the handler's error ends its command, not the process
    }
  }
  return false;
}

}  // namespace zefo
