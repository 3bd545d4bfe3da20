#pragma once

#include <chrono>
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

// One step of a firmware upload as the scale saw it: a line heard in its
// update mode (or the "Sfirmwupd" that starts it), or bytes it could not
// hear at the rate they came at.
struct FirmwareEvent {
  std::chrono::steady_clock::time_point at;
  int rate = 0;  // the link's rate then; 0 when it cannot be told
  bool heard = true;
  std::string text;  // the line without its end, or the bytes not heard
};

// State shared by every session of one virtual scale, and what tests read
// back afterwards. Safe to use from any thread.
class DeviceState {
 public:
  void addFirmwareLine(std::string line);
  std::vector<std::string> firmwareLines() const;
  void addFirmwareEvent(FirmwareEvent event);
  std::vector<FirmwareEvent> firmwareEvents() const;

  WifiStatus wifi() const;
  void updateWifi(const std::function<void(WifiStatus&)>& change);

  // What the WiFi module heard through the relay, one command a line
  // without its line end ("+++" as it came), in order.
  void addWifiCommand(std::string command);
  std::vector<std::string> wifiCommands() const;

 private:
  mutable std::mutex mutex_;  // guards firmwareLines_, firmwareEvents_, wifi_ and wifiCommands_
  std::vector<std::string> firmwareLines_;
  std::vector<FirmwareEvent> firmwareEvents_;
  WifiStatus wifi_;
  std::vector<std::string> wifiCommands_;
};

}  // namespace zefosim
