#ifndef ZEFO_TRANSPORTS_SERIAL_PORT_H
#define ZEFO_TRANSPORTS_SERIAL_PORT_H

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "core/interfejs.h"
#include "platform/serial_line.h"
#include "transports/read_turn.h"
#include "transports/serial_receiver.h"

namespace zefo {

// The transport for a scale on a serial port (connection kind 0). The port
// is named by its COM number ("COM" parameter), which maps to a device path.
//
// Threads: the caller's thread sets parameters, opens and closes; the
// listener's thread sends and receives while the port is open. Texts of
// concurrent Sends go out whole, one after the other. Parameters are meant
// to be set while no command runs.
class CSerialPort final : public CInterfejs {
 public:
  CSerialPort() = default;
  ~CSerialPort() override;

  bool ApplyBaudRate(bool accepted) override;
  bool ApplyParity(bool accepted) override;
  bool SetParameter(const char* name, const char* value) override;
  const char* GetParameter(const char* name) override;
  bool Open() override;
  bool Close() override;
  bool IsOpen() override { return open_.load(); }
  bool Send(const std::string& text) override;
  bool Receive(std::string& out, int& count) override;
  bool SetReadTimeout(int milliseconds) override;
  void DiscardReceived() override;

  int DataBits() const { return dataBits_.load(); }
  std::uint32_t PortNumber() const { return portNumber_.load(); }
  unsigned ReadTimeout() const { return readTimeout_.load(); }

 private:
  bool ApplyLineSettings(bool accepted);
  void ConfigureLineLocked();
  // Ends the receive thread and any direct read, then closes the line.
  void CloseLineLocked();
  // Reads the line on the calling thread when the receive thread stands
  // aside; false when it is not the caller's turn.
  bool ReadDirectly(std::string& out, std::size_t most, std::chrono::milliseconds wait);

  std::atomic<bool> open_{false};
  // Set by the receive thread when the device went away while open.
  std::atomic<bool> lineGone_{false};
  std::atomic<int> dataBits_{8};
  std::atomic<std::uint32_t> portNumber_{1};
  // Kept for callers that set it; reads here wait by poll, not by a line
  // time-out.
  std::atomic<unsigned> readTimeout_{10};

  ReceiveBuffer received_;
  // Who reads the line: the receive thread, or a reader waiting for reply
  // after reply. The line and the report below change only while no
  // direct read can run.
  ReadTurn readTurn_;
  TWatekOdbierania::FailureReport reportLineGone_;

  // Guards line_, path_, lineBaudRate_ and receiver_; held for a whole Send
  // so that texts never interleave, and across Open and Close.
  mutable std::mutex lineMutex_;
  std::unique_ptr<SerialLine> line_;
  std::string path_;
  int lineBaudRate_ = 9600;
  std::unique_ptr<TWatekOdbierania> receiver_;

  // The port lists keep holders of their own: a caller may keep a list
  // while it asks other questions.
  std::string portList_;
  std::string portPathList_;
};

}  // namespace zefo

#endif
