#ifndef ZEFO_TRANSPORTS_SERIAL_RECEIVER_H
#define ZEFO_TRANSPORTS_SERIAL_RECEIVER_H

#include <functional>

#include "platform/named_thread.h"
#include "platform/serial_line.h"
#include "transports/read_turn.h"
#include "transports/receive_buffer.h"

namespace zefo {

// The receive thread of an open port, "ComListener": moves every byte
// that arrives into the buffer, except while a reader reads the line itself
// (ReadTurn). Starts at construction; the destructor stops it. When the
// device goes away it reports once and stops reading.
class TWatekOdbierania {
 public:
  using FailureReport = std::function<void(const LineFailure&)>;
  // One system call takes whatever is there up to this much.
  static constexpr std::size_t kReadChunkBytes = 4096;

  TWatekOdbierania(SerialLine& line, ReceiveBuffer& buffer, ReadTurn& turn, FailureReport reportFailure);
  TWatekOdbierania(const TWatekOdbierania&) = delete;
  TWatekOdbierania& operator=(const TWatekOdbierania&) = delete;
  ~TWatekOdbierania();

 private:
  void Execute();

  SerialLine& line_;
  ReceiveBuffer& buffer_;
  ReadTurn& turn_;
  FailureReport reportFailure_;
  NamedThread thread_;
};

}  // namespace zefo

#endif
