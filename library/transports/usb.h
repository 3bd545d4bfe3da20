#ifndef ZEFO_TRANSPORTS_USB_H
#define ZEFO_TRANSPORTS_USB_H

#include <atomic>
#include <cstdint>
#include <shared_mutex>
#include <string>

#include "core/interfejs.h"
#include "transports/d2xx_driver.h"
#include "transports/usb_device_list.h"

namespace zefo {

// The transport for a scale on its own USB port (connection kind 1): an FTDI
// converter driven through the D2XX driver, chosen by its number in the
// device list ("device", from 1). There is no receive thread: Receive reads
// the driver directly and waits at most the driver's read time-out.
//
// Threads: the caller's thread sets parameters, opens and closes; the
// listener's thread receives and sends while the device is open. Close
// waits for a driver call in progress on the device. Parameters are meant to
// be set while no command runs.
class CUSB final : public CInterfejs {
 public:
  static constexpr int kMostReceived = 1000;
  static constexpr std::size_t kWritePiece = 256;

  CUSB() = default;
  ~CUSB() override;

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

  int DataBits() const { return dataBits_; }

 private:
  // Copies the selected entry of the device list; false when it names none.
  bool SelectDevice();
  bool ClearBuffers();
  // Closes the device in the driver and forgets it; the driver's status.
  d2xx::Status CloseDevice();
  // Gives up an Open whose device could not be configured.
  bool AbandonOpen(const std::string& reason);
  void MarkLost(const char* action, d2xx::Status status);
  // Lets the time pass that a read would have waited, so that a caller that
  // reads in a loop does not spin on a device that cannot be read.
  void WaitOutReadTimeout() const;
  // "[location ID,position]" of the entry last opened.
  std::string EntryText() const;

  int selectedIndex_ = -1;
  int activeIndex_ = -1;
  std::uint8_t dataBits_ = 8;
  bool baudApplied_ = false;
  std::atomic<bool> open_{false};
  // Set when a read or write failed on the open device (unplugged).
  std::atomic<bool> lost_{false};
  std::atomic<int> readTimeoutMs_{100};

  // Guards handle_ and entry_: held shared for every driver call on the
  // device, exclusively while the device is opened or closed.
  mutable std::shared_mutex deviceMutex_;
  d2xx::Handle handle_ = nullptr;
  parametry_USB entry_;
};

}  // namespace zefo

#endif
