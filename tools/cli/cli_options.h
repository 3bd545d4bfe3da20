#ifndef ZEFO_TOOLS_CLI_OPTIONS_H
#define ZEFO_TOOLS_CLI_OPTIONS_H

#include <string>
#include <utility>
#include <vector>

namespace zefocli {

struct CliOptions {
  int kind = -1;  // -1: leave the library's default
  std::vector<std::pair<std::string, std::string>> parameters;
  int timeoutMs = 1000;
  std::string command;
  std::vector<std::string> arguments;
};

// Throws std::invalid_argument with a message for the user.
CliOptions ParseCommandLine(const std::vector<std::string>& words);

const char* UsageText();

}  // namespace zefocli

#endif
