#ifndef ZEFO_TRANSPORTS_D2XX_DRIVER_H
#define ZEFO_TRANSPORTS_D2XX_DRIVER_H

#include <cstdint>
#include <string>

// FTDI's D2XX driver library, loaded at run time. Each function is looked up
// by name at the moment it is called, so a driver that lacks one still serves
// the others; a call to a missing function, or any call while the library is
// not loaded, answers kOtherError without calling anything.
//
// The types are the driver's own for 64-bit Linux (and Windows): its DWORD
// and ULONG are 32 bits, a handle is a pointer.
namespace zefo::d2xx {

using Status = std::uint32_t;
using Dword = std::uint32_t;
using Handle = void*;

inline constexpr Status kOk = 0;
inline constexpr Status kOtherError = 18;

// Purge both the receive and the transmit buffer.
inline constexpr Dword kPurgeReceiveAndTransmit = 3;

// One node of the driver's device list, in the driver's layout.
struct DeviceListInfoNode {
  std::uint32_t flags;
  std::uint32_t type;
  std::uint32_t id;
  std::uint32_t locId;
  char serialNumber[16];
  char description[64];
  Handle ftHandle;
};

// The file looked for: ZEFOSCALE_FTD2XX when set, else libftd2xx.so.
std::string LibraryFile();

// Loads the library unless it is loaded; false, with the reason kept for
// LoadFailure, when it cannot be.
bool Load();
// Unloads the library; a call while functions run waits for them.
void Unload();
bool Loaded();
// Why the last Load failed, naming the file, in the system's words; empty
// after a success.
std::string LoadFailure();

Status CreateDeviceInfoList(Dword* count);
Status GetDeviceInfoList(DeviceListInfoNode* nodes, Dword* count);
Status Reload(std::uint16_t vendorId, std::uint16_t productId);
Status Open(int deviceNumber, Handle* handle);
Status SetTimeouts(Handle handle, Dword readMs, Dword writeMs);
Status SetDataCharacteristics(Handle handle, std::uint8_t wordLength, std::uint8_t stopBits, std::uint8_t parity);
Status SetBaudRate(Handle handle, Dword rate);
Status Purge(Handle handle, Dword mask);
Status Write(Handle handle, const void* buffer, Dword bytes, Dword* written);
Status Read(Handle handle, void* buffer, Dword bytes, Dword* received);
// How many received bytes wait in the driver; lets a read take what is
// there instead of waiting out the read time-out.
Status GetQueueStatus(Handle handle, Dword* receivedBytes);
Status Close(Handle handle);

}  // namespace zefo::d2xx

#endif
