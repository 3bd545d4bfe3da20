#pragma once

#include <cstdint>
#include <string>

#include "zefosim/device_state.h"
#include "zefosim/options.h"

namespace zefosim {

// The scale's side of a firmware upload: a verdict per line, as scripted.
class FirmwareReceiver {
 public:
  FirmwareReceiver(const Faults& faults, DeviceState& device);

  // Begins an upload; lines are counted afresh.
  void start();
  // The answer to one line ("f1\r\n", "f2\r\n", "f3\r\n" or nothing). `finished`
  // turns true when the scale ends the upload.
  std::string onLine(std::string line, bool& finished);

 private:
  std::uint64_t scriptedLine_;
  FirmwareAnswer scriptedAnswer_;
  DeviceState& device_;
  std::uint64_t received_ = 0;
};

}  // namespace zefosim
