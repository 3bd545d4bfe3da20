#include "cli_options.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <set>

#include "cli_errors.h"
#include "scale_text_decoder.h"

namespace zefocli {
namespace {

constexpr std::array<int, 8> kBaudRates = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
constexpr int kLongestTimeoutMs = 3'600'000;

bool AllDigits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

class Parser {
 public:
  explicit Parser(const std::vector<std::string>& words) : words_(words) {}

  CliOptions Parse() {
    for (next_ = 0; next_ < words_.size();) {
      const std::string& word = words_[next_++];
      if (!TakeOption(word)) TakeWord(word);
    }
    if (options_.help || options_.manPage) return options_;
    if (options_.command.empty()) {
      throw UsageError("no command given: say what to do, for example 'read' or 'info'");
    }
    const bool ethernet = options_.kind == kEthernet;
    for (const char* option : {"--udp", "--broadcast"}) {
      if (given_.count(option) != 0 && !ethernet) {
        throw UsageError(std::string(option) + " belongs to an Ethernet connection: give --eth HOST[:PORT] too");
      }
    }
    return options_;
  }

 private:
  const std::string& Value(const std::string& option, const char* wants) {
    if (next_ >= words_.size()) throw UsageError(option + " wants " + wants);
    return words_[next_++];
  }

  void ChooseKind(int kind, const std::string& option) {
    if (options_.kind != kNoKind && (options_.kind != kind || options_.kindOption != "--kind")) {
      throw UsageError(option + ": the connection is already chosen by " + options_.kindOption +
                       "; give one of --com, --usb and --eth");
    }
    options_.kind = kind;
    options_.kindOption = option;
  }

  void Add(const std::string& name, const std::string& value, const std::string& option) {
    options_.parameters.push_back({name, value, option});
  }

  // Connection and general options; false for a word that is none of them.
  bool TakeOption(const std::string& word) {
    if (word == "-h" || word == "--help") {
      options_.help = true;
    } else if (word == "--man-page") {
      options_.manPage = true;
    } else if (word == "-q" || word == "--quiet") {
      options_.quiet = true;
    } else if (word == "--encoding") {
      const std::string& encoding = Value(word, "auto, windows-1250, utf-8 or another encoding's name");
      try {
        options_.encoding = ScaleTextDecoder(encoding).Name();
      } catch (const UnknownEncoding& error) {
        throw UsageError(word + ": " + error.what());
      }
    } else if (word == "--com") {
      const std::string& port = Value(word, "a COM number (7) or a device path (/dev/ttyUSB0)");
      ChooseKind(kSerial, word);
      if (AllDigits(port)) {
        WholeNumber(word, port, 1, 999'999, "a COM number from 1 or a device path");
        Add("COM", port, word + " " + port);
      } else if (port.front() == '/') {
        options_.comPath = port;
      } else {
        throw UsageError(word + " wants a COM number (7) or a device path (/dev/ttyUSB0), not '" + port + "'");
      }
    } else if (word == "--usb") {
      const std::string& device = Value(word, "the USB device's number from 1 (see 'zefoscale-cli ports')");
      WholeNumber(word, device, 1, 1'000, "the USB device's number from 1 (see 'zefoscale-cli ports')");
      ChooseKind(kUsb, word);
      Add("device", device, word + " " + device);
    } else if (word == "--eth") {
      const std::string& address = Value(word, "HOST:PORT, IPV4:PORT or [IPV6]:PORT, for example 127.0.0.1:4001");
      ChooseKind(kEthernet, word);
      TakeEthernetAddress(word, address);
    } else if (word == "--udp") {
      given_.insert(word);
      Add("protokol", "udp", word);
    } else if (word == "--broadcast") {
      given_.insert(word);
      Add("routing", "broadcast", word);
    } else if (word == "--baud") {
      const std::string& baud = Value(word, "a baud rate: 1200, 2400, 4800, 9600, 19200, 38400, 57600 or 115200");
      const long long rate = WholeNumber(word, baud, 1, kBaudRates.back(), "a baud rate");
      if (std::find(kBaudRates.begin(), kBaudRates.end(), rate) == kBaudRates.end()) {
        throw UsageError(word + " wants 1200, 2400, 4800, 9600, 19200, 38400, 57600 or 115200, not '" + baud + "'");
      }
      Add("baud", baud, word + " " + baud);
    } else if (word == "--parity") {
      const std::string& parity = Value(word, "N, E or O");
      if (parity != "N" && parity != "E" && parity != "O") {
        throw UsageError(word + " wants N (none), E (even) or O (odd), not '" + parity + "'");
      }
      Add("parity", parity, word + " " + parity);
    } else if (word == "--bits") {
      const std::string& bits = Value(word, "7 or 8");
      if (bits != "7" && bits != "8") throw UsageError(word + " wants 7 or 8 data bits, not '" + bits + "'");
      Add("bits", bits, word + " " + bits);
    } else if (word == "--timeout") {
      const std::string& timeout = Value(word, "a time-out in milliseconds");
      options_.timeoutMs = static_cast<int>(
          WholeNumber(word, timeout, 1, kLongestTimeoutMs, "a time-out in milliseconds from 1 to 3600000"));
    } else if (word == "--kind") {
      const std::string& kind = Value(word, "serial, usb or eth");
      if (kind == "serial" || kind == "com" || kind == "0") {
        ChooseKind(kSerial, word);
      } else if (kind == "usb" || kind == "1") {
        ChooseKind(kUsb, word);
      } else if (kind == "eth" || kind == "ethernet" || kind == "2") {
        ChooseKind(kEthernet, word);
      } else {
        throw UsageError(word + " wants serial, usb or eth, not '" + kind + "'");
      }
    } else if (word == "--set") {
      const std::string& pair = Value(word, "NAME=VALUE, for example baud=9600");
      const auto equals = pair.find('=');
      if (equals == std::string::npos || equals == 0) {
        throw UsageError(word + " wants NAME=VALUE, for example baud=9600, not '" + pair + "'");
      }
      Add(pair.substr(0, equals), pair.substr(equals + 1), word + " " + pair);
    } else {
      return false;
    }
    return true;
  }

  // HOST[:PORT], IPV4[:PORT] or [IPV6][:PORT]; the address goes to the
  // library without brackets.
  void TakeEthernetAddress(const std::string& option, const std::string& address) {
    const std::string wants = " wants HOST:PORT, IPV4:PORT or [IPV6]:PORT, not '" + address + "'";
    std::string host;
    std::string rest;  // what follows the host: empty or ":PORT"
    if (!address.empty() && address.front() == '[') {
      const auto close = address.find(']');
      if (close == std::string::npos) throw UsageError(option + wants);
      host = address.substr(1, close - 1);
      rest = address.substr(close + 1);
      const bool ipv6Characters =
          host.find(':') != std::string::npos && std::all_of(host.begin(), host.end(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
          });
      if (!ipv6Characters) throw UsageError(option + wants + " (only an IPv6 address goes in brackets)");
    } else {
      const auto colon = address.find(':');
      host = address.substr(0, colon);
      rest = colon == std::string::npos ? std::string() : address.substr(colon);
      if (rest.find(':', 1) != std::string::npos) {
        throw UsageError(option + wants + " (an IPv6 address goes in brackets: [::1]:4001)");
      }
      const bool hostCharacters = std::all_of(host.begin(), host.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
      });
      if (!hostCharacters) throw UsageError(option + wants);
    }
    if (host.empty()) throw UsageError(option + wants + " (the host is missing)");
    if (!rest.empty() && rest.front() != ':') throw UsageError(option + wants);
    Add("ip", host, option + " " + address);
    if (!rest.empty()) {
      const std::string port = rest.substr(1);
      WholeNumber(option, port, 1, 65535, "a port from 1 to 65535 after the ':'");
      Add("port", port, option + " " + address);
    }
  }

  void TakeWord(const std::string& word) {
    if (options_.command.empty()) {
      if (word.size() > 1 && word.front() == '-') {
        throw UsageError("unknown option " + word + " (see zefoscale-cli --help)");
      }
      options_.command = word;
    } else {
      options_.arguments.push_back(word);
    }
  }

  const std::vector<std::string>& words_;
  std::size_t next_ = 0;
  CliOptions options_;
  std::set<std::string> given_;
};

}  // namespace

long long WholeNumber(const std::string& option, const std::string& text, long long minimum, long long maximum,
                      const std::string& what) {
  long long value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end || value < minimum || value > maximum) {
    throw UsageError(option + " wants " + what + ", not '" + text + "'");
  }
  return value;
}

CliOptions ParseCommandLine(const std::vector<std::string>& words) { return Parser(words).Parse(); }

}  // namespace zefocli
