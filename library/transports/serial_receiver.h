#ifndef ZEFO_TRANSPORTS_SERIAL_RECEIVER_H
#define ZEFO_TRANSPORTS_SERIAL_RECEIVER_H

#include <functional>

#include "platform/named_thread.h"
#include "platform/serial_line.h"
#include "transports/receive_buffer.h"

namespace zefo {

// The receive thread of an open port, "ComListener": moves every byte
// that arrives into the buffer. Starts at construction; the destructor
// stops it. When the device goes away it reports once and stops reading.
class TWatekOdbierania {
 public:
  using FailureReport = std::function<void(const LineFailure&)>;

  TWatekOdbierania(SerialLine& line, ReceiveBuffer& buffer, FailureReport reportFailure);
  TWatekOdbierania(const TWatekOdbierania&) = delete;
  TWatekOdbierania& operator=(const TWatekOdbierania&) = delete;
  ~TWatekOdbierania();

 private:
  void Execute();

  SerialLine& line_;
  ReceiveBuffer& buffer_;
  FailureReport reportFailure_;
  NamedThread thread_;
};

}  // namespace zefo

#endif
