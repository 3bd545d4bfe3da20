#ifndef ZEFO_TRANSPORTS_USB_DEVICE_LIST_H
#define ZEFO_TRANSPORTS_USB_DEVICE_LIST_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "transports/d2xx_driver.h"

// The FTDI devices found by the driver, one list per library. The device
// object loads the driver and builds the list when the connection kind
// becomes USB and drops both when it leaves USB; the USB transport reads it.
namespace zefo {

// One entry of the device list.
struct parametry_USB {
  std::uint32_t position = 0;  // index in the driver's list: the number to open it by
  std::uint32_t id = 0;        // vendor and product ID word
  std::uint32_t locationId = 0;
  std::string serialNumber;
  d2xx::Handle driverHandle = nullptr;
};

// Loads the driver library unless loaded, then builds the device list.
// Every call counts as one more user of the driver.
void LoadUsbDriver();
// One user fewer; the last one drops the device list and unloads the
// driver library.
void UnloadUsbDriver();
// A fresh list from the driver. False, and no list, when the driver is not
// loaded, finds no device or reports a device without a location; in the
// last case the driver is asked to reload its devices.
bool BuildUsbDeviceList();
void FreeUsbDeviceList();

// The number of entries; empty when there is no list.
std::optional<std::size_t> UsbDeviceCount();
// A copy of the entry at a 0-based index; empty when there is none.
std::optional<parametry_USB> UsbDeviceEntry(std::size_t index);

}  // namespace zefo

#endif
