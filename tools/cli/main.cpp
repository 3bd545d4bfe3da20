#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli_commands.h"
#include "cli_options.h"

int main(int argc, char** argv) {
  zefocli::CliOptions options;
  try {
    options = zefocli::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "zefoscale-cli: %s\n\n%s", error.what(), zefocli::UsageText());
    return 2;
  }
  if (options.command == "help") {
    std::fputs(zefocli::UsageText(), stdout);
    return 0;
  }
  CZEFOScaleInterface* scale = GetZEFOScaleInstance();
  int exitCode = 1;
  try {
    exitCode = zefocli::RunCommand(*scale, options);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "zefoscale-cli: %s\n", error.what());
  }
  scale->Release();
  return exitCode;
}
