#ifndef ZEFO_TOOLS_CLI_HELP_TEXT_H
#define ZEFO_TOOLS_CLI_HELP_TEXT_H

#include <string>

// The tool's help, for the tool and for each command, and the manual page
// made from the same texts.
namespace zefocli {

std::string ToolHelp();
// The help of one command; empty for a command the tool does not have.
std::string CommandHelp(const std::string& command);
bool IsCommand(const std::string& command);
// The manual page in roff, zefoscale-cli(1).
std::string ManPage();

}  // namespace zefocli

#endif
