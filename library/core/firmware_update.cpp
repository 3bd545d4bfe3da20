#include "core/firmware_update.h"

#include <algorithm>

#include "core/firmware_image.h"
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

}  // namespace

bool CZEFODevice::StartScaleFirmwareUpdate(const char* path, bool startWithCommand, ProgressCallback progress,
                                           StatusCallback status) {
  std::string failure;
  auto lines = ReadScaleFirmware(path, failure);
  if (!lines) {
    transport_->RememberError(failure);
    return false;
  }
  // Refused at once: the scale would not hear the command, and the update
  // would only end by its time-outs.
  if (!transport_->IsOpen()) {
    transport_->RememberError("the connection is not open: connect before the firmware update");
    return false;
  }
  // The listener of the last command may still report: it goes first.
  if (!EndRunningCommand()) return false;
  firmwareProgress_ = progress;
  firmwareStatus_ = status;
  firmwareLines_ = std::move(*lines);
  firmwareLineIndex_ = -1;
  firmwarePending_.store(true);
  transport_->RememberError("");
  if (startWithCommand) return StartCommand(kStateFirmwareCommand, kUpdateCommand, kCommandWaitMs);
  // The scale waits in its update mode already, at the current rate.
  firmwareLineIndex_ = 0;
  return StartCommand(kStateFirmwareLine, firmwareLines_.front() + "\r\n", kLineWaitMs);
}

bool CZEFODevice::OnFirmwareLine(const std::string& line, int& remainingMs) {
  try {
    return FollowFirmwareReply(line, remainingMs);
  } catch (const std::exception& error) {
    // The update ends with its status, whatever went wrong.
    return FailFirmwareUpdate(kFirmwareFailed, std::string("the update broke off: ") + error.what());
  }
}

void CZEFODevice::OnFirmwareTimeout(int state, int& remainingMs) {
  try {
    FollowFirmwareSilence(state, remainingMs);
  } catch (const std::exception& error) {
    remainingMs = 0;
    FailFirmwareUpdate(kFirmwareFailed, std::string("the update broke off: ") + error.what());
  }
}

bool CZEFODevice::FollowFirmwareReply(const std::string& line, int& remainingMs) {
  remainingMs = kLineWaitMs;
  if (ContainsIgnoringCase(line, "f3")) return StopFirmwareUpdate();
  if (ContainsIgnoringCase(line, "f1")) return SendNextFirmwareLine();
  if (ContainsIgnoringCase(line, "f2")) return ResendFirmwareLine();
  if (ContainsIgnoringCase(line, kUpdateAcknowledgement)) {
    const int state = CommandState();
    // Once lines go out, a late answer to the repeated command is no
    // verdict on any line.
    if (state != kStateFirmwareCommand && state != kStateFirmwareCommandAgain) return false;
    remainingMs = kCommandWaitMs;
    if (!SwitchToUpdateRate()) return true;
    return SendNextFirmwareLine();
  }
  // The scale's words are not repeated: they may be any bytes at all.
  return FailFirmwareUpdate(kFirmwareFailed,
                            "the scale gave an answer that is none of f1, f2 and f3 at " + FirmwarePlace());
}

bool CZEFODevice::StopFirmwareUpdate() {
  // "f3" to the last line, or after it, ends the update; before it the
  // scale has not got the whole image.
  const int count = static_cast<int>(firmwareLines_.size());
  if (firmwareLineIndex_ + 1 >= count) return FinishFirmwareUpdate(kFirmwareFinished);
  return FailFirmwareUpdate(kFirmwareStoppedEarly, "the scale stopped the update at " + FirmwarePlace());
}

std::string CZEFODevice::FirmwarePlace() const {
  const int count = static_cast<int>(firmwareLines_.size());
  const int line = firmwareLineIndex_ < 0 ? 0 : std::min(firmwareLineIndex_ + 1, count);
  return "line " + std::to_string(line) + " of " + std::to_string(count);
}

bool CZEFODevice::FailFirmwareUpdate(int status, const std::string& reason) {
  if (firmwarePending_.load()) transport_->RememberError(reason);
  return FinishFirmwareUpdate(status);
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
      if (!SwitchToUpdateRate()) return;
      remainingMs = kCommandWaitMs;
      SendNextFirmwareLine();
      return;
    case kStateFirmwareLine:
      remainingMs = kLineWaitMs;
      ResendFirmwareLine();
      return;
    case kStateFirmwareLineAgain:
      FailFirmwareUpdate(kFirmwareNoAnswer, "the scale did not answer " + FirmwarePlace() + ", sent twice");
      return;
    default:
      FinishFirmwareUpdate(kFirmwareFinished);
      return;
  }
}

bool CZEFODevice::SwitchToUpdateRate() {
  if (transport_->SetParameter("baud", kUpdateRate)) return true;
  const std::string why = transport_->LastError();
  FailFirmwareUpdate(kFirmwareFailed, std::string("the connection did not switch to ") + kUpdateRate +
                                          " baud for the update" + (why.empty() ? "" : ": " + why));
  return false;
}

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
  if (CommandState() == kStateFirmwareLineAgain) {
    return FailFirmwareUpdate(kFirmwareLineRefused, "the scale refused " + FirmwarePlace() + " twice");
  }
  const int count = static_cast<int>(firmwareLines_.size());
  // "f2" with no line outstanding (before the first, after the last) is no
  // answer this update understands.
  if (firmwareLineIndex_ < 0 || firmwareLineIndex_ >= count) {
    return FailFirmwareUpdate(kFirmwareFailed,
                              "the scale asked for a line again with none outstanding, at " + FirmwarePlace());
  }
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
