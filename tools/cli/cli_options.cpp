#include "cli_options.h"

#include <stdexcept>

namespace zefocli {
namespace {

int KindOf(const std::string& name) {
  if (name == "serial" || name == "com" || name == "0") return 0;
  if (name == "usb" || name == "1") return 1;
  if (name == "eth" || name == "ethernet" || name == "2") return 2;
  throw std::invalid_argument("unknown connection kind '" + name + "' (serial, usb or eth)");
}

}  // namespace

const char* UsageText() {
  return R"(Usage: zefoscale-cli [options] COMMAND [ARGUMENTS]

Talks to a ZEFO scale through libZEFOScale.

Options:
  --kind serial|usb|eth    connection kind (serial is COM ports, eth the Ethernet module)
  --set NAME=VALUE         connection parameter, in the order given (COM, baud, parity,
                           bits, timeout, device, ip, port, protokol, routing)
  --timeout MS             reply time-out of synchronous commands (default 1000)
  -h, --help               this text

Commands:
  comports                 the serial ports and the devices behind them
  get NAME                 a parameter's answer (baud, parity, lasterror, mac, owner, ...)
  read                     the whole alibi memory, one record per line (';'-separated)
  info                     device information (SW9)
  st | sz | ss | sj        acknowledged commands (tare, zero, ...)
  sl VALUE | sh VALUE      lower / upper limit
  sx3                      one weight reading
  si                       one weight reading sent by the scale (waits up to the time-out)
  firmware FILE            update the scale's firmware from a text file
  firmware --module FILE   update the Ethernet module's firmware (--kind eth); afterwards
                           set protokol and port again before talking to the scale
  wifi SUBCOMMAND          the scale's WiFi module: scan, join, dhcp, client, server,
                           status

The scale's WiFi module (configured through the scale's relay):
  wifi scan                the networks the module sees
  wifi join --ssid S --password-file F [--bssid B]
                           join a network; the password is the first line of F
                           (F "-": standard input), never a command-line word
  wifi dhcp on             addresses from DHCP
  wifi dhcp off --ip A --gateway G --mask M
                           a fixed address
  wifi client --ip A --port P   the module connects to A:P
  wifi server --port P     the scale serves on port P
  wifi status              the module's DHCP, network and address settings and
                           the scale's server setting

Example:
  zefoscale-cli --kind eth --set ip=127.0.0.1 --set port=5001 read
)";
}

CliOptions ParseCommandLine(const std::vector<std::string>& words) {
  CliOptions options;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    const auto value = [&]() -> const std::string& {
      if (i + 1 >= words.size()) throw std::invalid_argument(word + " needs a value");
      return words[++i];
    };
    if (!options.command.empty()) {
      options.arguments.push_back(word);
    } else if (word == "-h" || word == "--help") {
      options.command = "help";
    } else if (word == "--kind") {
      options.kind = KindOf(value());
    } else if (word == "--set") {
      const std::string& pair = value();
      const auto equals = pair.find('=');
      if (equals == std::string::npos) throw std::invalid_argument("--set wants NAME=VALUE, not '" + pair + "'");
      options.parameters.emplace_back(pair.substr(0, equals), pair.substr(equals + 1));
    } else if (word == "--timeout") {
      options.timeoutMs = std::stoi(value());
    } else if (word.rfind("--", 0) == 0) {
      throw std::invalid_argument("unknown option " + word);
    } else {
      options.command = word;
    }
  }
  if (options.command.empty()) throw std::invalid_argument("no command given");
  return options;
}

}  // namespace zefocli
