#ifndef ZEFO_PLATFORM_COM_PORTS_H
#define ZEFO_PLATFORM_COM_PORTS_H

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Serial ports are known to users as COM numbers. Here a number stands for
// a device path: the ports named in ZEFOSCALE_COMPORTS
// ("COM7=/dev/pts/3,COM8=/dev/ttyUSB0") first, then the machine's own
// devices: ttyS<k> is COM<k+1>, ttyUSB<k> COM<k+33>, ttyACM<k> COM<k+65>.
namespace zefo {

inline constexpr const char* kComPortsVariable = "ZEFOSCALE_COMPORTS";

struct ComPort {
  std::uint32_t number = 0;
  std::string path;

  bool operator==(const ComPort&) const = default;
};

using ComPortMap = std::map<std::uint32_t, std::string>;

// The pure rules, testable without a /dev.

// "COM7=/dev/pts/3, COM8=/dev/ttyUSB0": blanks around entries are ignored,
// entries that do not read as COM<number above 0>=<path> are skipped, and
// the first entry for a number counts.
ComPortMap ParseComPortList(std::string_view text);

// "ttyUSB3" -> 36; empty for a name outside the three device families.
std::optional<std::uint32_t> ComNumberOfDevice(std::string_view deviceName);

// 36 -> "ttyUSB3"; empty for 0.
std::optional<std::string> DeviceNameOfComNumber(std::uint32_t number);

// The path a COM number stands for: the explicit map first, then the
// device families; empty when neither knows the number.
std::optional<std::string> ResolveComPort(std::uint32_t number, const ComPortMap& explicitPorts);

// Every port that exists, in number order: the explicit ones whose path
// `exists`, then the machine's devices (by device name, e.g. "ttyS0") whose
// number and path the explicit map has not already taken.
std::vector<ComPort> MergeComPorts(const ComPortMap& explicitPorts, const std::vector<std::string>& deviceNames,
                                   const std::function<bool(const std::string&)>& exists);

// What the machine has.

// ZEFOSCALE_COMPORTS as read now.
ComPortMap ExplicitComPorts();

// The device path of a COM number; empty when it is not mapped.
std::optional<std::string> ComPortPath(std::uint32_t number);

// The mapped ports that exist, in COM-number order.
std::vector<ComPort> ExistingComPorts();

}  // namespace zefo

#endif
