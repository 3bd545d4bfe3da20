#ifndef ZEFO_TOOLS_CLI_OPTIONS_H
#define ZEFO_TOOLS_CLI_OPTIONS_H

#include <string>
#include <vector>

namespace zefocli {

enum ConnectionKind : int { kNoKind = -1, kSerial = 0, kUsb = 1, kEthernet = 2 };

// One connection parameter for the library, with the option that gave it,
// so that a refusal names what the user typed.
struct ConnectionParameter {
  std::string name;
  std::string value;
  std::string option;
};

struct CliOptions {
  int kind = kNoKind;
  std::string kindOption;                       // the option that chose the kind, for messages
  std::vector<ConnectionParameter> parameters;  // in the order given
  std::string comPath;                          // --com with a device path rather than a number
  int timeoutMs = 1000;
  bool quiet = false;
  std::string encoding = "auto";  // what the scale's texts read as (ScaleTextDecoder)
  bool help = false;
  bool manPage = false;  // print the manual page, made from the help texts
  std::string command;
  std::vector<std::string> arguments;  // the words after the command that are not connection options
};

// Reads the whole command line. Connection options may stand before or after
// the command. Throws UsageError naming the option and what it wants.
CliOptions ParseCommandLine(const std::vector<std::string>& words);

// A whole number from `minimum` to `maximum`, or UsageError saying that
// `what` wants one. Nothing but digits (and a leading minus) is accepted.
long long WholeNumber(const std::string& option, const std::string& text, long long minimum, long long maximum,
                      const std::string& what);

}  // namespace zefocli

#endif
