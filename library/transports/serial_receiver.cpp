#include "transports/serial_receiver.h"

#include <algorithm>
#include <array>

namespace zefo {
namespace {

// One system call takes whatever is there up to this much.
constexpr std::size_t kReadChunkBytes = 4096;
// Only a safety net: a stop wakes the wait at once.
constexpr std::chrono::milliseconds kWaitSlice(1000);

}  // namespace

void SerialReceiveBuffer::Append(std::string_view bytes) {
  {
    std::lock_guard lock(mutex_);
    std::copy_if(bytes.begin(), bytes.end(), std::back_inserter(bytes_), [](char c) { return c != '\0'; });
  }
  dataArrived_.notify_all();
}

std::string SerialReceiveBuffer::Take(std::size_t most, std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  if (most == 0) return {};
  dataArrived_.wait_for(lock, wait, [this] { return !bytes_.empty(); });
  const std::size_t taken = std::min(most, bytes_.size());
  std::string front = bytes_.substr(0, taken);
  bytes_.erase(0, taken);
  return front;
}

void SerialReceiveBuffer::Clear() {
  std::lock_guard lock(mutex_);
  bytes_.clear();
}

TWatekOdbierania::TWatekOdbierania(SerialLine& line, SerialReceiveBuffer& buffer, FailureReport reportFailure)
    : line_(line), buffer_(buffer), reportFailure_(std::move(reportFailure)) {
  thread_.Start("ComListener", [this] { Execute(); });
}

TWatekOdbierania::~TWatekOdbierania() {
  thread_.RequestStop();
  line_.Wake();
  thread_.Join();
}

void TWatekOdbierania::Execute() {
  std::array<char, kReadChunkBytes> chunk;
  while (!thread_.StopRequested()) {
    const LineRead got = line_.WaitAndRead(chunk.data(), chunk.size(), kWaitSlice);
    if (got.event == LineRead::Event::kData) buffer_.Append(std::string_view(chunk.data(), got.bytes));
    if (got.event == LineRead::Event::kGone) {
      // Polling a dead device would only spin; the command in progress
      // ends by its own time-out.
      reportFailure_(got.failure);
      return;
    }
  }
}

}  // namespace zefo
