#include "transports/usb.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "core/text_numbers.h"

namespace zefo {
namespace {

constexpr d2xx::Dword kOpenReadTimeoutMs = 100;
constexpr d2xx::Dword kOpenWriteTimeoutMs = 20;
constexpr d2xx::Dword kWriteTimeoutMs = 10;
constexpr std::uint8_t kOneStopBit = 0;
constexpr std::uint8_t kNoParity = 0;

std::uint8_t D2xxParityCode(char letter) {
  switch (letter) {
    case 'E':
      return 2;
    case 'O':
      return 1;
    default:
      return kNoParity;
  }
}

std::string WithStatus(std::string text, d2xx::Status status) {
  return text + ". Status:" + std::to_string(static_cast<int>(status));
}

bool IsOneOf(const char* value, std::initializer_list<const char*> accepted) {
  return std::any_of(accepted.begin(), accepted.end(),
                     [value](const char* one) { return std::strcmp(value, one) == 0; });
}

std::string DriverMissingText() {
  return "the FTDI D2XX driver could not be loaded (" + d2xx::LoadFailure() +
         "): install FTDI's D2XX driver, or use the converter as a serial port (/dev/ttyUSB0 is COM34)";
}

}  // namespace

CUSB::~CUSB() {
  if (open_.load()) Close();
}

std::string CUSB::EntryText() const {
  return "[" + std::to_string(static_cast<int>(entry_.locationId)) + "," +
         std::to_string(static_cast<int>(entry_.position)) + "]";
}

bool CUSB::ApplyBaudRate(bool accepted) {
  baudApplied_ = false;
  std::shared_lock lock(deviceMutex_);
  if (!open_.load()) return accepted;
  baudApplied_ = d2xx::SetBaudRate(handle_, static_cast<d2xx::Dword>(baudRate_)) == d2xx::kOk;
  return baudApplied_;
}

bool CUSB::ApplyParity(bool accepted) {
  std::shared_lock lock(deviceMutex_);
  if (!open_.load()) return accepted;
  return d2xx::SetDataCharacteristics(handle_, dataBits_, kOneStopBit, D2xxParityCode(parity_)) == d2xx::kOk;
}

bool CUSB::SetParameter(const char* name, const char* value) {
  if (name == nullptr || value == nullptr) return false;
  // A value that is not a whole number counts as 0.
  const int number = ParseWholeInt(value).value_or(0);
  if (std::strcmp(name, "baud") == 0) return number > 0 && SetBaudRate(number);
  if (std::strcmp(name, "device") == 0) {
    // A number outside the list changes nothing, and is not refused.
    const auto count = UsbDeviceCount();
    if (count && number >= 1 && static_cast<std::size_t>(number) <= *count) selectedIndex_ = number - 1;
    return true;
  }
  if (std::strcmp(name, "parity") == 0) {
    if (!IsOneOf(value, {"E", "O", "N"})) return false;
    // Stored now; it reaches the device only while it is open.
    parity_ = value[0];
    return ApplyParity(false);
  }
  if (std::strcmp(name, "bits") == 0) {
    if (!IsOneOf(value, {"7", "8"})) return false;
    dataBits_ = static_cast<std::uint8_t>(number);
    return ApplyParity(true);
  }
  return false;
}

const char* CUSB::GetParameter(const char* name) {
  if (name == nullptr) return nullptr;
  const bool count = std::strcmp(name, "count") == 0;
  if (count || std::strcmp(name, "active") == 0) {
    const auto devices = UsbDeviceCount();
    if (!devices) return Answer("?");
    return Answer(std::to_string(count ? static_cast<long long>(*devices) : activeIndex_ + 1));
  }
  // Each device's serial number in list order, so a user can tell them apart.
  if (std::strcmp(name, "serialnumbers") == 0) {
    const auto devices = UsbDeviceCount();
    if (!devices) return Answer("?");
    std::string list;
    for (std::size_t index = 0; index < *devices; ++index) {
      if (const auto entry = UsbDeviceEntry(index)) list += entry->serialNumber + "\r\n";
    }
    return Answer(list);
  }
  return CInterfejs::GetParameter(name);
}

bool CUSB::SelectDevice() {
  const auto count = UsbDeviceCount();
  if (!count) {
    RememberError("no usable FTDI device was found: plug the scale in, then choose the USB connection again");
    return false;
  }
  const auto entry = selectedIndex_ >= 0 ? UsbDeviceEntry(static_cast<std::size_t>(selectedIndex_)) : std::nullopt;
  if (!entry) {
    RememberError("no USB device chosen: set \"device\" to a number from 1 to " + std::to_string(*count));
    return false;
  }
  entry_ = *entry;
  baudApplied_ = false;
  activeIndex_ = selectedIndex_;
  return true;
}

bool CUSB::Open() {
  if (!d2xx::Loaded()) {
    RememberError(DriverMissingText());
    return false;
  }
  if (open_.load()) {
    if (!lost_.load()) return true;
    // A device that stopped answering (unplugged and put back) is opened
    // afresh rather than reported open.
    std::unique_lock lock(deviceMutex_);
    CloseDevice();
  }
  std::unique_lock lock(deviceMutex_);
  if (!SelectDevice()) return false;
  d2xx::Handle handle = nullptr;
  d2xx::Status status = d2xx::Open(static_cast<int>(entry_.position), &handle);
  if (status != d2xx::kOk || handle == nullptr) {
    RememberError(WithStatus("Niepowodzenie przy otwieraniu urządzenia USB " + EntryText(), status));
    return false;
  }
  handle_ = handle;
  lost_.store(false);
  open_.store(true);
  status = d2xx::SetTimeouts(handle_, kOpenReadTimeoutMs, kOpenWriteTimeoutMs);
  if (status != d2xx::kOk) {
    return AbandonOpen(WithStatus("Niepowodzenie przy konfiguracji opóźnień urządzenia USB " + EntryText(), status));
  }
  readTimeoutMs_.store(static_cast<int>(kOpenReadTimeoutMs));
  // The device always starts at 8 data bits without parity; stored data
  // bits and parity reach it when set while it is open.
  status = d2xx::SetDataCharacteristics(handle_, 8, kOneStopBit, kNoParity);
  if (status != d2xx::kOk) {
    return AbandonOpen(
        WithStatus("Niepowodzenie przy konfiguracji bitów danych urządzenia USB " + EntryText(), status));
  }
  RememberError(WithStatus("Urządzenie USB otwarte " + EntryText(), status));
  lock.unlock();
  if (!SetBaudRate(baudRate_)) {
    lock.lock();
    return AbandonOpen("USB device " + EntryText() + " refused " + std::to_string(baudRate_) + " baud");
  }
  return true;
}

bool CUSB::AbandonOpen(const std::string& reason) {
  // Left open, the device would be reported open on the next Open without
  // ever having been configured.
  CloseDevice();
  RememberError(reason);
  return false;
}

d2xx::Status CUSB::CloseDevice() {
  const d2xx::Status status = d2xx::Close(handle_);
  handle_ = nullptr;
  open_.store(false);
  lost_.store(false);
  return status;
}

bool CUSB::Close() {
  if (!open_.load()) return true;
  std::unique_lock lock(deviceMutex_);
  const d2xx::Status status = CloseDevice();
  if (status != d2xx::kOk) {
    RememberError(WithStatus("Niepowodzenie przy zamykaniu urządzenia USB " + EntryText(), status));
    return false;
  }
  RememberError(WithStatus("Urządzenie USB zamknięte " + EntryText(), status));
  return true;
}

bool CUSB::ClearBuffers() {
  if (!open_.load()) return false;
  const d2xx::Status status = d2xx::Purge(handle_, d2xx::kPurgeReceiveAndTransmit);
  if (status == d2xx::kOk) return true;
  RememberError(WithStatus("Nieudane czyszczenie buforów", status));
  return false;
}

bool CUSB::Send(const std::string& text) {
  std::shared_lock lock(deviceMutex_);
  if (lost_.load()) return false;
  // Bytes received and not read belong to an earlier text: they go.
  ClearBuffers();
  if (!open_.load()) return false;
  // The whole text goes out, in pieces of what one write takes.
  std::size_t sent = 0;
  while (sent < text.size()) {
    const auto piece = static_cast<d2xx::Dword>(std::min(kWritePiece, text.size() - sent));
    d2xx::Dword written = 0;
    const d2xx::Status status = d2xx::Write(handle_, text.data() + sent, piece, &written);
    if (status != d2xx::kOk) {
      MarkLost("writing to", status);
      return false;
    }
    if (written == 0) {
      RememberError("USB device " + EntryText() + " takes no bytes: is the scale switched on?");
      return false;
    }
    sent += std::min<std::size_t>(written, piece);
  }
  return true;
}

bool CUSB::Receive(std::string& out, int& count) {
  out.clear();
  const int wanted = std::min(count, kMostReceived);
  count = 0;
  if (wanted <= 0) return false;
  {
    std::shared_lock lock(deviceMutex_);
    if (open_.load() && !lost_.load()) {
      // Take what has come without waiting; when nothing has, wait up to the
      // read time-out for the first byte. A driver without the queue
      // status waits for everything asked.
      d2xx::Dword queued = 0;
      const bool knowsQueue = d2xx::GetQueueStatus(handle_, &queued) == d2xx::kOk;
      const auto asked = static_cast<d2xx::Dword>(
          knowsQueue ? std::clamp<d2xx::Dword>(queued, 1, static_cast<d2xx::Dword>(wanted)) : wanted);
      char buffer[kMostReceived];
      d2xx::Dword received = 0;
      const d2xx::Status status = d2xx::Read(handle_, buffer, asked, &received);
      if (status == d2xx::kOk) {
        count = static_cast<int>(std::min(received, asked));
        out.assign(buffer, static_cast<std::size_t>(count));
        return count > 0;
      }
      MarkLost("reading from", status);
    }
  }
  WaitOutReadTimeout();
  return false;
}

void CUSB::MarkLost(const char* action, d2xx::Status status) {
  lost_.store(true);
  RememberError(WithStatus(
      std::string(action) + " USB device " + EntryText() + " failed: is it unplugged? Plug it in and connect again",
      status));
}

void CUSB::WaitOutReadTimeout() const { std::this_thread::sleep_for(std::chrono::milliseconds(readTimeoutMs_.load())); }

bool CUSB::SetReadTimeout(int milliseconds) {
  std::shared_lock lock(deviceMutex_);
  if (!open_.load() || milliseconds < 0) return false;
  if (d2xx::SetTimeouts(handle_, static_cast<d2xx::Dword>(milliseconds), kWriteTimeoutMs) != d2xx::kOk) return false;
  readTimeoutMs_.store(milliseconds);
  return true;
}

}  // namespace zefo
