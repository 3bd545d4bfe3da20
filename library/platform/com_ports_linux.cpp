#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/com_ports.h"

namespace zefo {
namespace {

namespace fs = std::filesystem;

const fs::path kTtyClass = "/sys/class/tty";

// The kernel keeps a ttyS node for every possible 8250 port; only those
// with a driver bound and a known UART type are real ports.
bool IsRealPort(const std::string& name) {
  std::error_code error;
  const fs::path entry = kTtyClass / name;
  if (!fs::exists(entry / "device", error)) return false;
  if (!name.starts_with("ttyS")) return true;
  if (!fs::exists(entry / "device" / "driver", error)) return false;
  std::ifstream typeFile(entry / "type");
  int uartType = -1;
  // No type file: trust the driver. Type 0 is the kernel's "unknown".
  return !(typeFile >> uartType) || uartType != 0;
}

std::vector<std::string> SerialDeviceNames() {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator entry(kTtyClass, error), end; !error && entry != end; entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (ComNumberOfDevice(name) && IsRealPort(name)) names.push_back(name);
  }
  return names;
}

bool PathExists(const std::string& path) {
  std::error_code error;
  return fs::exists(path, error);
}

}  // namespace

ComPortMap ExplicitComPorts() {
  const char* text = std::getenv(kComPortsVariable);
  return text == nullptr ? ComPortMap() : ParseComPortList(text);
}

std::optional<std::string> ComPortPath(std::uint32_t number) { return ResolveComPort(number, ExplicitComPorts()); }

std::vector<ComPort> ExistingComPorts() { return MergeComPorts(ExplicitComPorts(), SerialDeviceNames(), PathExists); }

}  // namespace zefo
