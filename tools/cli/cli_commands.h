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

// Opens the connection; throws with the library's reason when it cannot.
void ConnectOrExplain(CZEFODeviceInterface& device);

// "firmware FILE" or "firmware --module FILE"; returns the exit code.
int UpdateFirmwareFromFile(CZEFODeviceInterface& device, const CliOptions& options);

}  // namespace zefocli

#endif
