#ifndef ZEFO_TOOLS_CLI_WIFI_COMMAND_H
#define ZEFO_TOOLS_CLI_WIFI_COMMAND_H

#include <string>
#include <utility>
#include <vector>

#include "zefoscale.h"

namespace zefocli {

// What one "wifi" command asks of the library: values to store (nothing is
// sent for them), then either one operation or the queries to print. The
// stored values are wiped when the request ends, the password among them.
struct WifiRequest {
  WifiRequest() = default;
  WifiRequest(const WifiRequest&) = delete;
  WifiRequest& operator=(const WifiRequest&) = delete;
  WifiRequest(WifiRequest&&) = default;
  ~WifiRequest();

  std::vector<std::pair<std::string, std::string>> values;
  std::string operation;  // SetWiFiParameter name; empty when querying
  std::string operationValue;
  std::vector<std::string> queries;  // GetWiFiParameter names
};

// Reads the words after "wifi"; the password comes from the file that
// --password-file names ("-": standard input). Throws std::invalid_argument
// or std::runtime_error with a message for the user.
WifiRequest ParseWifiRequest(const std::vector<std::string>& words);

// Runs the request on a connected scale; returns the exit code.
int RunWifiRequest(CZEFOScaleInterface& scale, const WifiRequest& request);

}  // namespace zefocli

#endif
