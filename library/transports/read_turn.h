#ifndef ZEFO_TRANSPORTS_READ_TURN_H
#define ZEFO_TRANSPORTS_READ_TURN_H

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "platform/clock.h"

namespace zefo {

// Whose turn it is to read a connection's socket. While nobody waits for
// bytes, the receive thread reads, so that nothing that arrives goes
// unnoticed. While a command reads reply after reply, the waiting reader
// reads the socket itself: a reply then wakes one thread instead of two in
// turn. The receive thread steps aside after the next block it delivered
// once a reader asked, and comes back when no reader has read for a lease.
class ReadTurn {
 public:
  static constexpr std::chrono::milliseconds kLease{100};

  // A new connection: the receive thread has the turn.
  void Open();
  // No direct read starts any more; waits until the running one has ended.
  void Close();

  // For a reader that found nothing waiting. True: the socket is the
  // caller's to read until EndDirectRead. False: the receive thread still
  // reads (it is asked to step aside), or the connection is closing.
  bool BeginDirectRead();
  // For a caller that holds the receive thread off the socket by other
  // means: true unless a direct read runs or the connection is closing;
  // ended with EndDirectRead.
  bool BeginDrain();
  void EndDirectRead();

  // For the receive thread before each wait on the socket: empty when it is
  // its turn to read; otherwise how long to stand aside before asking again.
  std::optional<std::chrono::milliseconds> ReceiverStandsAside();

 private:
  std::mutex mutex_;  // guards every field below
  std::condition_variable directReadEnded_;
  bool open_ = false;
  bool receiverReads_ = true;
  bool stepAsideAsked_ = false;
  bool directRead_ = false;
  Clock::time_point lastDirectRead_{};
};

}  // namespace zefo

#endif
