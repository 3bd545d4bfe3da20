#ifndef ZEFO_CORE_FIRMWARE_UPDATE_H
#define ZEFO_CORE_FIRMWARE_UPDATE_H

#include <optional>
#include <string>
#include <vector>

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

// The lines of a firmware file without their line ends (LF or CR LF), empty
// lines kept; nothing when the file cannot be read, with the reason in
// `failure`.
std::optional<std::vector<std::string>> ReadFirmwareLines(const std::string& path, std::string& failure);

}  // namespace zefo

#endif
