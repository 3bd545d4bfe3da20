#ifndef ZEFO_MODULES_TIBBO_FIRMWARE_H
#define ZEFO_MODULES_TIBBO_FIRMWARE_H

#include <atomic>
#include <string>

#include "core/interfejs.h"
#include "platform/manual_reset_event.h"
#include "platform/named_thread.h"
#include "zefoscale.h"

namespace zefo {

// The Ethernet module's firmware update, on its own thread "WFT": the
// transport is reopened as the module's service channel (UDP to port
// 65535), the module is switched to its loader when it runs its firmware,
// and the file goes as numbered blocks of 128 bytes, each waiting for its
// acknowledgement. Both callbacks run on this thread; the status callback
// exactly once, at the end.
//
// Owned by the device, which ends it (Cancel) and joins it before the
// transport goes. Nothing else uses the transport while it runs.
class WatekFirmTibbo {
 public:
  static constexpr std::size_t kBlockSize = 128;
  static constexpr std::size_t kMostBlocks = 65535;  // block numbers are 16 bits

  // `transport` is the device's Ethernet transport, or null when the device
  // has another one: the update then fails without touching it.
  WatekFirmTibbo(std::string path, CInterfejs* transport, ProgressCallback progress, StatusCallback status);
  WatekFirmTibbo(const WatekFirmTibbo&) = delete;
  WatekFirmTibbo& operator=(const WatekFirmTibbo&) = delete;
  ~WatekFirmTibbo();  // cancels and joins

  void Start();
  // Ends the update at its next step with kFirmwareFailed, unless it has
  // ended already, and waits for the thread.
  void Cancel();
  // True until the status has been decided; the callback may still run.
  bool Busy() const { return busy_.load(); }
  bool IsCurrentThread() const { return thread_.IsCurrentThread(); }

 private:
  void Execute();
  int Upload();
  int SendBlocks(const std::string& image);
  // The image, or nothing when the file cannot be read or is too large.
  bool LoadImage(std::string& image) const;
  bool Cancelled() const { return cancelled_.IsSet(); }
  // Waits, but no longer than until a Cancel.
  void Pause(std::chrono::milliseconds time) { cancelled_.WaitFor(time); }
  std::string Query(int length, unsigned timeoutMs);

  const std::string path_;
  CInterfejs* const transport_;
  const ProgressCallback progress_;
  const StatusCallback status_;
  std::atomic<bool> busy_{true};
  ManualResetEvent cancelled_;
  NamedThread thread_;
};

}  // namespace zefo

#endif
