#ifndef ZEFO_PLATFORM_SERIAL_LINE_H
#define ZEFO_PLATFORM_SERIAL_LINE_H

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace zefo {

// How the line should run: stored rate, parity letter and data bits; one
// stop bit and no flow control always.
struct LineSettings {
  int baudRate = 9600;
  char parity = 'N';
  int dataBits = 8;
};

// What went wrong on a serial line, sorted so that the transport can tell
// the user what to do; `systemWords` are the system's own words for it.
struct LineFailure {
  enum class Kind { kNone, kNotFound, kAccessDenied, kInUse, kGone, kTimedOut, kOther };
  Kind kind = Kind::kNone;
  std::string systemWords;

  explicit operator bool() const { return kind != Kind::kNone; }
};

// The outcome of one wait for incoming bytes.
struct LineRead {
  enum class Event { kData, kTimedOut, kWoken, kGone };
  Event event = Event::kTimedOut;
  std::size_t bytes = 0;  // with kData
  LineFailure failure;    // with kGone
};

// One open serial device, used exclusively. Thread rules: one thread may wait
// and read while another writes; Wake may be called from any thread.
// Closing (the destructor) gives back the settings found at open.
class SerialLine {
 public:
  virtual ~SerialLine() = default;

  // Opens the device for this process alone; null and `failure` when it
  // cannot be had.
  static std::unique_ptr<SerialLine> Open(const std::string& path, LineFailure& failure);

  // Raw 8-bit-clean line with the given settings, DTR and RTS on. False when
  // the device refused some of them (a pseudo-terminal refuses parity).
  virtual bool Configure(const LineSettings& settings) = 0;

  // Waits until bytes arrive, the time is up, Wake is called or the device
  // goes away; reads at most `capacity` bytes that are there.
  virtual LineRead WaitAndRead(char* buffer, std::size_t capacity, std::chrono::milliseconds timeout) = 0;

  // Makes the current and every later WaitAndRead return kWoken at once;
  // used to stop the reader.
  virtual void Wake() = 0;

  // Waits for Wake alone, at most `timeout`; true when woken.
  virtual bool WaitForWake(std::chrono::milliseconds timeout) = 0;

  // Writes every byte, waiting for room as needed, until `deadline`.
  virtual LineFailure WriteAll(std::string_view bytes, Clock::time_point deadline) = 0;
};

}  // namespace zefo

#endif
