#include "zefosim/device_state.h"

namespace zefosim {

void DeviceState::addFirmwareLine(std::string line) {
  std::lock_guard lock(mutex_);
  firmwareLines_.push_back(std::move(line));
}

std::vector<std::string> DeviceState::firmwareLines() const {
  std::lock_guard lock(mutex_);
  return firmwareLines_;
}

WifiStatus DeviceState::wifi() const {
  std::lock_guard lock(mutex_);
  return wifi_;
}

void DeviceState::updateWifi(const std::function<void(WifiStatus&)>& change) {
  std::lock_guard lock(mutex_);
  change(wifi_);
}

}  // namespace zefosim
