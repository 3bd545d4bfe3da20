#ifndef ZEFO_TOOLS_CLI_COMMANDS_H
#define ZEFO_TOOLS_CLI_COMMANDS_H

#include <cstddef>

#include "cli_options.h"
#include "zefoscale.h"

// The tool's commands. Each returns its exit status or throws one of the
// errors of cli_errors.h; the connection options are already applied.
namespace zefocli {

// Runs the command the options name; UsageError for one the tool lacks.
int RunCommand(CZEFOScaleInterface& scale, const CliOptions& options);

// UsageError unless the command was given exactly `count` arguments.
void ExpectArguments(const CliOptions& options, std::size_t count, const char* wants);

int ListPorts(CZEFOScaleInterface& scale, const CliOptions& options);
int ShowDeviceInformation(CZEFOScaleInterface& scale, const CliOptions& options);
int Weigh(CZEFOScaleInterface& scale, const CliOptions& options);
int SendAcknowledgedCommand(CZEFOScaleInterface& scale, const CliOptions& options);
int ShowParameter(CZEFOScaleInterface& scale, const CliOptions& options);
int ChangeParameter(CZEFOScaleInterface& scale, const CliOptions& options);
int ShowModule(CZEFOScaleInterface& scale, const CliOptions& options);
int ReadAlibiMemory(CZEFOScaleInterface& scale, const CliOptions& options);
int UpdateFirmwareFromFile(CZEFOScaleInterface& scale, const CliOptions& options);
int ConfigureWifi(CZEFOScaleInterface& scale, const CliOptions& options);
int UseArchive(CZEFOScaleInterface& scale, const CliOptions& options);

}  // namespace zefocli

#endif
