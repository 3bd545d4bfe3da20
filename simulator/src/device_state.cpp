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

void DeviceState::addFirmwareEvent(FirmwareEvent event) {
  std::lock_guard lock(mutex_);
  firmwareEvents_.push_back(std::move(event));
}

std::vector<FirmwareEvent> DeviceState::firmwareEvents() const {
  std::lock_guard lock(mutex_);
  return firmwareEvents_;
}

WifiStatus DeviceState::wifi() const {
  std::lock_guard lock(mutex_);
  return wifi_;
}

void DeviceState::updateWifi(const std::function<void(WifiStatus&)>& change) {
  std::lock_guard lock(mutex_);
  change(wifi_);
}

void DeviceState::addWifiCommand(std::string command) {
  std::lock_guard lock(mutex_);
  wifiCommands_.push_back(std::move(command));
}

std::vector<std::string> DeviceState::wifiCommands() const {
  std::lock_guard lock(mutex_);
  return wifiCommands_;
}

}  // namespace zefosim
