#ifndef ZEFO_TOOLS_CLI_COMMANDS_H
#define ZEFO_TOOLS_CLI_COMMANDS_H

#include "cli_options.h"
#include "zefoscale.h"

namespace zefocli {

// Runs the command; returns the process exit code.
int RunCommand(CZEFOScaleInterface& scale, const CliOptions& options);

// Connects, or throws with the reason the library gives.
void ConnectOrExplain(CZEFODeviceInterface& device);

// Reads the whole alibi memory and prints it; returns the exit code.
int ReadAlibiMemory(CZEFOScaleInterface& scale);

}  // namespace zefocli

#endif
