#include "wifi_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

#include "cli_errors.h"
#include "commands.h"
#include "connection.h"
#include "platform/secure_wipe.h"
#include "visible_text.h"

namespace zefocli {
namespace {

// Overwrites the text's whole buffer, not only the current text.
void Wipe(std::string& text) {
  text.resize(text.capacity());
  zefo::SecureWipe(text.data(), text.size());
  text.clear();
}

// Room for any password a WiFi network takes (63 characters) and more, so
// that reading the line never moves it and leaves an unwiped copy behind;
// larger than a text kept inside the string object, so that handing it on
// moves the buffer instead of copying the characters.
constexpr std::size_t kPasswordRoom = 256;

std::string ReadPassword(const std::string& path) {
  std::string password;
  password.reserve(kPasswordRoom);
  if (path == "-") {
    if (!std::getline(std::cin, password) && !std::cin.eof()) {
      throw std::runtime_error("cannot read the password from standard input");
    }
  } else {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read the password file " + path + ": " + std::strerror(errno));
    std::getline(file, password);
  }
  // The first line, without the line end an editor leaves.
  if (!password.empty() && password.back() == '\r') password.pop_back();
  return password;
}

// The --name value pairs after the subcommand, each allowed at most once.
std::map<std::string, std::string> Flags(const std::vector<std::string>& words, const std::set<std::string>& allowed,
                                         const std::string& subcommand) {
  std::map<std::string, std::string> flags;
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word == "--password") {
      throw std::invalid_argument(
          "the password is never taken from the command line, where other users can read it: use --password-file "
          "FILE, or --password-file - for standard input");
    }
    if (allowed.count(word) == 0) throw std::invalid_argument("wifi " + subcommand + " does not take " + word);
    if (i + 1 >= words.size()) throw std::invalid_argument(word + " needs a value");
    if (!flags.emplace(word, words[++i]).second) throw std::invalid_argument(word + " given twice");
  }
  return flags;
}

const std::string& Required(const std::map<std::string, std::string>& flags, const std::string& name,
                            const std::string& subcommand) {
  const auto found = flags.find(name);
  if (found == flags.end()) throw std::invalid_argument("wifi " + subcommand + " needs " + name);
  return found->second;
}

void PrintReply(const std::string& reply) {
  // The module ends lines with CR LF; a terminal wants LF, and no commands
  // from the module.
  const std::string text = VisibleLines(reply);
  std::fputs(text.c_str(), stdout);
  if (!text.empty() && text.back() != '\n') std::fputc('\n', stdout);
}

}  // namespace

WifiRequest::~WifiRequest() {
  for (auto& [name, value] : values) Wipe(value);
}

WifiRequest ParseWifiRequest(const std::vector<std::string>& words) {
  if (words.empty()) throw std::invalid_argument("wifi needs a subcommand: scan, join, dhcp, client, server or status");
  const std::string& subcommand = words[0];
  WifiRequest request;
  request.values.reserve(3);  // no copy of a value left behind by a move
  if (subcommand == "scan" || subcommand == "status") {
    Flags(words, {}, subcommand);
    request.queries = subcommand == "scan" ? std::vector<std::string>{"networks"}
                                           : std::vector<std::string>{"dhcp", "network", "dhcpfields", "workmode"};
  } else if (subcommand == "join") {
    const auto flags = Flags(words, {"--ssid", "--password-file", "--bssid"}, subcommand);
    request.values.emplace_back("ssid", Required(flags, "--ssid", subcommand));
    request.values.emplace_back("bssid", flags.count("--bssid") ? flags.at("--bssid") : std::string());
    request.values.emplace_back("password", ReadPassword(Required(flags, "--password-file", subcommand)));
    request.operation = "network";
    request.operationValue = "connect";
  } else if (subcommand == "dhcp") {
    const std::string mode = words.size() > 1 ? words[1] : std::string();
    if (mode != "on" && mode != "off") throw std::invalid_argument("wifi dhcp wants on or off");
    const std::vector<std::string> rest(words.begin() + 1, words.end());
    const std::string what = "dhcp " + mode;
    const auto flags = Flags(
        rest, mode == "off" ? std::set<std::string>{"--ip", "--gateway", "--mask"} : std::set<std::string>{}, what);
    if (mode == "off") {
      request.values.emplace_back("staticip", Required(flags, "--ip", what));
      request.values.emplace_back("staticgateway", Required(flags, "--gateway", what));
      request.values.emplace_back("staticmask", Required(flags, "--mask", what));
    }
    request.operation = "DHCP";
    request.operationValue = mode == "on" ? "enable" : "disable";
  } else if (subcommand == "client") {
    const auto flags = Flags(words, {"--ip", "--port"}, subcommand);
    request.values.emplace_back("clientip", Required(flags, "--ip", subcommand));
    request.values.emplace_back("clientport", Required(flags, "--port", subcommand));
    request.operation = "client";
    request.operationValue = "enable";
  } else if (subcommand == "server") {
    const auto flags = Flags(words, {"--port"}, subcommand);
    request.values.emplace_back("clientport", Required(flags, "--port", subcommand));
    request.operation = "client";
    request.operationValue = "disable";
  } else {
    throw std::invalid_argument("unknown wifi subcommand " + subcommand +
                                " (scan, join, dhcp, client, server or status)");
  }
  return request;
}

int RunWifiRequest(CZEFOScaleInterface& scale, const WifiRequest& request) {
  for (const auto& [name, value] : request.values) {
    if (!scale.SetWiFiParameter(name.c_str(), value.c_str())) {
      throw std::runtime_error("the library refused the WiFi value " + name);
    }
  }
  if (!request.operation.empty()) {
    if (scale.SetWiFiParameter(request.operation.c_str(), request.operationValue.c_str())) {
      std::puts("done");
      return 0;
    }
    std::fputs(
        "the WiFi module did not confirm: the scale may have refused its relay, the module answered an error, or a "
        "value holds a line end (a port must be digits only)\n",
        stderr);
    return 1;
  }
  for (const auto& name : request.queries) {
    const char* reply = scale.GetWiFiParameter(name.c_str());
    if (reply == nullptr) {
      std::fputs("no answer: the scale refused its WiFi relay\n", stderr);
      return 1;
    }
    if (request.queries.size() > 1) std::printf("%s:\n", name.c_str());
    PrintReply(reply);
  }
  return 0;
}

}  // namespace zefocli

namespace zefocli {

int ConfigureWifi(CZEFOScaleInterface& scale, const CliOptions& options) {
  std::optional<WifiRequest> request;
  // Read (the password too) before anything goes to the scale.
  try {
    request.emplace(ParseWifiRequest(options.arguments));
  } catch (const std::invalid_argument& error) {
    throw UsageError(error.what());
  } catch (const std::runtime_error& error) {
    throw FailedError(error.what());
  }
  OpenConnection connection(scale);
  try {
    return RunWifiRequest(scale, *request);
  } catch (const std::runtime_error& error) {
    throw FailedError(error.what());
  }
}

}  // namespace zefocli
