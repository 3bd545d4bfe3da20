#include "transports/eth_log.h"

#include <cstdio>
#include <mutex>

namespace zefo {
namespace {

// guards appends to the log, which several transports and threads may share
std::mutex logMutex;

std::string FormatTime(const char* format, const std::tm& when) {
  char text[64] = {};
  const std::size_t length = std::strftime(text, sizeof text, format, &when);
  return std::string(text, length);
}

}  // namespace

std::string EthLogEntry(const std::tm& when, int errorCode) {
  return FormatTime("%x", when) + ' ' + FormatTime("%X", when) + ' ' + std::to_string(errorCode) + " \r\r\n";
}

void AppendEthLogEntry(int errorCode) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::string entry = EthLogEntry(local, errorCode);
  std::lock_guard lock(logMutex);
  std::FILE* log = std::fopen(kEthLogFileName, "ab");
  if (log == nullptr) return;
  std::fwrite(entry.data(), 1, entry.size(), log);
  std::fclose(log);
}

}  // namespace zefo
