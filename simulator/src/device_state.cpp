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

void DeviceState::noteCommand(std::string line) {
  std::lock_guard lock(mutex_);
  if (commands_.size() == kCommandLogLimit) commands_.pop_front();
  commands_.push_back(std::move(line));
}

std::vector<std::string> DeviceState::commands() const {
  std::lock_guard lock(mutex_);
  return {commands_.begin(), commands_.end()};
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
