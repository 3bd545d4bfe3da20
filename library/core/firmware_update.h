#ifndef ZEFO_CORE_FIRMWARE_UPDATE_H
#define ZEFO_CORE_FIRMWARE_UPDATE_H

namespace zefo {

// Command states of the scale firmware update.
enum FirmwareState : int {
  kStateFirmwareCommand = 64,       // "Sfirmwupd" sent, waiting for "Mfirmwupd"
  kStateFirmwareCommandAgain = 65,  // "Sfirmwupd" sent a second time
  kStateFirmwareLine = 66,          // a line sent, waiting for its verdict
  kStateFirmwareLineAgain = 67,     // the same line sent again
  kStateFirmwareDone = 68,          // every line sent
};

inline bool IsFirmwareState(int state) { return state >= kStateFirmwareCommand && state <= kStateFirmwareDone; }

}  // namespace zefo

#endif
