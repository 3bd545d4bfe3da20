#include "transports/usb_device_list.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace zefo {
namespace {

// Guards deviceList: built on the caller's thread, read by transports.
std::mutex deviceListMutex;
std::optional<std::vector<parametry_USB>> deviceList;

parametry_USB EntryOfNode(const d2xx::DeviceListInfoNode& node, std::uint32_t position) {
  // The driver's serial number is a C text; a full field has no terminator.
  const char* serial = node.serialNumber;
  const auto length = std::find(serial, serial + sizeof node.serialNumber, '\0') - serial;
  return {position, node.id, node.locId, std::string(serial, static_cast<std::size_t>(length)), node.ftHandle};
}

}  // namespace

namespace {

std::mutex holdersMutex;  // guards holders
// Objects whose connection kind is USB: the last one to leave unloads.
int holders = 0;

}  // namespace

void LoadUsbDriver() {
  {
    std::lock_guard lock(holdersMutex);
    ++holders;
  }
  d2xx::Load();
  BuildUsbDeviceList();
}

void UnloadUsbDriver() {
  std::lock_guard lock(holdersMutex);
  if (holders > 0 && --holders > 0) return;
  FreeUsbDeviceList();
  d2xx::Unload();
}

bool BuildUsbDeviceList() {
  if (!d2xx::Loaded()) return false;
  FreeUsbDeviceList();
  d2xx::Dword count = 0;
  if (d2xx::CreateDeviceInfoList(&count) != d2xx::kOk || count == 0) return false;

  // Nodes of the driver's own type: the driver fills them in its layout.
  std::vector<d2xx::DeviceListInfoNode> nodes(count, d2xx::DeviceListInfoNode{});
  d2xx::Dword filled = count;
  const bool listed = d2xx::GetDeviceInfoList(nodes.data(), &filled) == d2xx::kOk;
  // The driver may have found fewer devices than a moment ago, never more
  // than there is room for.
  nodes.resize(std::min<std::size_t>(filled, nodes.size()));
  const bool everyNodeLocated =
      std::all_of(nodes.begin(), nodes.end(), [](const auto& node) { return node.locId != 0; });
  if (!listed || nodes.empty() || !everyNodeLocated) {
    d2xx::Reload(0, 0);
    return false;
  }
  std::vector<parametry_USB> entries;
  entries.reserve(nodes.size());
  for (std::size_t index = 0; index < nodes.size(); ++index) {
    entries.push_back(EntryOfNode(nodes[index], static_cast<std::uint32_t>(index)));
  }
  std::lock_guard lock(deviceListMutex);
  deviceList = std::move(entries);
  return true;
}

void FreeUsbDeviceList() {
  std::lock_guard lock(deviceListMutex);
  deviceList.reset();
}

std::optional<std::size_t> UsbDeviceCount() {
  std::lock_guard lock(deviceListMutex);
  if (!deviceList) return std::nullopt;
  return deviceList->size();
}

std::optional<parametry_USB> UsbDeviceEntry(std::size_t index) {
  std::lock_guard lock(deviceListMutex);
  if (!deviceList || index >= deviceList->size()) return std::nullopt;
  return (*deviceList)[index];
}

}  // namespace zefo
