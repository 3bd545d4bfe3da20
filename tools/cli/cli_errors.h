#ifndef ZEFO_TOOLS_CLI_ERRORS_H
#define ZEFO_TOOLS_CLI_ERRORS_H

#include <stdexcept>

// The tool's exit statuses and the errors that lead to them. Scripts rely on
// the numbers: they never change.
namespace zefocli {

enum ExitStatus : int {
  kExitSuccess = 0,
  kExitFailed = 1,         // the scale refused, did not answer, or a file could not be written
  kExitUsage = 2,          // a wrong option, value or command
  kExitNoConnection = 3,   // the connection could not be made
  kExitInterrupted = 130,  // Ctrl-C, as shells report a process ended by SIGINT
};

// A wrong use of the tool: the message names the option and what it wants.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The connection could not be made; the message holds the transport's reason.
struct ConnectionError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The scale refused or did not answer, or the output could not be written.
struct FailedError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace zefocli

#endif
