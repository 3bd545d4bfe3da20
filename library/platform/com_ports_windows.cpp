#include <windows.h>

#include <cstdlib>
#include <string>

#include "platform/com_ports.h"

namespace zefo {
namespace {

std::string DevicePath(std::uint32_t number) { return "\\\\.\\COM" + std::to_string(number); }

// The values of HARDWARE\DEVICEMAP\SERIALCOMM name the ports the system
// has now ("COM3"), whatever driver made them.
ComPortMap RegisteredPorts() {
  ComPortMap ports;
  HKEY key = nullptr;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return ports;
  }
  for (DWORD index = 0;; ++index) {
    char valueName[256];
    DWORD nameLength = sizeof valueName;
    char data[256];
    DWORD dataLength = sizeof data - 1;
    DWORD type = 0;
    const LONG result =
        ::RegEnumValueA(key, index, valueName, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(data), &dataLength);
    if (result == ERROR_NO_MORE_ITEMS) break;
    if (result != ERROR_SUCCESS || type != REG_SZ) continue;
    data[dataLength] = '\0';
    // Read by the same rules as a user's own list, so that "com3" counts too.
    const std::string portName(data);
    for (const auto& entry : ParseComPortList(portName + "=" + portName))
      ports.emplace(entry.first, DevicePath(entry.first));
  }
  ::RegCloseKey(key);
  return ports;
}

}  // namespace

ComPortMap ExplicitComPorts() {
  const char* text = std::getenv(kComPortsVariable);
  return text == nullptr ? ComPortMap() : ParseComPortList(text);
}

// Every COM number names a device on Windows; a user's own list still wins.
std::optional<std::string> ComPortPath(std::uint32_t number) {
  if (number == 0) return std::nullopt;
  const auto explicitPorts = ExplicitComPorts();
  if (const auto named = explicitPorts.find(number); named != explicitPorts.end()) return named->second;
  return DevicePath(number);
}

std::vector<ComPort> ExistingComPorts() {
  ComPortMap ports = ExplicitComPorts();
  ports.merge(RegisteredPorts());
  std::vector<ComPort> list;
  for (auto& [number, path] : ports) list.push_back({number, std::move(path)});
  return list;
}

}  // namespace zefo
