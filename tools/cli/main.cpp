#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli_errors.h"
#include "cli_options.h"
#include "commands.h"
#include "help_text.h"
#include "visible_text.h"

namespace {

int Fail(int status, const std::string& reason) {
  std::fprintf(stderr, "zefoscale-cli: %s\n", reason.c_str());
  return status;
}

// Help for the tool, or for the command named on the line.
int ShowHelp(const zefocli::CliOptions& options) {
  std::string command = options.command;
  if (command == "help" && !options.arguments.empty()) command = options.arguments[0];
  if (command.empty() || command == "help") {
    std::fputs(zefocli::ToolHelp().c_str(), stdout);
    return zefocli::kExitSuccess;
  }
  const std::string help = zefocli::CommandHelp(command);
  if (help.empty()) {
    return Fail(zefocli::kExitUsage, "unknown command '" + command + "'\nTry 'zefoscale-cli --help'.");
  }
  std::fputs(help.c_str(), stdout);
  return zefocli::kExitSuccess;
}

}  // namespace

int main(int argc, char** argv) {
  zefocli::CliOptions options;
  try {
    options = zefocli::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const zefocli::UsageError& error) {
    return Fail(zefocli::kExitUsage, zefocli::VisibleText(error.what()) + "\nTry 'zefoscale-cli --help'.");
  }
  if (options.manPage) {
    std::fputs(zefocli::ManPage().c_str(), stdout);
    return zefocli::kExitSuccess;
  }
  if (options.help || options.command == "help") return ShowHelp(options);

  CZEFOScaleInterface* scale = GetZEFOScaleInstance();
  int status = zefocli::kExitFailed;
  try {
    status = zefocli::RunCommand(*scale, options);
  } catch (const zefocli::UsageError& error) {
    status =
        Fail(zefocli::kExitUsage, zefocli::VisibleText(error.what()) + "\nTry 'zefoscale-cli " +
                                      (zefocli::IsCommand(options.command) ? options.command + " " : "") + "--help'.");
  } catch (const zefocli::ConnectionError& error) {
    // Messages quote what scales, modules and files said.
    status = Fail(zefocli::kExitNoConnection, zefocli::VisibleText(error.what()));
  } catch (const std::exception& error) {
    status = Fail(zefocli::kExitFailed, zefocli::VisibleText(error.what()));
  }
  scale->Release();
  return status;
}
