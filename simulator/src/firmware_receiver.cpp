#include "zefosim/firmware_receiver.h"

namespace zefosim {

FirmwareReceiver::FirmwareReceiver(const Faults& faults, DeviceState& device)
    : scriptedLine_(faults.firmwareLine), scriptedAnswer_(faults.firmwareAnswer), device_(device) {}

void FirmwareReceiver::start() { received_ = 0; }

std::string FirmwareReceiver::onLine(std::string line, bool& finished) {
  finished = false;
  device_.addFirmwareLine(std::move(line));
  ++received_;
  const bool at = scriptedLine_ != 0 && received_ == scriptedLine_;
  const bool from = scriptedLine_ != 0 && received_ >= scriptedLine_;
  switch (scriptedAnswer_) {
    case FirmwareAnswer::retryOnce:
      if (at) return "f2\r\n";
      break;
    case FirmwareAnswer::retryAlways:
      if (from) return "f2\r\n";
      break;
    case FirmwareAnswer::stop:
      if (at) {
        finished = true;
        return "f3\r\n";
      }
      break;
    case FirmwareAnswer::silentOnce:
      if (at) return {};
      break;
    case FirmwareAnswer::silentAlways:
      if (from) return {};
      break;
  }
  return "f1\r\n";
}

}  // namespace zefosim
