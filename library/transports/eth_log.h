#ifndef ZEFO_TRANSPORTS_ETH_LOG_H
#define ZEFO_TRANSPORTS_ETH_LOG_H

#include <ctime>
#include <string>

namespace zefo {

// The Ethernet transport's log of socket failures: "EthLog.log" in the
// process's current directory, one entry appended per failure.
inline constexpr const char* kEthLogFileName = "EthLog.log";

// One entry: short date, a space, time, a space, the error code, a space and
// the line end that the Windows build writes in text mode (CR CR LF), so
// that the files of both builds compare byte for byte.
std::string EthLogEntry(const std::tm& when, int errorCode);

// Appends an entry stamped now. A log that cannot be opened loses the entry
// without a word: logging must never fail the connection.
void AppendEthLogEntry(int errorCode);

}  // namespace zefo

#endif
