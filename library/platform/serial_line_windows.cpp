#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/serial_line.h"
#include "platform/system_error_text.h"

namespace zefo {
namespace {

LineFailure FailureOf(LineFailure::Kind kind, DWORD error) { return {kind, SystemErrorText(error)}; }

LineFailure OpenFailure(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
      return FailureOf(LineFailure::Kind::kNotFound, error);
    // A COM port another program holds answers "access denied".
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
      return FailureOf(LineFailure::Kind::kInUse, error);
    default:
      return FailureOf(LineFailure::Kind::kOther, error);
  }
}

// Errors that mean the device itself is no longer there (a USB converter
// pulled out).
bool MeansGone(DWORD error) {
  return error == ERROR_BAD_COMMAND || error == ERROR_DEVICE_NOT_CONNECTED || error == ERROR_GEN_FAILURE ||
         error == ERROR_INVALID_HANDLE || error == ERROR_FILE_NOT_FOUND || error == ERROR_ACCESS_DENIED;
}

DWORD WaitMilliseconds(std::chrono::milliseconds timeout) {
  return static_cast<DWORD>(std::clamp<std::int64_t>(timeout.count(), 0, 60'000));
}

// A manual-reset event for one overlapped operation.
HANDLE NewEvent() { return ::CreateEventW(nullptr, TRUE, FALSE, nullptr); }

std::wstring WidePath(const std::string& path) {
  const int length = ::MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(std::max(length, 1)), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), length);
  wide.resize(wide.size() - 1);
  return wide;
}

// One read stays posted between calls: bytes that arrive while nobody waits
// land in its buffer, and a wait that times out loses nothing.
class WindowsSerialLine final : public SerialLine {
 public:
  WindowsSerialLine(HANDLE handle, const DCB& savedState, const COMMTIMEOUTS& savedTimeouts)
      : handle_(handle), savedState_(savedState), savedTimeouts_(savedTimeouts) {
    readDone_.hEvent = NewEvent();
    writeDone_.hEvent = NewEvent();
    wake_ = NewEvent();
  }
  WindowsSerialLine(const WindowsSerialLine&) = delete;
  WindowsSerialLine& operator=(const WindowsSerialLine&) = delete;

  ~WindowsSerialLine() override {
    if (readPosted_) {
      ::CancelIoEx(handle_, &readDone_);
      DWORD ignored = 0;
      ::GetOverlappedResult(handle_, &readDone_, &ignored, TRUE);
    }
    // The device may be gone already; each step is worth trying anyway.
    DCB state = savedState_;
    COMMTIMEOUTS timeouts = savedTimeouts_;
    ::SetCommState(handle_, &state);
    ::SetCommTimeouts(handle_, &timeouts);
    ::CloseHandle(handle_);
    ::CloseHandle(readDone_.hEvent);
    ::CloseHandle(writeDone_.hEvent);
    ::CloseHandle(wake_);
  }

  bool Ready() const { return readDone_.hEvent != nullptr && writeDone_.hEvent != nullptr && wake_ != nullptr; }

  bool Configure(const LineSettings& settings) override {
    DCB state = savedState_;
    state.DCBlength = sizeof state;
    state.BaudRate = static_cast<DWORD>(settings.baudRate);
    state.ByteSize = static_cast<BYTE>(settings.dataBits == 7 ? 7 : 8);
    state.Parity = settings.parity == 'E' ? EVENPARITY : settings.parity == 'O' ? ODDPARITY : NOPARITY;
    state.StopBits = ONESTOPBIT;
    state.fBinary = TRUE;
    state.fParity = settings.parity == 'E' || settings.parity == 'O';
    state.fOutxCtsFlow = FALSE;
    state.fOutxDsrFlow = FALSE;
    state.fDtrControl = DTR_CONTROL_ENABLE;
    state.fRtsControl = RTS_CONTROL_ENABLE;
    state.fDsrSensitivity = FALSE;
    state.fOutX = FALSE;
    state.fInX = FALSE;
    state.fErrorChar = FALSE;
    state.fNull = FALSE;
    state.fAbortOnError = FALSE;
    // A posted read ends once bytes came and the line then stayed quiet for
    // a few milliseconds, or when its buffer is full; it has no limit of its
    // own: the waiting is bounded by WaitAndRead, which leaves it posted.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = 5;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = 0;
    timeouts.WriteTotalTimeoutConstant = 0;
    timeouts.WriteTotalTimeoutMultiplier = 0;
    const bool timed = ::SetCommTimeouts(handle_, &timeouts) != 0;
    return ::SetCommState(handle_, &state) != 0 && timed;
  }

  LineRead WaitAndRead(char* buffer, std::size_t capacity, std::chrono::milliseconds timeout) override {
    if (::WaitForSingleObject(wake_, 0) == WAIT_OBJECT_0) return {LineRead::Event::kWoken, 0, {}};
    if (!readPosted_ && delivered_ < received_.size()) return Deliver(buffer, capacity);
    if (!readPosted_) {
      if (const auto failure = PostRead()) return {LineRead::Event::kGone, 0, failure};
    }
    const HANDLE events[2] = {wake_, readDone_.hEvent};
    const DWORD which = ::WaitForMultipleObjects(2, events, FALSE, WaitMilliseconds(timeout));
    if (which == WAIT_OBJECT_0) return {LineRead::Event::kWoken, 0, {}};
    if (which == WAIT_TIMEOUT) return {};
    if (which != WAIT_OBJECT_0 + 1) {
      return {LineRead::Event::kGone, 0, FailureOf(LineFailure::Kind::kOther, ::GetLastError())};
    }
    DWORD got = 0;
    readPosted_ = false;
    if (!::GetOverlappedResult(handle_, &readDone_, &got, FALSE)) {
      const DWORD error = ::GetLastError();
      return {LineRead::Event::kGone, 0,
              FailureOf(MeansGone(error) ? LineFailure::Kind::kGone : LineFailure::Kind::kOther, error)};
    }
    received_.resize(got);
    delivered_ = 0;
    if (got == 0) return {};
    return Deliver(buffer, capacity);
  }

  void Wake() override { ::SetEvent(wake_); }

  bool WaitForWake(std::chrono::milliseconds timeout) override {
    return ::WaitForSingleObject(wake_, WaitMilliseconds(timeout)) == WAIT_OBJECT_0;
  }

  LineFailure WriteAll(std::string_view bytes, Clock::time_point deadline) override {
    while (!bytes.empty()) {
      ::ResetEvent(writeDone_.hEvent);
      const DWORD length = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 20));
      DWORD written = 0;
      if (!::WriteFile(handle_, bytes.data(), length, nullptr, &writeDone_)) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_IO_PENDING) {
          return FailureOf(MeansGone(error) ? LineFailure::Kind::kGone : LineFailure::Kind::kOther, error);
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (::WaitForSingleObject(writeDone_.hEvent, WaitMilliseconds(left) + 1) != WAIT_OBJECT_0) {
          ::CancelIoEx(handle_, &writeDone_);
          ::GetOverlappedResult(handle_, &writeDone_, &written, TRUE);
          return FailureOf(LineFailure::Kind::kTimedOut, ERROR_TIMEOUT);
        }
      }
      if (!::GetOverlappedResult(handle_, &writeDone_, &written, FALSE)) {
        const DWORD error = ::GetLastError();
        return FailureOf(MeansGone(error) ? LineFailure::Kind::kGone : LineFailure::Kind::kOther, error);
      }
      bytes.remove_prefix(written);
      if (written == 0 && Clock::now() >= deadline) return FailureOf(LineFailure::Kind::kTimedOut, ERROR_TIMEOUT);
    }
    return {};
  }

 private:
  static constexpr std::size_t kReadSize = 4096;

  LineFailure PostRead() {
    received_.resize(kReadSize);
    delivered_ = 0;
    ::ResetEvent(readDone_.hEvent);
    if (!::ReadFile(handle_, received_.data(), static_cast<DWORD>(received_.size()), nullptr, &readDone_)) {
      const DWORD error = ::GetLastError();
      if (error != ERROR_IO_PENDING) {
        received_.clear();
        return FailureOf(MeansGone(error) ? LineFailure::Kind::kGone : LineFailure::Kind::kOther, error);
      }
    }
    // Done at once or pending: either way the event tells.
    readPosted_ = true;
    return {};
  }

  LineRead Deliver(char* buffer, std::size_t capacity) {
    const std::size_t count = std::min(capacity, received_.size() - delivered_);
    std::memcpy(buffer, received_.data() + delivered_, count);
    delivered_ += count;
    return {LineRead::Event::kData, count, {}};
  }

  const HANDLE handle_;
  const DCB savedState_;
  const COMMTIMEOUTS savedTimeouts_;
  // The reading thread alone uses readDone_, received_, delivered_ and
  // readPosted_; writers use writeDone_.
  OVERLAPPED readDone_{};
  OVERLAPPED writeDone_{};
  HANDLE wake_ = nullptr;
  std::vector<char> received_;
  std::size_t delivered_ = 0;
  bool readPosted_ = false;
};

}  // namespace

std::unique_ptr<SerialLine> SerialLine::Open(const std::string& path, LineFailure& failure) {
  failure = {};
  // No sharing: the port is this process's alone while open.
  const HANDLE handle = ::CreateFileW(WidePath(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OVERLAPPED, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    failure = OpenFailure(::GetLastError());
    return nullptr;
  }
  DCB state{};
  state.DCBlength = sizeof state;
  COMMTIMEOUTS timeouts{};
  if (!::GetCommState(handle, &state) || !::GetCommTimeouts(handle, &timeouts)) {
    failure = FailureOf(LineFailure::Kind::kOther, ::GetLastError());
    ::CloseHandle(handle);
    return nullptr;
  }
  auto line = std::make_unique<WindowsSerialLine>(handle, state, timeouts);
  if (!line->Ready()) {
    failure = FailureOf(LineFailure::Kind::kOther, ::GetLastError());
    return nullptr;
  }
  return line;
}

}  // namespace zefo
