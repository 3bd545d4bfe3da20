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

void WatcherThread::Terminate() {
  thread_.RequestStop();
  stopRequested_.Set();
}

void WatcherThread::Execute() {
  LineBuffer buffer;
  RunCommand(buffer, RoundUpToSlices(timeout_.load()));
  // A command started without time-out is not lost when another command
  // replaces it: once that one is over, go back to the old state and wait.
  while (resume_ && !thread_.StopRequested()) {
    state_.store(resumeState_);
    timeout_.store(0);
    resume_ = false;
    resumeState_ = 0;
    int noLimit = 0;
    if (HandOnLines(buffer, noLimit)) return;
    RunCommand(buffer, 0);
  }
}

void WatcherThread::RunCommand(LineBuffer& buffer, int timeLeft) {
  // Kept from slice to slice, so that reading a line allocates nothing.
  std::string slice;
  // When the first byte of the line still open in the buffer arrived.
  Clock::time_point lineStart{};
  for (;;) {
    if (thread_.StopRequested()) {
      Abandon();
      return;
    }
    const auto sliceStart = Clock::now();
    int maxBytes = kSliceBytes;
    transport_.ReadLine(slice, maxBytes, kSliceMs);
    const bool arrived = !slice.empty();
    const bool lineWasOpen = !buffer.bytes.empty();
    if (buffer.bytes.empty()) {
      buffer.bytes.swap(slice);
    } else {
      buffer.bytes += slice;
    }
    const std::size_t handedBefore = buffer.handedOn;
    if (HandOnLines(buffer, timeLeft)) return;
    // The line left open began in this slice unless it was open before.
    if (arrived && (!lineWasOpen || buffer.handedOn != handedBefore)) lineStart = sliceStart;
    if (buffer.bytes.size() > kLineLimit) {
      buffer = {};
      Abandon();
      return;
    }
    if (!arrived) WaitOutSlice(sliceStart);
    // No limit, or bytes arrived (even without a whole line) for a line
    // not yet overdue: keep listening without counting.
    const bool lineOverdue =
        !buffer.bytes.empty() && Clock::now() - lineStart > std::chrono::milliseconds(kLongestLineMs);
    if (timeLeft == 0 || (arrived && !lineOverdue)) continue;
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

bool WatcherThread::HandOnLines(LineBuffer& buffer, int& timeLeft) {
  bool finished = false;
  std::size_t lineEnd;
  while (!finished && (lineEnd = buffer.bytes.find("\r\n", buffer.start)) != std::string::npos) {
    std::string& line = buffer.line;
    line.assign(buffer.bytes, buffer.start, lineEnd + 2 - buffer.start);
    buffer.start = lineEnd + 2;
    ++buffer.handedOn;
    try {
      finished = handler_.OnReplyLine(line, timeLeft);
    } catch (...) {
      finished = true;  // the handler's error ends its command, not the process
    }
  }
  buffer.bytes.erase(0, buffer.start);
  buffer.start = 0;
  return finished;
}

void WatcherThread::Abandon() {
  try {
    handler_.OnCommandAbandoned();
  } catch (...) {
    // the handler's error ends its command, not the process
  }
}

void WatcherThread::WaitOutSlice(Clock::time_point sliceStart) {
  const auto left = sliceStart + std::chrono::milliseconds(kSliceMs) - Clock::now();
  if (left > Clock::duration::zero()) {
    stopRequested_.WaitFor(std::chrono::ceil<std::chrono::milliseconds>(left));
  }
}

}  // namespace zefo
