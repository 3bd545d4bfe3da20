#ifndef ZEFO_TRANSPORTS_SERIAL_RECEIVER_H
#define ZEFO_TRANSPORTS_SERIAL_RECEIVER_H

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/named_thread.h"
#include "platform/serial_line.h"

namespace zefo {

// Bytes received from the line and not yet taken. The receive thread
// appends, readers take from the front, a new command clears it.
class SerialReceiveBuffer {
 public:
  // Adds the bytes without their zero bytes (line noise, never the scale's
  // data) and wakes a waiting Take.
  void Append(std::string_view bytes);
  // At most `most` bytes from the front. Waits up to `wait` for bytes only
  // when none are there.
  std::string Take(std::size_t most, std::chrono::milliseconds wait);
  void Clear();

 private:
  std::mutex mutex_;  // guards bytes_
  std::condition_variable dataArrived_;
  std::string bytes_;
};

// The receive thread of an open port, "ComListener": moves every byte
// that arrives into the buffer. Starts at construction; the destructor
// stops it. When the device goes away it reports once and stops reading.
class TWatekOdbierania {
 public:
  using FailureReport = std::function<void(const LineFailure&)>;

  TWatekOdbierania(SerialLine& line, SerialReceiveBuffer& buffer, FailureReport reportFailure);
  TWatekOdbierania(const TWatekOdbierania&) = delete;
  TWatekOdbierania& operator=(const TWatekOdbierania&) = delete;
  ~TWatekOdbierania();

 private:
  void Execute();

  SerialLine& line_;
  SerialReceiveBuffer& buffer_;
  FailureReport reportFailure_;
  NamedThread thread_;
};

}  // namespace zefo

#endif
