#include "fake_settings.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace fakeftdi {
namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::uint64_t Number(const char* name, std::uint64_t fallback) {
  const std::string text = Variable(name);
  return text.empty() ? fallback : std::strtoull(text.c_str(), nullptr, 10);
}

// "FT_Read:4@5" -> FT_Read fails with 4 from its fifth call.
void AddFailure(const std::string& entry, std::map<std::string, Failure>& failures) {
  const auto colon = entry.find(':');
  if (colon == std::string::npos) return;
  Failure failure;
  const std::string rest = entry.substr(colon + 1);
  failure.status = static_cast<std::uint32_t>(std::strtoul(rest.c_str(), nullptr, 10));
  const auto at = rest.find('@');
  if (at != std::string::npos) failure.fromCall = std::strtoull(rest.c_str() + at + 1, nullptr, 10);
  failures[entry.substr(0, colon)] = failure;
}

}  // namespace

Settings SettingsFromEnvironment() {
  Settings settings;
  settings.devices = static_cast<int>(Number("ZEFO_FAKE_D2XX_DEVICES", 1));
  settings.unlocatedDevice = static_cast<int>(Number("ZEFO_FAKE_D2XX_UNLOCATED", 0));
  std::istringstream failures(Variable("ZEFO_FAKE_D2XX_FAIL"));
  for (std::string entry; std::getline(failures, entry, ',');) AddFailure(entry, settings.failures);
  settings.logFile = Variable("ZEFO_FAKE_D2XX_LOG");
  settings.records = Number("ZEFO_FAKE_D2XX_RECORDS", 0);
  settings.seed = static_cast<std::uint32_t>(Number("ZEFO_FAKE_D2XX_SEED", 1));
  return settings;
}

bool IsMissing(const char* function) {
  std::istringstream missing(Variable("ZEFO_FAKE_D2XX_MISSING"));
  for (std::string name; std::getline(missing, name, ',');) {
    if (name == function) return true;
  }
  return false;
}

}  // namespace fakeftdi
