#ifndef ZEFO_MODULES_WIFI_MODULE_H
#define ZEFO_MODULES_WIFI_MODULE_H

#include <functional>
#include <string>
#include <string_view>

#include "core/interfejs.h"
#include "modules/secret_text.h"

namespace zefo {

// Configures the scale's ESP8266 WiFi module through the scale: after
// "Swificfg" the scale relays the link to the module, which speaks the AT
// command set at 115200; afterwards the link goes back to its own rate and
// the scale to its normal mode.
//
// Every operation runs on the caller's thread and blocks it until its last
// exchange ends (a join can take well over ten seconds). The object has no
// lock: the caller keeps every other command off the transport meanwhile.
// The password stays in this object only and is wiped when it ends.
class WiFiModule {
 public:
  explicit WiFiModule(CInterfejs& transport) : transport_(transport) {}
  WiFiModule(const WiFiModule&) = delete;
  WiFiModule& operator=(const WiFiModule&) = delete;

  // False when the name is unknown, the value not one the name takes, a
  // stored value cannot be sent as it stands, the scale refuses the relay
  // or the module's answer is not the expected one.
  bool SetValue(const char* name, const char* value);
  // The raw reply of the module or the scale; null for an unknown name and
  // when the scale refuses the relay. Valid until the next call.
  const char* GetValue(const char* name);

  // Puts the scale into relay mode and the link at 115200. False, with
  // nothing changed, when the scale refuses.
  bool EnterConfigMode();
  // Ends the relay and puts the link and the scale back in normal mode.
  void LeaveConfigMode();

 private:
  // Enter, `steps`, leave; false at once when the scale refuses the relay.
  bool Configured(const std::function<bool()>& steps);
  const char* Query(const std::string& request, int length, unsigned timeoutMs);
  // The bytes the module or scale sent back; empty when none came.
  std::string Ask(std::string request, int length, unsigned timeoutMs);
  std::string CurrentRate();
  std::string* StoredField(std::string_view name);

  void SelectStationMode();
  bool JoinNetwork();
  bool EnableDhcp();
  bool DisableDhcp();
  bool UseClientMode();
  bool UseServerMode();

  CInterfejs& transport_;
  std::string reply_;
  std::string ssid_;
  std::string bssid_;
  SecretText password_;
  std::string clientIp_;
  std::string clientPort_;
  std::string staticIp_;
  std::string staticGateway_;
  std::string staticMask_;
  // The link's own rate while the relay runs; empty outside.
  std::string savedRate_;
};

}  // namespace zefo

#endif
