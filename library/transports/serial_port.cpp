#include "transports/serial_port.h"

#include <array>
#include <cstring>
#include <optional>
#include <thread>

#include "core/text_numbers.h"
#include "platform/com_ports.h"

namespace zefo {
namespace {

// A Send gives up when the line has not taken its bytes in this time plus
// the time the bytes need at the line's rate.
constexpr std::uint64_t kSendGraceMs = 2000;
// Start bit, eight data bits, parity bit, stop bit.
constexpr std::uint64_t kBitsPerCharacter = 11;

std::string ComName(std::uint32_t number) { return "COM" + std::to_string(number); }

std::string WithSystemWords(std::string text, const LineFailure& failure) {
  if (!failure.systemWords.empty()) text += " (" + failure.systemWords + ")";
  return text;
}

std::string OpenFailureText(std::uint32_t number, const std::string& path, const LineFailure& failure) {
  using Kind = LineFailure::Kind;
  switch (failure.kind) {
    case Kind::kNotFound:
      return WithSystemWords(ComName(number) + " (" + path + ") not found: is the converter plugged in?", failure);
    case Kind::kAccessDenied:
      return WithSystemWords("permission denied on " + path + ": add the user to the dialout group", failure);
    case Kind::kInUse:
      return WithSystemWords(path + " is in use by another program", failure);
    default:
      return WithSystemWords("cannot open " + ComName(number) + " (" + path + ")", failure);
  }
}

std::string TransferFailureText(const std::string& action, const std::string& path, const LineFailure& failure) {
  using Kind = LineFailure::Kind;
  switch (failure.kind) {
    case Kind::kGone:
      return WithSystemWords(path + " disappeared while open", failure);
    case Kind::kTimedOut:
      return WithSystemWords(action + " " + path + " did not finish: the line takes no bytes", failure);
    default:
      return WithSystemWords(action + " " + path + " failed", failure);
  }
}

std::string PortListText(bool withPaths) {
  std::string text;
  for (const auto& port : ExistingComPorts()) {
    text += ComName(port.number);
    if (withPaths) text += "=" + port.path;
    text += "\r\n";
  }
  return text;
}

}  // namespace

CSerialPort::~CSerialPort() { Close(); }

bool CSerialPort::ApplyBaudRate(bool accepted) { return ApplyLineSettings(accepted); }

bool CSerialPort::ApplyParity(bool accepted) { return ApplyLineSettings(accepted); }

bool CSerialPort::ApplyLineSettings(bool accepted) {
  std::lock_guard lock(lineMutex_);
  if (!line_) return accepted;
  // The line may refuse some of the settings (a pseudo-terminal refuses
  // parity); the stored values stand all the same.
  ConfigureLineLocked();
  return true;
}

void CSerialPort::ConfigureLineLocked() {
  line_->Configure({baudRate_, parity_, dataBits_.load()});
  lineBaudRate_ = baudRate_;
}

bool CSerialPort::SetParameter(const char* name, const char* value) {
  if (name == nullptr || value == nullptr) return false;
  // A value that is not a whole number counts as 0.
  const int number = ParseWholeInt(value).value_or(0);
  if (std::strcmp(name, "baud") == 0) {
    return number > 0 && SetBaudRate(number);
  }
  if (std::strcmp(name, "COM") == 0) {
    if (number <= 0) return false;
    portNumber_.store(static_cast<std::uint32_t>(number));
    return true;
  }
  if (std::strcmp(name, "parity") == 0) {
    const bool oneLetter = value[0] != '\0' && value[1] == '\0';
    return oneLetter && std::strchr("EON", value[0]) != nullptr && SetParity(value[0]);
  }
  if (std::strcmp(name, "timeout") == 0) {
    return number != 0 && SetReadTimeout(number);
  }
  if (std::strcmp(name, "bits") == 0) {
    if (number != 7 && number != 8) return false;
    dataBits_.store(number);
    ApplyLineSettings(true);
    return true;
  }
  return false;
}

const char* CSerialPort::GetParameter(const char* name) {
  if (name == nullptr) return nullptr;
  if (std::strcmp(name, "comports") == 0) {
    portList_ = PortListText(false);
    return portList_.c_str();
  }
  // Which device each COM name stands for, "COM7=/dev/pts/3" per line.
  if (std::strcmp(name, "comportpaths") == 0) {
    portPathList_ = PortListText(true);
    return portPathList_.c_str();
  }
  return CInterfejs::GetParameter(name);
}

bool CSerialPort::Open() {
  std::lock_guard lock(lineMutex_);
  if (line_ && !lineGone_.load()) return true;
  // A device that went away while open (a converter pulled out and put
  // back) is opened afresh rather than reported open.
  CloseLineLocked();

  const std::uint32_t number = portNumber_.load();
  const auto path = ComPortPath(number);
  if (!path) {
    RememberError(ComName(number) + " is not mapped to a device (see " + kComPortsVariable + ")");
    return false;
  }
  LineFailure failure;
  auto line = SerialLine::Open(*path, failure);
  if (!line) {
    RememberError(OpenFailureText(number, *path, failure));
    return false;
  }
  line_ = std::move(line);
  path_ = *path;
  lineGone_.store(false);
  RememberError("");
  SetReadTimeout(10);
  ConfigureLineLocked();
  // Whatever an earlier session left unread is not this session's.
  received_.Clear();
  reportLineGone_ = [this, devicePath = *path](const LineFailure& gone) {
    lineGone_.store(true);
    RememberError(TransferFailureText("reading from", devicePath, gone));
  };
  readTurn_.Open();
  receiver_ = std::make_unique<TWatekOdbierania>(*line_, received_, readTurn_, reportLineGone_);
  open_.store(true);
  return true;
}

bool CSerialPort::Close() {
  std::lock_guard lock(lineMutex_);
  CloseLineLocked();
  return true;
}

void CSerialPort::CloseLineLocked() {
  open_.store(false);
  // The receive thread's wake-up also ends a direct read at once.
  receiver_.reset();
  readTurn_.Close();
  line_.reset();
}

bool CSerialPort::Send(const std::string& text) {
  std::lock_guard lock(lineMutex_);
  if (!line_) {
    RememberError("cannot send: " + ComName(portNumber_.load()) + " is not open");
    return false;
  }
  const std::uint64_t lineMs = text.size() * kBitsPerCharacter * 1000 / static_cast<std::uint64_t>(lineBaudRate_);
  const auto failure = line_->WriteAll(text, DeadlineAfter(static_cast<unsigned>(kSendGraceMs + lineMs)));
  if (failure) {
    RememberError(TransferFailureText("sending to", path_, failure));
    return false;
  }
  return true;
}

bool CSerialPort::Receive(std::string& out, int& count) {
  const int wanted = count;
  if (!open_.load()) {
    // Nothing can arrive; waiting as for silence keeps a reader's loop
    // from spinning on a closed port.
    std::this_thread::sleep_for(kReceiveWait);
    out.clear();
    count = 0;
    return false;
  }
  const std::size_t most = wanted > 0 ? static_cast<std::size_t>(wanted) : 0;
  received_.Take(out, most, std::chrono::milliseconds(0));
  if (out.empty() && (most == 0 || !ReadDirectly(out, most, kReceiveWait))) {
    received_.Take(out, most, kReceiveWait);
  }
  count = static_cast<int>(out.size());
  return count == wanted;
}

bool CSerialPort::ReadDirectly(std::string& out, std::size_t most, std::chrono::milliseconds wait) {
  if (lineGone_.load() || !readTurn_.BeginDirectRead()) return false;
  // A block the receive thread kept just before it stood aside comes first.
  received_.Take(out, most, std::chrono::milliseconds(0));
  if (out.empty()) {
    std::array<char, TWatekOdbierania::kReadChunkBytes> chunk;
    const LineRead got = line_->WaitAndRead(chunk.data(), chunk.size(), wait);
    if (got.event == LineRead::Event::kData) {
      // Whatever the reader did not ask for waits in the buffer.
      received_.Append(std::string_view(chunk.data(), got.bytes));
      received_.Take(out, most, std::chrono::milliseconds(0));
    }
    if (got.event == LineRead::Event::kGone) reportLineGone_(got.failure);
  }
  readTurn_.EndDirectRead();
  return true;
}

void CSerialPort::DiscardReceived() {
  received_.Clear();
  // With the receive thread aside, what arrived may still wait in the line.
  if (lineGone_.load() || !readTurn_.BeginDirectRead()) return;
  std::array<char, TWatekOdbierania::kReadChunkBytes> chunk;
  while (line_->WaitAndRead(chunk.data(), chunk.size(), std::chrono::milliseconds(0)).event == LineRead::Event::kData) {
  }
  readTurn_.EndDirectRead();
}

bool CSerialPort::SetReadTimeout(int milliseconds) {
  readTimeout_.store(static_cast<unsigned>(milliseconds));
  return true;
}

}  // namespace zefo
