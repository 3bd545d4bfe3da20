#include <string_view>

#include "core/text_numbers.h"
#include "core/unit_codes.h"
#include "core/zefo_scale.h"

// The scale's short commands, its two queries and the SI reading.
namespace zefo {
namespace {

constexpr int kSw9ReplyBytes = 190;
constexpr int kSx3ReplyBytes = 16;

// Cuts a reply into lines at CR LF, or at a lone CR or LF.
std::vector<std::string> ReplyLines(const std::string& reply) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < reply.size(); ++i) {
    if (reply[i] != '\r' && reply[i] != '\n') continue;
    lines.push_back(reply.substr(start, i - start));
    if (reply[i] == '\r' && i + 1 < reply.size() && reply[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < reply.size()) lines.push_back(reply.substr(start));
  return lines;
}

std::string_view Characters(std::string_view text, std::size_t from, std::size_t to) {
  // 1-based, inclusive, clipped to the text.
  if (from > text.size()) return {};
  return text.substr(from - 1, to - from + 1);
}

}  // namespace

bool CZEFOScale::Acknowledged(const std::string& request, const std::string& reply, int timeoutMs) {
  return !FirmwareUpdateRunning() && Transport().Command(request, reply, WaitTime(timeoutMs));
}

bool CZEFOScale::SendST(int timeoutMs) { return Acknowledged("ST\r\n", "MT\r\n", timeoutMs); }
bool CZEFOScale::SendSZ(int timeoutMs) { return Acknowledged("SZ\r\n", "MZ\r\n", timeoutMs); }
bool CZEFOScale::SendSS(int timeoutMs) { return Acknowledged("SS\r\n", "MS\r\n", timeoutMs); }

bool CZEFOScale::SendSL(double value, int timeoutMs) {
  return Acknowledged("SL" + GeneralNumberText(value) + "\r\n", "ML\r\n", timeoutMs);
}

bool CZEFOScale::SendSH(double value, int timeoutMs) {
  return Acknowledged("SH" + GeneralNumberText(value) + "\r\n", "MH\r\n", timeoutMs);
}

DeviceInfo CZEFOScale::QuerySW9(int timeoutMs) {
  std::string reply = "SW9\r\n";
  int length = kSw9ReplyBytes;
  if (FirmwareUpdateRunning() || !Transport().Exchange(reply, length, WaitTime(timeoutMs))) reply.clear();
  const auto lines = ReplyLines(reply);
  std::lock_guard lock(infoMutex_);
  for (std::size_t i = 0; i < lines.size() && i < infoLines_.size(); ++i) infoLines_[i] = lines[i];
  infoTexts_ = infoLines_;
  DeviceInfo info{};
  info.type = infoTexts_[0].c_str();
  info.serialNumber = static_cast<std::int32_t>(ParseWholeNumber(infoTexts_[1]).value_or(0));
  info.productionDate = infoTexts_[2].c_str();
  info.info4 = infoTexts_[3].c_str();
  info.info5 = infoTexts_[4].c_str();
  info.info6 = static_cast<std::int32_t>(ParseWholeNumber(infoTexts_[5]).value_or(0));
  info.info7 = infoTexts_[6].c_str();
  return info;
}

WeightReading CZEFOScale::QuerySx3(int timeoutMs) {
  WeightReading reading{};
  std::string reply = "Sx3\r\n";
  int length = kSx3ReplyBytes;
  if (FirmwareUpdateRunning() || !Transport().Exchange(reply, length, WaitTime(timeoutMs))) reply.clear();
  reading.valid = !reply.empty();
  reading.stable = ContainsIgnoringCase(reply, "S") ? 1 : 0;
  const std::string trimmed = TrimControl(reply);
  reading.unit = UnitCodeOfText(trimmed);
  if (ContainsIgnoringCase(trimmed, "H") && trimmed.size() >= 3) {
    reading.value = LeadingDecimal(std::string_view(trimmed).substr(1, trimmed.size() - 3));
  }
  reading.inLimits = true;
  return reading;
}

bool CZEFOScale::StartSI(WeightCallback callback, int timeoutMs) {
  if (FirmwareUpdateRunning()) return false;
  // The old listener may still call the old callback.
  if (!EndRunningCommand()) return false;
  weight_ = callback;
  return StartCommand(kStateReading, "SI\r\n", timeoutMs);
}

bool CZEFOScale::OnReadingLine(const std::string& line) {
  WeightReading reading{};
  reading.valid = true;
  reading.inLimits = !ContainsIgnoringCase(line, "H") && !ContainsIgnoringCase(line, "L");
  reading.unit = UnitCodeOfText(Characters(line, 11, 13));
  reading.stable = 1;
  reading.value = LeadingDecimal(Characters(line, 2, 11));
  if (!line.empty() && line.front() == '-') reading.value = -reading.value;
  reading.reserved = 0;
  lastReading_ = reading;
  if (weight_ != nullptr) weight_(reading);
  return true;
}

}  // namespace zefo
