#include "core/zefo_scale.h"

#include "core/text_numbers.h"
#include "core/unit_codes.h"
#include "modules/wifi_module.h"

namespace zefo {

CZEFOScale::CZEFOScale() = default;

CZEFOScale::~CZEFOScale() {
  // The listener calls into this object: it must be gone before the
  // fields are. A read dropped by the destruction reports nothing.
  alibiPending_.store(false);
  StopListener();
}

DeviceInfo CZEFOScale::GetDeviceInfo() {
  std::lock_guard lock(infoMutex_);
  infoTexts_ = infoLines_;
  DeviceInfo info{};
  info.type = infoTexts_[0].c_str();
  info.serialNumber = static_cast<std::int32_t>(ParseWholeNumber(infoTexts_[1]).value_or(-1));
  info.productionDate = infoTexts_[2].c_str();
  info.info4 = nullptr;
  info.info5 = infoTexts_[4].c_str();
  info.info6 = 0;
  info.info7 = nullptr;
  return info;
}

std::int32_t CZEFOScale::UnitCodeOf(const char* text) { return text == nullptr ? kUnitNone : UnitCodeOfText(text); }

// Without a connection there is no WiFi module to talk to. With one, a
// running command gives up the transport first.
bool CZEFOScale::SetWiFiParameter(const char* name, const char* value) {
  if (WiFi() == nullptr || FirmwareUpdateRunning() || !EndRunningCommand()) return false;
  return WiFi()->SetValue(name, value);
}

const char* CZEFOScale::GetWiFiParameter(const char* name) {
  if (WiFi() == nullptr || FirmwareUpdateRunning() || !EndRunningCommand()) return nullptr;
  return WiFi()->GetValue(name);
}

bool CZEFOScale::OnReplyLine(const std::string& line, int& remainingMs) {
  const int state = CommandState();
  if (state >= kStateAlibiType && state <= kStateAlibiRecords) return OnAlibiLine(state, line, remainingMs);
  if (state == kStateReading) return OnReadingLine(line);
  return CZEFODevice::OnReplyLine(line, remainingMs);
}

void CZEFOScale::OnReplyTimeout(int& remainingMs) {
  const int state = CommandState();
  if (state >= kStateAlibiType && state <= kStateAlibiRecords) {
    OnAlibiTimeout(state, remainingMs);
  } else {
    CZEFODevice::OnReplyTimeout(remainingMs);
  }
}

void CZEFOScale::SetInfoLine(std::size_t index, std::string text) {
  std::lock_guard lock(infoMutex_);
  infoLines_[index] = std::move(text);
}

void CZEFOScale::OnCommandAbandoned() {
  if (alibiPending_.load()) FinishAlibi(kAlibiFailed);
  CZEFODevice::OnCommandAbandoned();
}

}  // namespace zefo
