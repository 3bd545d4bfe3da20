#include "fuzz_transport.h"

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <utility>

namespace zefo::fuzzing {

FuzzTransport::FuzzTransport(std::string_view peerBytes, std::size_t chunkSize)
    : peerBytes_(peerBytes), chunkSize_(chunkSize) {}

bool FuzzTransport::Drained() {
  std::lock_guard lock(mutex_);
  return next_ == peerBytes_.size();
}

bool FuzzTransport::SetParameter(const char* name, const char* value) {
  if (std::string_view(name) == "baud") return SetBaudRate(std::atoi(value));
  if (std::string_view(name) == "parity") return value[0] != '\0' && SetParity(value[0]);
  return false;
}

bool FuzzTransport::Open() {
  std::lock_guard lock(mutex_);
  open_ = true;
  return true;
}

bool FuzzTransport::Close() {
  std::lock_guard lock(mutex_);
  open_ = false;
  return true;
}

bool FuzzTransport::IsOpen() {
  std::lock_guard lock(mutex_);
  return open_;
}

bool FuzzTransport::Send(const std::string&) { return IsOpen(); }

bool FuzzTransport::Receive(std::string& out, int& count) {
  std::unique_lock lock(mutex_);
  const std::size_t left = peerBytes_.size() - next_;
  if (left == 0 || count <= 0) {
    count = 0;
    out.clear();
    lock.unlock();
    // An empty receive waits a little, like a real one: callers that poll
    // do not spin.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return false;
  }
  std::size_t size = std::min(left, static_cast<std::size_t>(count));
  if (chunkSize_ != 0) size = std::min(size, chunkSize_);
  out.assign(peerBytes_, next_, size);
  next_ += size;
  count = static_cast<int>(size);
  return true;
}

bool FuzzTransport::ReadLine(std::string& out, int& maxBytes, unsigned timeoutMs) {
  return CInterfejs::ReadLine(out, maxBytes, std::min(timeoutMs, kLongestWaitMs));
}

bool FuzzTransport::Exchange(std::string& text, int& length, unsigned timeoutMs) {
  return CInterfejs::Exchange(text, length, std::min(timeoutMs, kLongestWaitMs));
}

}  // namespace zefo::fuzzing
