// The short commands: device information, readings, acknowledged commands,
// connection parameters and the Ethernet module's settings.
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>

#include "cli_errors.h"
#include "commands.h"
#include "connection.h"
#include "interrupt.h"
#include "scale_record_fields.h"
#include "scale_text_decoder.h"
#include "visible_text.h"

namespace zefocli {
namespace {

// Parameters that list what the machine has; they need no open connection.
bool IsListing(const std::string& name) {
  return name == "comports" || name == "comportpaths" || name == "count" || name == "active" ||
         name == "serialnumbers" || name == "ConnectionKind" || name == "lasterror";
}

// The library answers "?" when there was nobody to ask, and a baud rate of
// 0 when the module did not tell its rate.
bool IsNoAnswer(const std::string& name, const std::string& answer) {
  return answer == "?" || (name == "baud" && answer == "0");
}

double NumberArgument(const CliOptions& options) {
  ExpectArguments(options, 1, "one number, for example 12.5");
  const std::string& text = options.arguments[0];
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // from_chars also reads nan and inf, which no scale can take as a limit.
  if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value)) {
    throw UsageError(options.command + " wants a number such as 12.5 ('.' as the decimal point), not '" + text + "'");
  }
  return value;
}

std::string ReadingText(const WeightReading& reading) {
  char value[40];
  std::snprintf(value, sizeof value, "%.10g", reading.value);
  std::string text = value;
  const std::string unit = UnitName(reading.unit);
  if (!unit.empty()) text += " " + unit;
  text += reading.stable != 0 ? " stable" : " unstable";
  if (!reading.inLimits) text += " out-of-limits";
  return text;
}

// The readings the library's listener delivers, handed to the waiting command.
std::mutex readingMutex;  // guards deliveredReading
std::condition_variable readingArrived;
std::optional<WeightReading> deliveredReading;

void OnReading(WeightReading reading) {
  std::lock_guard lock(readingMutex);
  deliveredReading = reading;
  readingArrived.notify_all();
}

// One SI reading; empty when none came within the time-out or Ctrl-C was pressed.
std::optional<WeightReading> NextStreamedReading(CZEFOScaleInterface& scale, int timeoutMs) {
  {
    std::lock_guard lock(readingMutex);
    deliveredReading.reset();
  }
  if (!scale.StartSI(OnReading, timeoutMs)) return std::nullopt;
  // The listener gives up after the time-out; the wait allows it a little more.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs + 500);
  std::unique_lock lock(readingMutex);
  while (!deliveredReading && !Interrupted() && std::chrono::steady_clock::now() < deadline) {
    readingArrived.wait_for(lock, std::chrono::milliseconds(100));
  }
  return deliveredReading;
}

int StreamReadings(CZEFOScaleInterface& scale, const CliOptions& options) {
  CatchInterrupts();
  while (!Interrupted()) {
    const auto reading = NextStreamedReading(scale, options.timeoutMs);
    if (Interrupted()) break;
    if (!reading) {
      scale.StopListener();
      throw FailedError("no reading from the scale within " + std::to_string(options.timeoutMs) + " ms" +
                        WithLastError(scale));
    }
    std::printf("%s\n", ReadingText(*reading).c_str());
    std::fflush(stdout);  // each reading as it comes: someone is watching
  }
  scale.StopListener();
  return kExitSuccess;  // Ctrl-C is how a stream ends
}

}  // namespace

int ShowDeviceInformation(CZEFOScaleInterface& scale, const CliOptions& options) {
  ExpectArguments(options, 0, "no arguments");
  OpenConnection connection(scale);
  const DeviceInfo info = scale.QuerySW9(options.timeoutMs);
  // A scale always sends its serial number as a number; nothing, or a reply
  // of something else (a web server, a modem), has none.
  if (info.serialNumber == 0) {
    const std::string type = Text(info.type);
    throw FailedError(
        type.empty() ? "no answer to SW9 within " + std::to_string(options.timeoutMs) + " ms" + WithLastError(scale)
                     : "the reply to SW9 is no device information (it begins '" + type.substr(0, 40) + "')");
  }
  // The scale's texts, read in the encoding chosen, never as terminal commands.
  ScaleTextDecoder decoder(options.encoding);
  const auto shown = [&decoder](const char* text) { return VisibleText(decoder.ToUtf8(text)); };
  std::printf("type: %s\nserial number: %d\nproduction date: %s\ninfo 4: %s\ninfo 5: %s\ninfo 6: %d\ninfo 7: %s\n",
              shown(info.type).c_str(), static_cast<int>(info.serialNumber), shown(info.productionDate).c_str(),
              shown(info.info4).c_str(), shown(info.info5).c_str(), static_cast<int>(info.info6),
              shown(info.info7).c_str());
  return kExitSuccess;
}

int Weigh(CZEFOScaleInterface& scale, const CliOptions& options) {
  const bool stream = options.arguments.size() == 1 && options.arguments[0] == "--stream";
  if (!stream) ExpectArguments(options, 0, "no arguments, or --stream");
  OpenConnection connection(scale);
  if (stream) return StreamReadings(scale, options);
  const WeightReading reading = scale.QuerySx3(options.timeoutMs);
  if (!reading.valid) {
    throw FailedError("no reading: the scale did not answer Sx3 within " + std::to_string(options.timeoutMs) + " ms" +
                      WithLastError(scale));
  }
  // The library takes any reply as valid; one with neither a number nor a
  // unit (a line of other text, an empty line) is no reading.
  if (reading.value == 0 && reading.unit == 0) {
    throw FailedError("no reading: the scale's reply to Sx3 holds no weight");
  }
  std::printf("%s\n", ReadingText(reading).c_str());
  return kExitSuccess;
}

int SendAcknowledgedCommand(CZEFOScaleInterface& scale, const CliOptions& options) {
  const std::string& name = options.command;
  const bool takesValue = name == "sl" || name == "sh";
  const double value = takesValue ? NumberArgument(options) : 0;
  if (!takesValue) ExpectArguments(options, 0, "no arguments");
  OpenConnection connection(scale);
  const int timeout = options.timeoutMs;
  bool acknowledged = false;
  if (name == "st") acknowledged = scale.SendST(timeout);
  if (name == "sz") acknowledged = scale.SendSZ(timeout);
  if (name == "ss") acknowledged = scale.SendSS(timeout);
  if (name == "sj") acknowledged = scale.SendSJ(timeout);
  if (name == "sl") acknowledged = scale.SendSL(value, timeout);
  if (name == "sh") acknowledged = scale.SendSH(value, timeout);
  if (!acknowledged) {
    std::string command = name;
    for (char& c : command) c = static_cast<char>(c - 'a' + 'A');
    throw FailedError("the scale did not acknowledge " + command + " within " + std::to_string(timeout) + " ms" +
                      WithLastError(scale));
  }
  std::puts("acknowledged");
  return kExitSuccess;
}

int ShowParameter(CZEFOScaleInterface& scale, const CliOptions& options) {
  ExpectArguments(options, 1, "a parameter name, for example baud");
  const std::string& name = options.arguments[0];
  std::optional<OpenConnection> connection;
  if (!IsListing(name)) {
    RequireConnection(options);
    connection.emplace(scale);
  } else if (options.kind == kNoKind) {
    throw UsageError("get " + name + " needs a connection kind: --com, --usb, --eth or --kind serial|usb|eth");
  }
  const char* answer = scale.GetParameter(name.c_str());
  if (answer == nullptr) throw UsageError("this connection has no parameter '" + name + "'");
  if (IsNoAnswer(name, answer)) throw FailedError("no answer for " + name + WithLastError(scale));
  // Lists end each line with CR LF; a terminal wants LF, and no commands
  // from whatever answered.
  const std::string text = VisibleLines(answer);
  std::fputs(text.c_str(), stdout);
  if (text.empty() || text.back() != '\n') std::fputc('\n', stdout);
  return kExitSuccess;
}

int ChangeParameter(CZEFOScaleInterface& scale, const CliOptions& options) {
  ExpectArguments(options, 1, "NAME=VALUE, for example baud=9600");
  const std::string& pair = options.arguments[0];
  const auto equals = pair.find('=');
  if (equals == std::string::npos || equals == 0) {
    throw UsageError("set wants NAME=VALUE, for example baud=9600, not '" + pair + "'");
  }
  const std::string name = pair.substr(0, equals);
  const std::string value = pair.substr(equals + 1);
  OpenConnection connection(scale);
  bool accepted = false;
  try {
    accepted = scale.SetParameter(name.c_str(), value.c_str());
  } catch (const std::exception&) {
    accepted = false;  // the library throws for a port that is not a number
  }
  if (!accepted) throw FailedError("set " + pair + " was refused" + WithLastError(scale));
  std::puts("done");
  return kExitSuccess;
}

int ShowModule(CZEFOScaleInterface& scale, const CliOptions& options) {
  ExpectArguments(options, 0, "no arguments");
  if (options.kind != kEthernet) throw UsageError("module needs the Ethernet connection: --eth HOST:PORT");
  OpenConnection connection(scale);
  struct Field {
    const char* label;
    const char* name;
  };
  static constexpr Field kFields[] = {
      {"baud", "baud"}, {"parity", "parity"}, {"mac", "mac"}, {"owner", "owner"}, {"firmware", "firmVer"}};
  std::string missing;
  for (const Field& field : kFields) {
    const char* reply = scale.GetParameter(field.name);
    if (reply == nullptr) continue;  // not a setting this connection can read
    const std::string answer = reply;
    if (answer.empty() || IsNoAnswer(field.name, answer)) {
      missing += missing.empty() ? field.label : std::string(", ") + field.label;
      continue;
    }
    std::printf("%s: %s\n", field.label, VisibleText(answer).c_str());
  }
  if (!missing.empty()) {
    throw FailedError("the module did not tell its " + missing + " on its service channel (UDP port 65535)" +
                      WithLastError(scale));
  }
  return kExitSuccess;
}

}  // namespace zefocli
