#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zefosim/options.h"

namespace zefosim {

struct Listen {
  std::string address;
  std::uint16_t port = 0;
};

struct CommandLine {
  Options options;
  std::vector<Listen> tcp;
  std::vector<Listen> udp;
  int ptys = 0;
  std::vector<std::string> modules;
  bool help = false;
};

// Throws std::invalid_argument naming the offending argument.
CommandLine parseCommandLine(int argc, char** argv);
const char* usageText();

}  // namespace zefosim
