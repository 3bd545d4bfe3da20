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
// exactly once, at the end, with the reason of a failure in "lasterror"
// (naming the block reached). The image was read and checked before.
//
// Owned by the device, which ends it (Cancel) and joins it before the
// transport goes. Nothing else uses the transport while it runs.
class WatekFirmTibbo {
 public:
  // `image` holds 1 to 65535 blocks. `transport` is the device's Ethernet
  // transport, or null when the device has another one: the update then
  // fails without touching it.
  WatekFirmTibbo(std::string image, CInterfejs* transport, ProgressCallback progress, StatusCallback status);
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
  int SendBlocks();
  // Ends the upload with `status`; `reason` goes to "lasterror".
  int Fail(int status, std::string reason);
  // "block K of N": the block the upload reached.
  std::string BlockPlace(std::size_t number) const;
  bool Cancelled() const { return cancelled_.IsSet(); }
  // Waits, but no longer than until a Cancel.
  void Pause(std::chrono::milliseconds time) { cancelled_.WaitFor(time); }
  std::string Query(int length, unsigned timeoutMs);

  const std::string image_;
  CInterfejs* const transport_;
  const ProgressCallback progress_;
  const StatusCallback status_;
  std::atomic<bool> busy_{true};
  ManualResetEvent cancelled_;
  NamedThread thread_;
};

}  // namespace zefo

#endif
