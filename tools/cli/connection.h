#ifndef ZEFO_TOOLS_CLI_CONNECTION_H
#define ZEFO_TOOLS_CLI_CONNECTION_H

#include <string>

#include "cli_options.h"
#include "zefoscale.h"

namespace zefocli {

// Chooses the connection the options name and hands the library its
// parameters. Throws UsageError naming the option and what it wants when
// the connection refuses a value, and ConnectionError when a host name
// cannot be resolved.
void ApplyConnection(CZEFODeviceInterface& device, const CliOptions& options);

// Throws UsageError when the options choose no connection a command could use.
void RequireConnection(const CliOptions& options);

// Opens the connection; throws ConnectionError with the transport's reason.
void ConnectOrExplain(CZEFODeviceInterface& device);

// An open connection for the length of a command: opened by the
// constructor (ConnectionError when it cannot be), closed by the destructor.
class OpenConnection {
 public:
  explicit OpenConnection(CZEFODeviceInterface& device) : device_(device) { ConnectOrExplain(device_); }
  ~OpenConnection() { device_.Disconnect(); }
  OpenConnection(const OpenConnection&) = delete;
  OpenConnection& operator=(const OpenConnection&) = delete;

 private:
  CZEFODeviceInterface& device_;
};

// A text the library hands over, empty where it gave none.
inline std::string Text(const char* text) { return text == nullptr ? std::string() : text; }

// The transport's "lasterror", empty when it has none.
std::string LastError(CZEFODeviceInterface& device);

// " (reason)" with the transport's last error, or nothing.
std::string WithLastError(CZEFODeviceInterface& device);

}  // namespace zefocli

#endif
