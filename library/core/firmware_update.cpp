#include "core/firmware_update.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/unit_codes.h"
#include "core/zefo_device.h"

// The scale's firmware update: "Sfirmwupd", the switch to 115200 baud, then
// the file line by line, each line waiting for the scale's verdict.
namespace zefo {
namespace {

constexpr const char* kUpdateCommand = "Sfirmwupd\r\n";
constexpr const char* kUpdateAcknowledgement = "Mfirmwupd\r\n";
constexpr const char* kUpdateRate = "115200";
constexpr int kCommandWaitMs = 1000;
constexpr int kCommandRetryWaitMs = 1500;
constexpr int kLineWaitMs = 200;

std::string FileFailure(const std::string& path, const char* what, int error) {
  return "cannot " + std::string(what) + " the firmware file " + path + ": " + std::strerror(error);
}

}  // namespace

std::optional<std::vector<std::string>> ReadFirmwareLines(const std::string& path, std::string& failure) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) {
    failure = FileFailure(path, "open", errno);
    return std::nullopt;
  }
  std::string text;
  char chunk[8192];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) text.append(chunk, got);
  if (std::ferror(file.get())) {
    failure = FileFailure(path, "read", errno);
    return std::nullopt;
  }
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    const std::size_t next = end == std::string::npos ? text.size() : end + 1;
    if (end == std::string::npos) end = text.size();
    if (end > start && text[end - 1] == '\r') --end;
    lines.push_back(text.substr(start, end - start));
    start = next;
  }
  return lines;
}

bool CZEFODevice::StartScaleFirmwareUpdate(const char* path, bool startWithCommand, ProgressCallback progress,
                                           StatusCallback status) {
  std::string failure;
  auto lines = ReadFirmwareLines(path, failure);
  if (lines && lines->empty()) failure = std::string("the firmware file ") + path + " is empty";
  if (!lines || lines->empty()) {
    transport_->RememberError(failure);
    return false;
  }
  // The listener of the last command may still report: it goes first.
  if (!EndRunningCommand()) return false;
  firmwareProgress_ = progress;
  firmwareStatus_ = status;
  firmwareLines_ = std::move(*lines);
  firmwareLineIndex_ = -1;
  firmwarePending_.store(true);
  if (startWithCommand) return StartCommand(kStateFirmwareCommand, kUpdateCommand, kCommandWaitMs);
  // The scale waits in its update mode already, at the current rate.
  firmwareLineIndex_ = 0;
  return StartCommand(kStateFirmwareLine, firmwareLines_.front() + "\r\n", kLineWaitMs);
}

bool CZEFODevice::OnFirmwareLine(const std::string& line, int& remainingMs) {
  try {
    return FollowFirmwareReply(line, remainingMs);
  } catch (const std::exception&) {
    return FinishFirmwareUpdate(kFirmwareFailed);  // the update ends with its status, whatever went wrong
  }
}

void CZEFODevice::OnFirmwareTimeout(int state, int& remainingMs) {
  try {
    FollowFirmwareSilence(state, remainingMs);
  } catch (const std::exception&) {
    remainingMs = 0;
    FinishFirmwareUpdate(kFirmwareFailed);
  }
}

bool CZEFODevice::FollowFirmwareReply(const std::string& line, int& remainingMs) {
  remainingMs = kLineWaitMs;
  if (ContainsIgnoringCase(line, "f3")) return FinishFirmwareUpdate(kFirmwareFinished);
  if (ContainsIgnoringCase(line, "f1")) return SendNextFirmwareLine();
  if (ContainsIgnoringCase(line, "f2")) return ResendFirmwareLine();
  if (ContainsIgnoringCase(line, kUpdateAcknowledgement)) {
    const int state = CommandState();
    // Once lines go out, a late answer to the repeated command is no
    // verdict on any line.
    if (state != kStateFirmwareCommand && state != kStateFirmwareCommandAgain) return false;
    remainingMs = kCommandWaitMs;
    if (!SwitchToUpdateRate()) return FinishFirmwareUpdate(kFirmwareFailed);
    return SendNextFirmwareLine();
  }
  return FinishFirmwareUpdate(kFirmwareFailed);
}

void CZEFODevice::FollowFirmwareSilence(int state, int& remainingMs) {
  switch (state) {
    case kStateFirmwareCommand:
      remainingMs = kCommandRetryWaitMs;
      SetCommandState(kStateFirmwareCommandAgain);
      SendText(kUpdateCommand);
      return;
    case kStateFirmwareCommandAgain:
      // The scale may have switched without saying so: go on regardless.
      if (!SwitchToUpdateRate()) {
        FinishFirmwareUpdate(kFirmwareFailed);
        return;
      }
      remainingMs = kCommandWaitMs;
      SendNextFirmwareLine();
      return;
    case kStateFirmwareLine:
      remainingMs = kLineWaitMs;
      ResendFirmwareLine();
      return;
    case kStateFirmwareLineAgain:
      FinishFirmwareUpdate(kFirmwareNoAnswer);
      return;
    default:
      FinishFirmwareUpdate(kFirmwareFinished);
      return;
  }
}

bool CZEFODevice::SwitchToUpdateRate() { return transport_->SetParameter("baud", kUpdateRate); }

bool CZEFODevice::SendNextFirmwareLine() {
  SetCommandState(kStateFirmwareLine);
  const int count = static_cast<int>(firmwareLines_.size());
  if (firmwareLineIndex_ < count) ++firmwareLineIndex_;
  if (firmwareLineIndex_ == count) {
    // Nothing more to send: the scale's next answer or its silence ends it.
    SetCommandState(kStateFirmwareDone);
    return false;
  }
  SendText(firmwareLines_[static_cast<std::size_t>(firmwareLineIndex_)] + "\r\n");
  if (firmwareProgress_ != nullptr) firmwareProgress_(static_cast<double>(firmwareLineIndex_) / count);
  return false;
}

bool CZEFODevice::ResendFirmwareLine() {
  if (CommandState() == kStateFirmwareLineAgain) return FinishFirmwareUpdate(kFirmwareLineRefused);
  const int count = static_cast<int>(firmwareLines_.size());
  // "f2" with no line outstanding (before the first, after the last) is no
  // answer this update understands.
  if (firmwareLineIndex_ < 0 || firmwareLineIndex_ >= count) return FinishFirmwareUpdate(kFirmwareFailed);
  SetCommandState(kStateFirmwareLineAgain);
  SendText(firmwareLines_[static_cast<std::size_t>(firmwareLineIndex_)] + "\r\n");
  return false;
}

bool CZEFODevice::FinishFirmwareUpdate(int status) {
  if (!firmwarePending_.load()) return true;
  firmwareLines_.clear();
  firmwareLines_.shrink_to_fit();
  const StatusCallback report = firmwareStatus_;
  // Cleared before the callback, so that the caller it wakes finds the
  // device free; from then on the fields belong to the next update.
  firmwarePending_.store(false);
  if (report != nullptr) report(status);
  return true;
}

}  // namespace zefo
