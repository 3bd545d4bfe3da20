#include "connection.h"

#include <cstdlib>
#include <map>

#include "cli_errors.h"
#include "host_lookup.h"
#include "process_environment.h"

namespace zefocli {
namespace {

// A COM number that a device path given with --com is mapped to.
constexpr const char* kPathComNumber = "9999";
constexpr const char* kComPortsVariable = "ZEFOSCALE_COMPORTS";

const char* KindWords(int kind) {
  switch (kind) {
    case kSerial:
      return "the serial connection";
    case kUsb:
      return "the USB connection";
    case kEthernet:
      return "the Ethernet connection";
    default:
      return "no connection";
  }
}

// What each parameter the library knows wants, for a refused value.
const std::map<std::string, std::string>& ParameterWants() {
  static const std::map<std::string, std::string> wants = {
      {"baud", "1200, 2400, 4800, 9600, 19200, 38400, 57600 or 115200"},
      {"parity", "N, E or O"},
      {"bits", "7 or 8"},
      {"COM", "a COM number from 1"},
      {"timeout", "a time-out in milliseconds above 0"},
      {"device", "a USB device number from 1 (see 'zefoscale-cli ports')"},
      {"protokol", "tcp or udp"},
      {"routing", "unicast or broadcast"},
      {"ip", "an IPv4 or IPv6 address or a host name"},
      {"port", "a port from 1 to 65535"},
  };
  return wants;
}

// Maps a device path given with --com to a COM number of its own, ahead of
// any map the environment already holds.
void MapComPath(const std::string& path) {
  std::string map = std::string("COM") + kPathComNumber + "=" + path;
  if (const char* existing = std::getenv(kComPortsVariable); existing != nullptr && *existing != '\0') {
    map += std::string(",") + existing;
  }
  SetProcessVariable(kComPortsVariable, map);
}

void SetOrExplain(CZEFODeviceInterface& device, int kind, const ConnectionParameter& parameter) {
  bool accepted = false;
  try {
    accepted = device.SetParameter(parameter.name.c_str(), parameter.value.c_str());
  } catch (const std::exception&) {
    accepted = false;  // the library throws for a port that is not a number
  }
  if (accepted) return;
  if (kind == kNoKind) {
    throw UsageError(parameter.option + ": no connection chosen; give --com, --usb or --eth first");
  }
  const auto wants = ParameterWants().find(parameter.name);
  if (wants == ParameterWants().end()) {
    throw UsageError(parameter.option + ": " + KindWords(kind) + " has no parameter '" + parameter.name + "'");
  }
  throw UsageError(parameter.option + ": " + KindWords(kind) + " does not take '" + parameter.value + "' for " +
                   parameter.name + "; it wants " + wants->second);
}

bool Given(const CliOptions& options, const char* name) {
  for (const auto& parameter : options.parameters) {
    if (parameter.name == name) return true;
  }
  return false;
}

}  // namespace

void ApplyConnection(CZEFODeviceInterface& device, const CliOptions& options) {
  if (options.kind == kNoKind) {
    if (!options.parameters.empty()) {
      throw UsageError(options.parameters.front().option + ": no connection chosen; give --com, --usb or --eth first");
    }
    return;
  }
  if (!options.comPath.empty()) MapComPath(options.comPath);
  device.SetConnectionKind(options.kind);
  if (!options.comPath.empty()) {
    SetOrExplain(device, options.kind, {"COM", kPathComNumber, "--com " + options.comPath});
  }
  for (ConnectionParameter parameter : options.parameters) {
    if (parameter.name == "ip" && options.kind == kEthernet) {
      try {
        parameter.value = ResolveHost(parameter.value);
      } catch (const UsageError& error) {
        throw UsageError(parameter.option + ": " + error.what());  // names what the user typed
      }
    }
    SetOrExplain(device, options.kind, parameter);
  }
}

void RequireConnection(const CliOptions& options) {
  switch (options.kind) {
    case kSerial:
      if (options.comPath.empty() && !Given(options, "COM")) {
        throw UsageError("the serial connection needs its port: --com N or --com /dev/PATH");
      }
      return;
    case kUsb:
      if (!Given(options, "device")) throw UsageError("the USB connection needs its device: --usb N");
      return;
    case kEthernet:
      if (!Given(options, "ip")) {
        throw UsageError("the Ethernet connection needs its address: --eth HOST:PORT, IPV4:PORT or [IPV6]:PORT");
      }
      if (!Given(options, "port")) {
        throw UsageError(
            "the Ethernet connection needs the module's port: --eth HOST:PORT (the data port, often 1001)");
      }
      return;
    default:
      throw UsageError("no connection chosen: give --com N, --usb N or --eth HOST[:PORT]");
  }
}

std::string LastError(CZEFODeviceInterface& device) {
  const char* reason = device.GetParameter("lasterror");
  return reason == nullptr ? std::string() : reason;
}

std::string WithLastError(CZEFODeviceInterface& device) {
  const std::string reason = LastError(device);
  return reason.empty() ? std::string() : " (" + reason + ")";
}

void ConnectOrExplain(CZEFODeviceInterface& device) {
  if (device.Connect()) return;
  const std::string reason = LastError(device);
  throw ConnectionError("could not connect" + (reason.empty() ? std::string() : ": " + reason));
}

}  // namespace zefocli
