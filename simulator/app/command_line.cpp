#include "command_line.h"

#include <charconv>
#include <functional>
#include <map>
#include <stdexcept>
#include <string_view>

namespace zefosim {
namespace {

template <typename Number>
Number number(const std::string& option, const std::string& text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    throw std::invalid_argument(option + ": not a number: " + text);
  }
  return value;
}

// ADDR:PORT, an IPv6 ADDR in brackets: [::1]:5001.
Listen listenAddress(const std::string& option, const std::string& text) {
  const auto colon = text.rfind(':');
  if (colon == std::string::npos) throw std::invalid_argument(option + ": expected ADDR:PORT, got " + text);
  std::string address = text.substr(0, colon);
  if (address.size() >= 2 && address.front() == '[' && address.back() == ']') {
    address = address.substr(1, address.size() - 2);
  }
  return Listen{address, number<std::uint16_t>(option, text.substr(colon + 1))};
}

FirmwareAnswer firmwareAnswer(const std::string& option, const std::string& text) {
  static const std::map<std::string, FirmwareAnswer> answers = {{"f2", FirmwareAnswer::retryOnce},
                                                                {"f2-always", FirmwareAnswer::retryAlways},
                                                                {"f3", FirmwareAnswer::stop},
                                                                {"silent", FirmwareAnswer::silentOnce},
                                                                {"silent-always", FirmwareAnswer::silentAlways}};
  const auto found = answers.find(text);
  if (found == answers.end()) throw std::invalid_argument(option + ": unknown answer " + text);
  return found->second;
}

}  // namespace

const char* usageText() {
  return R"(Usage: zefoscale-sim [endpoints] [records] [faults]
A virtual scale with its Ethernet and WiFi modules. Prints one line per
endpoint, then "ready"; runs until SIGINT or SIGTERM.

Endpoints (any number):
  --tcp ADDR:PORT          scale over TCP (PORT 0 picks a free port; an IPv6
                           ADDR in brackets: [::1]:0)
  --udp ADDR:PORT          scale over UDP
  --pty                    scale on a pseudo-terminal (its path is printed)
  --module ADDR            Ethernet module service channel on ADDR:65535

Scale:
  --records N              generated alibi records (default 0)
  --seed S                 generator seed (default 1)
  --records-file FILE      record lines from FILE instead of the generator
  --type TEXT              the device type the scale tells (default ZS600),
                           any bytes
  --delay-ms MS            wait before each reply
  --baud RATE              pace replies at 10 bit times per byte
  --serial-rate RATE       the scale hears only RATE, its WiFi relay only 115200
                           (on a pseudo-terminal, and over the network by the
                           Ethernet module's baud code)
  --wifi-ssid SSID         the network the WiFi module joins
  --wifi-password TEXT     its password
  --module-loader          the Ethernet module starts in its loader
  -v                       log what arrives to stderr
  --help                   this text

Faults (record K counts the record lines of a listing from 1):
  --fault-never-answer     answer nothing at all
  --fault-stop-after K     no answer to "Salibinext" once K records went out
  --fault-skip-answer K    leave out the first answer for record K
  --fault-silent-header N  send the header only up to line N-1
  --fault-late K           answer the request for record K late
  --fault-late-ms MS       how late (default 300)
  --fault-split-gap-ms MS  send every reply as two writes MS apart
  --fault-burst            send the whole listing at once, unasked
  --fault-trickle          send replies one byte at a time
  --fault-trickle-gap-ms MS  pause between trickled bytes (default 1)
  --fault-random-chunks    cut replies into writes of random size
  --fault-bad-count        header line 4 carries no number
  --fault-bad-recno K      record K's number field is not a number
  --fault-missing-field K  record K lacks its last field
  --fault-zero-bytes       a zero byte before the line end of each record
  --fault-overlong K       record K padded to 100000 bytes
  --fault-overlong-bytes N  length of the padded record
  --fault-garbage K        a line of garbage before record K
  --fault-refuse-wifi      "Swificfg" is refused: no WiFi relay
  --fault-firmware K:ANSWER  firmware line K gets ANSWER: f2, f2-always, f3,
                           silent or silent-always
  --fault-firmware-silent-start  no "Mfirmwupd" to "Sfirmwupd"
  --fault-module-login     the Ethernet module refuses the login
  --fault-module-block N   the Ethernet module refuses block N of an upload
)";
}

CommandLine parseCommandLine(int argc, char** argv) {
  CommandLine line;
  auto& options = line.options;
  auto& faults = options.faults;
  using Flag = std::function<void()>;
  using Valued = std::function<void(const std::string& option, const std::string& value)>;
  const std::map<std::string_view, Flag> flags = {
      {"--pty", [&] { ++line.ptys; }},
      {"-v", [&] { options.verbose = true; }},
      {"--help", [&] { line.help = true; }},
      {"--module-loader", [&] { options.module.startInLoaderMode = true; }},
      {"--fault-never-answer", [&] { faults.neverAnswer = true; }},
      {"--fault-trickle", [&] { faults.trickle = true; }},
      {"--fault-random-chunks", [&] { faults.randomChunks = true; }},
      {"--fault-bad-count", [&] { faults.badCount = true; }},
      {"--fault-burst", [&] { faults.burst = true; }},
      {"--fault-zero-bytes", [&] { faults.zeroBytes = true; }},
      {"--fault-firmware-silent-start", [&] { faults.silentFirmwareStart = true; }},
      {"--fault-module-login", [&] { options.module.refuseLogin = true; }},
      {"--fault-refuse-wifi", [&] { faults.refuseWifiConfig = true; }},
  };
  const std::map<std::string_view, Valued> valued = {
      {"--tcp", [&](auto& o, auto& v) { line.tcp.push_back(listenAddress(o, v)); }},
      {"--udp", [&](auto& o, auto& v) { line.udp.push_back(listenAddress(o, v)); }},
      {"--module", [&](auto&, auto& v) { line.modules.push_back(v); }},
      {"--records", [&](auto& o, auto& v) { options.records = number<std::uint64_t>(o, v); }},
      {"--seed", [&](auto& o, auto& v) { options.seed = number<std::uint32_t>(o, v); }},
      {"--records-file", [&](auto&, auto& v) { options.recordsFile = v; }},
      {"--type", [&](auto&, auto& v) { options.identity.type = v; }},
      {"--delay-ms", [&](auto& o, auto& v) { options.replyDelayMs = number<int>(o, v); }},
      {"--baud", [&](auto& o, auto& v) { options.baud = number<int>(o, v); }},
      {"--serial-rate", [&](auto& o, auto& v) { options.serialRate = number<int>(o, v); }},
      {"--wifi-ssid", [&](auto&, auto& v) { options.wifi.joinSsid = v; }},
      {"--wifi-password", [&](auto&, auto& v) { options.wifi.joinPassword = v; }},
      {"--fault-stop-after", [&](auto& o, auto& v) { faults.stopAfterRecord = number<std::uint64_t>(o, v); }},
      {"--fault-skip-answer", [&](auto& o, auto& v) { faults.skipAnswerAtRecord = number<std::uint64_t>(o, v); }},
      {"--fault-late", [&](auto& o, auto& v) { faults.lateAtRecord = number<std::uint64_t>(o, v); }},
      {"--fault-late-ms", [&](auto& o, auto& v) { faults.lateMs = number<int>(o, v); }},
      {"--fault-split-gap-ms", [&](auto& o, auto& v) { faults.splitGapMs = number<int>(o, v); }},
      {"--fault-silent-header", [&](auto& o, auto& v) { faults.silentAtHeaderLine = number<int>(o, v); }},
      {"--fault-trickle-gap-ms", [&](auto& o, auto& v) { faults.trickleGapMs = number<int>(o, v); }},
      {"--fault-bad-recno", [&](auto& o, auto& v) { faults.badRecordNumberAt = number<std::uint64_t>(o, v); }},
      {"--fault-missing-field", [&](auto& o, auto& v) { faults.missingFieldAt = number<std::uint64_t>(o, v); }},
      {"--fault-overlong", [&](auto& o, auto& v) { faults.overlongAt = number<std::uint64_t>(o, v); }},
      {"--fault-overlong-bytes", [&](auto& o, auto& v) { faults.overlongBytes = number<std::size_t>(o, v); }},
      {"--fault-garbage", [&](auto& o, auto& v) { faults.garbageAt = number<std::uint64_t>(o, v); }},
      {"--fault-module-block", [&](auto& o, auto& v) { options.module.refuseBlock = number<int>(o, v); }},
      {"--fault-firmware",
       [&](auto& o, auto& v) {
         const auto colon = v.find(':');
         if (colon == std::string::npos) throw std::invalid_argument(o + ": expected K:ANSWER, got " + v);
         faults.firmwareLine = number<std::uint64_t>(o, v.substr(0, colon));
         faults.firmwareAnswer = firmwareAnswer(o, v.substr(colon + 1));
       }},
  };
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (const auto flag = flags.find(option); flag != flags.end()) {
      flag->second();
    } else if (const auto withValue = valued.find(option); withValue != valued.end()) {
      if (i + 1 == argc) throw std::invalid_argument(option + ": needs a value");
      withValue->second(option, argv[++i]);
    } else {
      throw std::invalid_argument("unknown option " + option + " (see --help)");
    }
  }
  return line;
}

}  // namespace zefosim
