#include "cli_commands.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>

#include "wifi_command.h"

namespace zefocli {
namespace {

std::string Text(const char* text) { return text == nullptr ? "" : text; }

void ApplyParameters(CZEFODeviceInterface& device, const CliOptions& options) {
  for (const auto& [name, value] : options.parameters) {
    if (!device.SetParameter(name.c_str(), value.c_str())) {
      throw std::invalid_argument("the connection refused " + name + "=" + value);
    }
  }
}

int PrintVerdict(bool acknowledged) {
  std::puts(acknowledged ? "acknowledged" : "no acknowledgement");
  return acknowledged ? 0 : 1;
}

void PrintReading(const WeightReading& reading) {
  std::printf("valid=%d inLimits=%d stable=%d value=%.6g unit=%d\n", reading.valid, reading.inLimits,
              static_cast<int>(reading.stable), reading.value, static_cast<int>(reading.unit));
}

WeightReading lastReading{};
std::atomic<bool> readingArrived{false};
void OnReading(WeightReading reading) {
  lastReading = reading;
  readingArrived.store(true);
}

double NumberArgument(const CliOptions& options) {
  if (options.arguments.size() != 1) throw std::invalid_argument(options.command + " wants one number");
  return std::stod(options.arguments[0]);
}

}  // namespace

void ConnectOrExplain(CZEFODeviceInterface& device) {
  if (device.Connect()) return;
  const std::string reason = Text(device.GetParameter("lasterror"));
  throw std::runtime_error("could not connect" + (reason.empty() ? std::string() : ": " + reason));
}

int RunCommand(CZEFOScaleInterface& scale, const CliOptions& options) {
  CZEFODeviceInterface& device = scale;
  const bool listsPorts = options.command == "comports";
  if (options.kind >= 0) {
    device.SetConnectionKind(options.kind);
  } else if (listsPorts) {
    device.SetConnectionKind(0);
  }
  ApplyParameters(device, options);

  if (listsPorts) {
    const char* paths = device.GetParameter("comportpaths");
    std::string list = Text(paths != nullptr ? paths : device.GetParameter("comports"));
    std::erase(list, '\r');  // the library ends each port with CR LF; a terminal wants LF
    std::fputs(list.c_str(), stdout);
    return 0;
  }
  if (options.command == "get") {
    if (options.arguments.size() != 1) throw std::invalid_argument("get wants one parameter name");
    const char* answer = device.GetParameter(options.arguments[0].c_str());
    if (answer == nullptr) {
      throw std::invalid_argument("no answer for " + options.arguments[0] + " (is --kind right for it?)");
    }
    std::puts(answer);
    return 0;
  }
  if (options.command == "firmware") return UpdateFirmwareFromFile(device, options);

  if (options.command == "wifi") {
    // Read (the password too) before anything goes to the scale.
    const WifiRequest request = ParseWifiRequest(options.arguments);
    ConnectOrExplain(device);
    const int exitCode = RunWifiRequest(scale, request);
    device.Disconnect();
    return exitCode;
  }

  const int timeout = options.timeoutMs;
  const std::map<std::string, std::function<int()>> connected = {
      {"read", [&] { return ReadAlibiMemory(scale); }},
      {"st", [&] { return PrintVerdict(scale.SendST(timeout)); }},
      {"sz", [&] { return PrintVerdict(scale.SendSZ(timeout)); }},
      {"ss", [&] { return PrintVerdict(scale.SendSS(timeout)); }},
      {"sj", [&] { return PrintVerdict(device.SendSJ(timeout)); }},
      {"sl", [&] { return PrintVerdict(scale.SendSL(NumberArgument(options), timeout)); }},
      {"sh", [&] { return PrintVerdict(scale.SendSH(NumberArgument(options), timeout)); }},
      {"sx3",
       [&] {
         PrintReading(scale.QuerySx3(timeout));
         return 0;
       }},
      {"info",
       [&] {
         const DeviceInfo info = scale.QuerySW9(timeout);
         std::printf("type: %s\nserial number: %d\nproduction date: %s\ninfo4: %s\ninfo5: %s\ninfo6: %d\ninfo7: %s\n",
                     info.type, static_cast<int>(info.serialNumber), info.productionDate, info.info4, info.info5,
                     static_cast<int>(info.info6), info.info7);
         return 0;
       }},
      {"si",
       [&] {
         scale.StartSI(OnReading, timeout);
         for (int waited = 0; waited < timeout + 200 && !readingArrived.load(); waited += 10) {
           std::this_thread::sleep_for(std::chrono::milliseconds(10));
         }
         device.StopListener();
         if (!readingArrived.load()) {
           std::puts("no reading");
           return 1;
         }
         PrintReading(lastReading);
         return 0;
       }},
  };
  const auto command = connected.find(options.command);
  if (command == connected.end()) throw std::invalid_argument("unknown command " + options.command);
  ConnectOrExplain(device);
  const int exitCode = command->second();
  device.Disconnect();
  return exitCode;
}

}  // namespace zefocli
