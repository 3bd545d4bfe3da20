#pragma once

#include <cstddef>
#include <string>

#include "receive_log.h"
#include "service_thread.h"
#include "zefosim/scale_engine.h"

namespace zefosim {

// The part of a reply the stream has not taken yet. It belongs to the
// session, not to one pump call, so a pump that returns to let its caller
// look at `watchFd` loses nothing.
struct PendingWrite {
  std::string output;
  std::size_t written = 0;
};

// Carries bytes between a non-blocking stream (a TCP connection, a terminal)
// and an engine until the peer goes away or the thread is asked to stop.
// While a write is stuck nothing more is read, so a peer that does not read
// cannot make the replies pile up. Also returns when `watchFd` (if not -1)
// becomes readable, for the caller to deal with.
void pumpStream(int fd, ScaleEngine& engine, PendingWrite& pending, const ServiceThread& thread, const ReceiveLog& log,
                int watchFd = -1);

// Milliseconds until a point in time, rounded up, for poll(); -1 for never.
int pollTimeout(std::optional<ScaleEngine::Clock::time_point> due);

}  // namespace zefosim
