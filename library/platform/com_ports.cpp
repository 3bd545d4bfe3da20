#include <array>
#include <charconv>
#include <set>

#include "platform/com_ports.h"

namespace zefo {
namespace {

// One device family: names "<prefix><k>" for k below `count` are COM<k+first>.
struct DeviceFamily {
  std::string_view prefix;
  std::uint32_t first;
  std::uint32_t count;
};

constexpr std::array<DeviceFamily, 3> kFamilies = {{
    {"ttyS", 1, 32},
    {"ttyUSB", 33, 32},
    {"ttyACM", 65, 0xFFFFFFFFu - 65},
}};

std::string_view Trim(std::string_view text) {
  const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Plain decimal digits without sign or leading zero, as device names and
// port names write them.
std::optional<std::uint32_t> PlainNumber(std::string_view digits) {
  if (digits.empty() || (digits.size() > 1 && digits.front() == '0')) return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

bool StartsWithComPrefix(std::string_view text) {
  return text.size() >= 3 && (text[0] == 'C' || text[0] == 'c') && (text[1] == 'O' || text[1] == 'o') &&
         (text[2] == 'M' || text[2] == 'm');
}

}  // namespace

ComPortMap ParseComPortList(std::string_view text) {
  ComPortMap ports;
  while (!text.empty()) {
    const auto comma = text.find(',');
    const auto entry = Trim(text.substr(0, comma));
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    const auto equals = entry.find('=');
    if (equals == std::string_view::npos || !StartsWithComPrefix(entry)) continue;
    const auto number = PlainNumber(Trim(entry.substr(3, equals - 3)));
    const auto path = Trim(entry.substr(equals + 1));
    if (!number || *number == 0 || path.empty()) continue;
    ports.emplace(*number, std::string(path));
  }
  return ports;
}

std::optional<std::uint32_t> ComNumberOfDevice(std::string_view deviceName) {
  for (const auto& family : kFamilies) {
    if (!deviceName.starts_with(family.prefix)) continue;
    const auto index = PlainNumber(deviceName.substr(family.prefix.size()));
    if (!index || *index >= family.count) return std::nullopt;
    return *index + family.first;
  }
  return std::nullopt;
}

std::optional<std::string> DeviceNameOfComNumber(std::uint32_t number) {
  for (const auto& family : kFamilies) {
    if (number >= family.first && number - family.first < family.count) {
      return std::string(family.prefix) + std::to_string(number - family.first);
    }
  }
  return std::nullopt;
}

std::optional<std::string> ResolveComPort(std::uint32_t number, const ComPortMap& explicitPorts) {
  if (const auto named = explicitPorts.find(number); named != explicitPorts.end()) return named->second;
  if (const auto device = DeviceNameOfComNumber(number)) return "/dev/" + *device;
  return std::nullopt;
}

std::vector<ComPort> MergeComPorts(const ComPortMap& explicitPorts, const std::vector<std::string>& deviceNames,
                                   const std::function<bool(const std::string&)>& exists) {
  ComPortMap merged;
  std::set<std::string> takenPaths;
  for (const auto& [number, path] : explicitPorts) {
    if (!exists(path)) continue;
    merged.emplace(number, path);
    takenPaths.insert(path);
  }
  for (const auto& name : deviceNames) {
    const auto number = ComNumberOfDevice(name);
    const std::string path = "/dev/" + name;
    // A device the user already named is listed once, under that name.
    if (!number || explicitPorts.contains(*number) || takenPaths.contains(path) || !exists(path)) continue;
    merged.emplace(*number, path);
  }
  std::vector<ComPort> ports;
  for (auto& [number, path] : merged) ports.push_back({number, std::move(path)});
  return ports;
}

}  // namespace zefo
