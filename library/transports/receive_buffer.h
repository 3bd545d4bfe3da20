#ifndef ZEFO_TRANSPORTS_RECEIVE_BUFFER_H
#define ZEFO_TRANSPORTS_RECEIVE_BUFFER_H

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

namespace zefo {

// Appends `bytes` to `to` without their zero bytes: line noise, never the
// scale's data.
void AppendWithoutZeros(std::string& to, std::string_view bytes);

// How long a transport's Receive waits for bytes when none are waiting.
inline constexpr std::chrono::milliseconds kReceiveWait{100};

// Bytes received and not yet taken. A transport's receive thread appends,
// readers take from the front, a new command clears it.
class ReceiveBuffer {
 public:
  static constexpr std::size_t kEverything = std::string::npos;

  // Adds the bytes without their zero bytes and wakes a waiting Take.
  void Append(std::string_view bytes);
  // Replaces `out` with at most `most` bytes from the front. Waits up to
  // `wait` for bytes only when none are there. Taking everything trades
  // buffers with `out`: a reader that passes the same string each time
  // makes the two strings take turns, and nothing is allocated or copied.
  void Take(std::string& out, std::size_t most, std::chrono::milliseconds wait);
  void Clear();

 private:
  static constexpr std::size_t kCompactBytes = 64 * 1024;

  std::mutex mutex_;  // guards bytes_ and taken_
  std::condition_variable dataArrived_;
  std::string bytes_;
  std::size_t taken_ = 0;  // bytes at the front already taken
};

}  // namespace zefo

#endif
