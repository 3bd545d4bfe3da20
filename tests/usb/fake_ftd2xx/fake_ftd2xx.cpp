// A stand-in for FTDI's D2XX driver library, for tests: its devices are
// virtual scales run in-process. It exports the driver's functions with the
// driver's 64-bit Linux types, behaves as the settings in the environment
// say (fake_settings.h) and records every call it gets.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "fake_device.h"
#include "fake_settings.h"
#include "zefosim/listing.h"

namespace {

using Status = std::uint32_t;
using Dword = std::uint32_t;
using Handle = void*;

constexpr Status kOk = 0;
constexpr Status kInvalidHandle = 1;
constexpr Status kDeviceNotFound = 2;
constexpr Status kInvalidParameter = 6;
constexpr Dword kPurgeReceive = 1;

struct ListNode {
  std::uint32_t flags;
  std::uint32_t type;
  std::uint32_t id;
  std::uint32_t locId;
  char serialNumber[16];
  char description[64];
  Handle ftHandle;
};
static_assert(sizeof(void*) != 8 || sizeof(ListNode) == 104, "the driver's node on 64-bit Linux");

constexpr std::uint32_t kConverterId = 0x04036001;  // vendor 0403, product 6001

class FakeDriver {
 public:
  // Counts the call, writes it to the log and answers the status the
  // settings ask for (kOk when none).
  Status Enter(const char* function, const std::string& arguments) {
    std::lock_guard lock(mutex_);
    ConfigureLocked(false);
    if (!settings_.logFile.empty()) {
      if (std::FILE* log = std::fopen(settings_.logFile.c_str(), "a")) {
        std::fprintf(log, "%s%s%s\n", function, arguments.empty() ? "" : " ", arguments.c_str());
        std::fclose(log);
      }
    }
    const std::uint64_t call = ++calls_[function];
    const auto failure = settings_.failures.find(function);
    if (failure != settings_.failures.end() && call >= failure->second.fromCall) return failure->second.status;
    return kOk;
  }

  // A device search reads the settings afresh, as a new plug-in would.
  Dword Enumerate() {
    std::lock_guard lock(mutex_);
    ConfigureLocked(true);
    return static_cast<Dword>(settings_.devices);
  }

  Dword FillNodes(ListNode* nodes) {
    std::lock_guard lock(mutex_);
    for (int index = 0; index < settings_.devices; ++index) {
      ListNode& node = nodes[index];
      node = ListNode{};
      node.id = kConverterId;
      node.locId = index + 1 == settings_.unlocatedDevice ? 0 : 0x1011 + static_cast<std::uint32_t>(index);
      std::snprintf(node.serialNumber, sizeof node.serialNumber, "ZEFO%04d", index + 1);
      std::snprintf(node.description, sizeof node.description, "ZEFO scale USB");
    }
    return static_cast<Dword>(settings_.devices);
  }

  Handle OpenDevice(int number) {
    std::lock_guard lock(mutex_);
    if (number < 0 || number >= settings_.devices) return nullptr;
    auto device = std::make_shared<fakeftdi::FakeDevice>(number, options_, listing_);
    Handle handle = device.get();
    open_[handle] = std::move(device);
    return handle;
  }

  std::shared_ptr<fakeftdi::FakeDevice> Find(Handle handle) {
    std::lock_guard lock(mutex_);
    const auto found = open_.find(handle);
    return found == open_.end() ? nullptr : found->second;
  }

  bool CloseDevice(Handle handle) {
    std::lock_guard lock(mutex_);
    return open_.erase(handle) == 1;
  }

 private:
  void ConfigureLocked(bool again) {
    if (configured_ && !again) return;
    settings_ = fakeftdi::SettingsFromEnvironment();
    calls_.clear();
    options_ = zefosim::Options{};
    options_.records = settings_.records;
    options_.seed = settings_.seed;
    listing_ = std::make_shared<zefosim::Listing>(zefosim::makeRecordSource(options_.records, options_.seed, ""),
                                                  options_.identity, options_.faults);
    configured_ = true;
  }

  std::mutex mutex_;  // guards everything below
  bool configured_ = false;
  fakeftdi::Settings settings_;
  zefosim::Options options_;
  std::shared_ptr<const zefosim::Listing> listing_;
  std::map<std::string, std::uint64_t> calls_;
  std::map<Handle, std::shared_ptr<fakeftdi::FakeDevice>> open_;
};

FakeDriver& Driver() {
  static FakeDriver driver;
  return driver;
}

std::string Numbers(std::initializer_list<long long> values) {
  std::string text;
  for (const long long value : values) text += (text.empty() ? "" : " ") + std::to_string(value);
  return text;
}

// Written bytes in the log: printable as they are, the rest as \r, \n, \xNN.
std::string Printable(const char* bytes, Dword count) {
  std::string text;
  for (Dword i = 0; i < count; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte == '\r') {
      text += "\\r";
    } else if (byte == '\n') {
      text += "\\n";
    } else if (byte >= 0x20 && byte < 0x7f && byte != '\\') {
      text += static_cast<char>(byte);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      text += escaped;
    }
  }
  return text;
}

// The driver's functions under stand-in names; each is exported under the
// driver's name below.
Status FakeCreateDeviceInfoList(Dword* count) {
  const Dword devices = Driver().Enumerate();
  const Status status = Driver().Enter("FT_CreateDeviceInfoList", "");
  if (status == kOk && count != nullptr) *count = devices;
  return status;
}

Status FakeGetDeviceInfoList(ListNode* nodes, Dword* count) {
  const Status status = Driver().Enter("FT_GetDeviceInfoList", "");
  if (status != kOk) return status;
  if (nodes == nullptr || count == nullptr) return kInvalidParameter;
  *count = Driver().FillNodes(nodes);
  return kOk;
}

Status FakeReload(std::uint16_t vendorId, std::uint16_t productId) {
  return Driver().Enter("FT_Reload", Numbers({vendorId, productId}));
}

Status FakeOpen(int number, Handle* handle) {
  const Status status = Driver().Enter("FT_Open", Numbers({number}));
  if (status != kOk) return status;
  if (handle == nullptr) return kInvalidParameter;
  *handle = Driver().OpenDevice(number);
  return *handle != nullptr ? kOk : kDeviceNotFound;
}

Status FakeSetTimeouts(Handle handle, Dword readMs, Dword writeMs) {
  const Status status = Driver().Enter("FT_SetTimeouts", Numbers({readMs, writeMs}));
  if (status != kOk) return status;
  const auto device = Driver().Find(handle);
  if (!device) return kInvalidHandle;
  device->SetReadTimeout(readMs);
  return kOk;
}

Status FakeSetDataCharacteristics(Handle handle, std::uint8_t wordLength, std::uint8_t stopBits, std::uint8_t parity) {
  const Status status = Driver().Enter("FT_SetDataCharacteristics", Numbers({wordLength, stopBits, parity}));
  if (status != kOk) return status;
  return Driver().Find(handle) ? kOk : kInvalidHandle;
}

Status FakeSetBaudRate(Handle handle, Dword rate) {
  const Status status = Driver().Enter("FT_SetBaudRate", Numbers({rate}));
  if (status != kOk) return status;
  return Driver().Find(handle) ? kOk : kInvalidHandle;
}

Status FakePurge(Handle handle, Dword mask) {
  const Status status = Driver().Enter("FT_Purge", Numbers({mask}));
  if (status != kOk) return status;
  const auto device = Driver().Find(handle);
  if (!device) return kInvalidHandle;
  if ((mask & kPurgeReceive) != 0) device->PurgeReceived();
  return kOk;
}

Status FakeWrite(Handle handle, void* buffer, Dword bytes, Dword* written) {
  const auto* text = static_cast<const char*>(buffer);
  const Status status = Driver().Enter("FT_Write", Numbers({bytes}) + " " + Printable(text, bytes));
  if (status != kOk) return status;
  const auto device = Driver().Find(handle);
  if (!device) return kInvalidHandle;
  device->Write(std::string_view(text, bytes));
  if (written != nullptr) *written = bytes;
  return kOk;
}

Status FakeRead(Handle handle, void* buffer, Dword bytes, Dword* received) {
  const Status status = Driver().Enter("FT_Read", Numbers({bytes}));
  if (status != kOk) return status;
  const auto device = Driver().Find(handle);
  if (!device) return kInvalidHandle;
  const std::string data = device->Read(bytes);
  std::memcpy(buffer, data.data(), data.size());
  if (received != nullptr) *received = static_cast<Dword>(data.size());
  return kOk;
}

Status FakeGetQueueStatus(Handle handle, Dword* queued) {
  const Status status = Driver().Enter("FT_GetQueueStatus", "");
  if (status != kOk) return status;
  const auto device = Driver().Find(handle);
  if (!device) return kInvalidHandle;
  if (queued != nullptr) *queued = static_cast<Dword>(device->Queued());
  return kOk;
}

Status FakeClose(Handle handle) {
  const Status status = Driver().Enter("FT_Close", "");
  if (status != kOk) return status;
  return Driver().CloseDevice(handle) ? kOk : kInvalidHandle;
}

}  // namespace

// Each export is resolved when it is looked up: a function named in
// ZEFO_FAKE_D2XX_MISSING resolves to nothing, as in a driver that lacks it.
#define FAKE_EXPORT(name, implementation)                                                                       \
  extern "C" {                                                                                                  \
  decltype(&implementation) Resolve_##name() { return fakeftdi::IsMissing(#name) ? nullptr : &implementation; } \
  __attribute__((visibility("default"), ifunc("Resolve_" #name))) decltype(implementation) name;                \
  }

FAKE_EXPORT(FT_CreateDeviceInfoList, FakeCreateDeviceInfoList)
FAKE_EXPORT(FT_GetDeviceInfoList, FakeGetDeviceInfoList)
FAKE_EXPORT(FT_Reload, FakeReload)
FAKE_EXPORT(FT_Open, FakeOpen)
FAKE_EXPORT(FT_SetTimeouts, FakeSetTimeouts)
FAKE_EXPORT(FT_SetDataCharacteristics, FakeSetDataCharacteristics)
FAKE_EXPORT(FT_SetBaudRate, FakeSetBaudRate)
FAKE_EXPORT(FT_Purge, FakePurge)
FAKE_EXPORT(FT_Write, FakeWrite)
FAKE_EXPORT(FT_Read, FakeRead)
FAKE_EXPORT(FT_GetQueueStatus, FakeGetQueueStatus)
FAKE_EXPORT(FT_Close, FakeClose)
