#include <array>
#include <cstdint>
#include <string>

#include "fuzz_transport.h"
#include "modules/wifi_module.h"

// The WiFi module's answers, relayed by the scale, to every query and
// setting, with the caller's value from the input as well.
namespace {

constexpr std::array<const char*, 5> kQueries = {"dhcp", "network", "dhcpfields", "workmode", "networks"};
constexpr std::array<const char*, 12> kSettings = {"ssid",       "bssid",    "password",      "clientip",
                                                   "clientport", "staticip", "staticgateway", "staticmask",
                                                   "DHCP",       "client",   "network",       "workmode"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zefo::fuzzing::FuzzInput input(data, size);
  const std::uint8_t operation = input.Byte();
  const std::size_t chunkSize = input.Byte() & 0x3f;
  // Settings stored before the one that talks to the module.
  const std::string ssid(input.Field());
  const std::string value(input.Field());
  zefo::fuzzing::FuzzTransport transport(input.Rest(), chunkSize);
  transport.Open();
  zefo::WiFiModule module(transport);
  module.SetValue("ssid", ssid.c_str());
  module.SetValue("clientport", "5000");
  module.SetValue("clientip", "127.0.0.1");
  if (operation & 0x80) {
    module.GetValue(kQueries[(operation & 0x7f) % kQueries.size()]);
  } else {
    module.SetValue(kSettings[operation % kSettings.size()], value.c_str());
  }
  return 0;
}
