#include "transports/d2xx_driver.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "platform/d2xx_driver_file.h"
#include "platform/dynamic_library.h"

namespace zefo::d2xx {
namespace {

constexpr const char* kLibraryFileVariable = "ZEFOSCALE_FTD2XX";

// Guards library and loadFailure. Calls into the driver hold it shared for
// their whole run, so the library cannot go away under a running call.
std::shared_mutex libraryMutex;
std::unique_ptr<DynamicLibrary> library;
std::string loadFailure;

// Looks the function up by name and calls it; kOtherError when the library
// is not loaded or has no such function.
template <typename Function, typename... Arguments>
Status Call(const char* name, Arguments... arguments) {
  std::shared_lock lock(libraryMutex);
  if (!library) return kOtherError;
  auto* function = reinterpret_cast<Function*>(library->Find(name));
  if (function == nullptr) return kOtherError;
  return function(arguments...);
}

}  // namespace

std::string LibraryFile() {
  const char* named = std::getenv(kLibraryFileVariable);
  return named != nullptr && *named != '\0' ? named : DefaultD2xxDriverFile();
}

bool Load() {
  std::unique_lock lock(libraryMutex);
  if (library) return true;
  const std::string file = LibraryFile();
  std::string failure;
  library = DynamicLibrary::Open(file, failure);
  // The system's words usually name the file; the user must see it either way.
  if (!library && failure.find(file) == std::string::npos) failure = file + ": " + failure;
  loadFailure = library ? std::string() : failure;
  return library != nullptr;
}

void Unload() {
  std::unique_lock lock(libraryMutex);
  library.reset();
}

bool Loaded() {
  std::shared_lock lock(libraryMutex);
  return library != nullptr;
}

std::string LoadFailure() {
  std::shared_lock lock(libraryMutex);
  return loadFailure;
}

Status CreateDeviceInfoList(Dword* count) { return Call<Status(Dword*)>("FT_CreateDeviceInfoList", count); }

Status GetDeviceInfoList(DeviceListInfoNode* nodes, Dword* count) {
  return Call<Status(DeviceListInfoNode*, Dword*)>("FT_GetDeviceInfoList", nodes, count);
}

Status Reload(std::uint16_t vendorId, std::uint16_t productId) {
  return Call<Status(std::uint16_t, std::uint16_t)>("FT_Reload", vendorId, productId);
}

Status Open(int deviceNumber, Handle* handle) { return Call<Status(int, Handle*)>("FT_Open", deviceNumber, handle); }

Status SetTimeouts(Handle handle, Dword readMs, Dword writeMs) {
  return Call<Status(Handle, Dword, Dword)>("FT_SetTimeouts", handle, readMs, writeMs);
}

Status SetDataCharacteristics(Handle handle, std::uint8_t wordLength, std::uint8_t stopBits, std::uint8_t parity) {
  return Call<Status(Handle, std::uint8_t, std::uint8_t, std::uint8_t)>("FT_SetDataCharacteristics", handle, wordLength,
                                                                        stopBits, parity);
}

Status SetBaudRate(Handle handle, Dword rate) { return Call<Status(Handle, Dword)>("FT_SetBaudRate", handle, rate); }

Status Purge(Handle handle, Dword mask) { return Call<Status(Handle, Dword)>("FT_Purge", handle, mask); }

Status Write(Handle handle, const void* buffer, Dword bytes, Dword* written) {
  // The driver's prototype takes a non-const buffer but only reads it.
  return Call<Status(Handle, void*, Dword, Dword*)>("FT_Write", handle, const_cast<void*>(buffer), bytes, written);
}

Status Read(Handle handle, void* buffer, Dword bytes, Dword* received) {
  return Call<Status(Handle, void*, Dword, Dword*)>("FT_Read", handle, buffer, bytes, received);
}

Status GetQueueStatus(Handle handle, Dword* receivedBytes) {
  return Call<Status(Handle, Dword*)>("FT_GetQueueStatus", handle, receivedBytes);
}

Status Close(Handle handle) { return Call<Status(Handle)>("FT_Close", handle); }

}  // namespace zefo::d2xx
