#include <map>
#include <string>

#include "cli_errors.h"
#include "commands.h"
#include "connection.h"

namespace zefocli {
namespace {

using Runner = int (*)(CZEFOScaleInterface&, const CliOptions&);

struct CommandRunner {
  Runner run;
  bool needsConnection;
};

const std::map<std::string, CommandRunner>& Runners() {
  static const std::map<std::string, CommandRunner> runners = {
      {"ports", {ListPorts, false}},
      {"info", {ShowDeviceInformation, true}},
      {"read", {ReadAlibiMemory, true}},
      {"weigh", {Weigh, true}},
      {"st", {SendAcknowledgedCommand, true}},
      {"sz", {SendAcknowledgedCommand, true}},
      {"ss", {SendAcknowledgedCommand, true}},
      {"sj", {SendAcknowledgedCommand, true}},
      {"sl", {SendAcknowledgedCommand, true}},
      {"sh", {SendAcknowledgedCommand, true}},
      {"firmware", {UpdateFirmwareFromFile, true}},
      {"module", {ShowModule, true}},
      {"wifi", {ConfigureWifi, true}},
      {"get", {ShowParameter, false}},
      {"set", {ChangeParameter, true}},
      {"archive", {UseArchive, false}},
  };
  return runners;
}

}  // namespace

void ExpectArguments(const CliOptions& options, std::size_t count, const char* wants) {
  if (options.arguments.size() == count) return;
  if (options.arguments.size() > count) {
    throw UsageError(options.command + " does not take '" + options.arguments[count] + "' (it wants " + wants + ")");
  }
  throw UsageError(options.command + " wants " + wants);
}

int RunCommand(CZEFOScaleInterface& scale, const CliOptions& options) {
  const auto found = Runners().find(options.command);
  if (found == Runners().end()) {
    throw UsageError("unknown command '" + options.command + "'");
  }
  // Refused values first: they say more than a missing address does.
  ApplyConnection(scale, options);
  if (found->second.needsConnection) RequireConnection(options);
  return found->second.run(scale, options);
}

}  // namespace zefocli
