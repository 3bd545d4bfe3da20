#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace zefosim {

// What the WiFi module and the scale's WiFi server setting hold. It outlives a
// connection, like the settings of a real device.
struct WifiStatus {
  int mode = 1;            // 1 station, 2 access point, 3 both
  std::string joinedSsid;  // empty while not joined
  std::string joinedBssid;
  bool stationDhcp = true;
  bool accessPointDhcp = true;
  std::string staticIp;  // empty while none was set
  std::string staticGateway;
  std::string staticMask;
  std::string transparentLink;  // "ip,port" of the saved client link, empty when off
  bool serverOn = false;        // the scale's "Swifisrv" setting
  int serverPort = 0;
};

// State shared by every session of one virtual scale, and what tests read
// back afterwards. Safe to use from any thread.
class DeviceState {
 public:
  void addFirmwareLine(std::string line);
  std::vector<std::string> firmwareLines() const;

  WifiStatus wifi() const;
  void updateWifi(const std::function<void(WifiStatus&)>& change);

  // What the WiFi module heard through the relay, one command a line
  // without its line end ("+++" as it came), in order.
  void addWifiCommand(std::string command);
  std::vector<std::string> wifiCommands() const;

 private:
  mutable std::mutex mutex_;  // guards firmwareLines_, wifi_ and wifiCommands_
  std::vector<std::string> firmwareLines_;
  WifiStatus wifi_;
  std::vector<std::string> wifiCommands_;
};

}  // namespace zefosim
