#include "zefosim/wifi_responder.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>

#include "zefosim/at_arguments.h"

namespace zefosim {
namespace {

constexpr std::string_view kOk = "\r\nOK\r\n";
constexpr std::string_view kError = "\r\nERROR\r\n";

// Leased by the access point while DHCP is on.
constexpr std::string_view kLeasedIp = "192.168.1.57";
constexpr std::string_view kLeasedGateway = "192.168.1.1";
constexpr std::string_view kLeasedMask = "255.255.255.0";

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// "AT+CWMODE_DEF=1" against base "AT+CWMODE": yields suffix "_DEF" and what
// follows it ("=1" or "?"). Plain, _CUR and _DEF forms are all accepted.
bool matchCommand(std::string_view line, std::string_view base, std::string& suffix, std::string_view& rest) {
  if (!startsWith(line, base)) return false;
  auto tail = line.substr(base.size());
  for (std::string_view variant : {"_DEF", "_CUR"}) {
    if (startsWith(tail, variant)) {
      suffix = variant;
      tail.remove_prefix(variant.size());
      break;
    }
  }
  if (tail.empty() || (tail[0] != '=' && tail != "?")) return false;
  rest = tail;
  return true;
}

std::optional<int> wholeNumber(std::string_view text, int low, int high) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) return std::nullopt;
  return value;
}

bool isAddress(const std::string& text) {
  in_addr address{};
  return inet_pton(AF_INET, text.c_str(), &address) == 1;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace

WifiResponder::WifiResponder(WifiOptions options, DeviceState& device)
    : options_(std::move(options)), device_(device) {}

void WifiResponder::reset() {
  splitter_.clear();
  plusSigns_ = 0;
}

std::string WifiResponder::receive(std::string_view bytes) {
  std::string out;
  while (!bytes.empty()) {
    // "+++" comes without a line end: it is taken at the start of a line.
    if (splitter_.pending().empty() && bytes.front() == '+') {
      bytes.remove_prefix(1);
      if (++plusSigns_ == 3) {
        plusSigns_ = 0;
        device_.addWifiCommand("+++");
        out += "CLOSED\r\n";
      }
      continue;
    }
    plusSigns_ = 0;
    std::string line;
    bool overlong = false;
    if (!splitter_.next(bytes, line, overlong)) break;
    if (overlong) {
      out += kError;
    } else if (!line.empty()) {
      device_.addWifiCommand(line);
      out += answer(line);
    }
  }
  return out;
}

std::string WifiResponder::answer(const std::string& line) {
  std::string suffix;
  std::string_view rest;
  if (line == "AT" || line == "ATE0" || line == "ATE1") return std::string(kOk);
  if (matchCommand(line, "AT+CWMODE", suffix, rest)) {
    if (rest == "?") return "+CWMODE" + suffix + ":" + std::to_string(device_.wifi().mode) + "\r\n" + std::string(kOk);
    return setMode(rest.substr(1));
  }
  if (matchCommand(line, "AT+CWJAP", suffix, rest)) {
    return rest == "?" ? joinedNetwork("+CWJAP" + suffix) : join(rest.substr(1));
  }
  if (matchCommand(line, "AT+CWDHCP", suffix, rest)) {
    if (rest == "?") {
      const auto wifi = device_.wifi();
      const int bits = (wifi.accessPointDhcp ? 1 : 0) | (wifi.stationDhcp ? 2 : 0);
      return "+CWDHCP" + suffix + ":" + std::to_string(bits) + "\r\n" + std::string(kOk);
    }
    return setDhcp(rest.substr(1));
  }
  if (matchCommand(line, "AT+CIPSTA", suffix, rest)) {
    return rest == "?" ? stationAddress("+CIPSTA" + suffix) : setStaticAddress(rest.substr(1));
  }
  if (line == "AT+CWLAP") return scan();
  if (startsWith(line, "AT+SAVETRANSLINK=")) return saveTransparentLink(std::string_view(line).substr(17));
  return std::string(kError);
}

std::string WifiResponder::setMode(std::string_view arguments) {
  const auto mode = wholeNumber(arguments, 1, 3);
  if (!mode) return std::string(kError);
  device_.updateWifi([&](WifiStatus& wifi) { wifi.mode = *mode; });
  return std::string(kOk);
}

std::string WifiResponder::join(std::string_view arguments) {
  const auto fields = parseAtArguments(arguments);
  if (!fields || fields->size() < 2 || fields->size() > 3 ||
      !std::all_of(fields->begin(), fields->end(), [](const AtArgument& a) { return a.quoted; })) {
    return std::string(kError);
  }
  const auto& ssid = (*fields)[0].text;
  const auto& password = (*fields)[1].text;
  const std::string bssid = fields->size() == 3 ? (*fields)[2].text : std::string();
  const auto network = std::find_if(options_.networks.begin(), options_.networks.end(), [&](const WifiNetwork& n) {
    return n.ssid == ssid && (bssid.empty() || sameIgnoringCase(n.bssid, bssid));
  });
  int failure = 0;
  if (network == options_.networks.end() || ssid != options_.joinSsid) {
    failure = 3;  // no such access point in reach
  } else if (password != options_.joinPassword) {
    failure = 2;  // wrong password
  }
  device_.updateWifi([&](WifiStatus& wifi) {
    wifi.joinedSsid = failure ? std::string() : ssid;
    wifi.joinedBssid = failure ? std::string() : network->bssid;
  });
  if (failure) return "+CWJAP:" + std::to_string(failure) + "\r\n\r\nFAIL\r\n";
  return "WIFI CONNECTED\r\nWIFI GOT IP\r\n" + std::string(kOk);
}

std::string WifiResponder::joinedNetwork(const std::string& command) const {
  const auto wifi = device_.wifi();
  if (wifi.joinedSsid.empty()) return "No AP\r\n" + std::string(kOk);
  const auto network = std::find_if(options_.networks.begin(), options_.networks.end(),
                                    [&](const WifiNetwork& n) { return n.bssid == wifi.joinedBssid; });
  const int channel = network == options_.networks.end() ? 1 : network->channel;
  const int rssi = network == options_.networks.end() ? -60 : network->rssi;
  return command + ":" + quoted(wifi.joinedSsid) + "," + quoted(wifi.joinedBssid) + "," + std::to_string(channel) +
         "," + std::to_string(rssi) + "\r\n" + std::string(kOk);
}

std::string WifiResponder::setDhcp(std::string_view arguments) {
  const auto fields = parseAtArguments(arguments);
  if (!fields || fields->size() != 2) return std::string(kError);
  const auto which = wholeNumber((*fields)[0].text, 0, 2);
  const auto enable = wholeNumber((*fields)[1].text, 0, 1);
  if (!which || !enable) return std::string(kError);
  device_.updateWifi([&](WifiStatus& wifi) {
    if (*which != 1) wifi.accessPointDhcp = *enable == 1;
    if (*which != 0) wifi.stationDhcp = *enable == 1;
  });
  return std::string(kOk);
}

std::string WifiResponder::setStaticAddress(std::string_view arguments) {
  const auto fields = parseAtArguments(arguments);
  if (!fields || (fields->size() != 1 && fields->size() != 3)) return std::string(kError);
  for (const auto& field : *fields) {
    if (!field.quoted || !isAddress(field.text)) return std::string(kError);
  }
  device_.updateWifi([&](WifiStatus& wifi) {
    wifi.staticIp = (*fields)[0].text;
    wifi.staticGateway = fields->size() == 3 ? (*fields)[1].text : std::string();
    wifi.staticMask = fields->size() == 3 ? (*fields)[2].text : std::string();
    wifi.stationDhcp = false;  // a fixed address replaces the lease
  });
  return std::string(kOk);
}

std::string WifiResponder::stationAddress(const std::string& command) const {
  const auto wifi = device_.wifi();
  std::string ip = "0.0.0.0", gateway = "0.0.0.0", mask = "0.0.0.0";
  if (!wifi.stationDhcp && !wifi.staticIp.empty()) {
    ip = wifi.staticIp;
    if (!wifi.staticGateway.empty()) gateway = wifi.staticGateway;
    if (!wifi.staticMask.empty()) mask = wifi.staticMask;
  } else if (!wifi.joinedSsid.empty()) {
    ip = kLeasedIp;
    gateway = kLeasedGateway;
    mask = kLeasedMask;
  }
  return command + ":ip:" + quoted(ip) + "\r\n" + command + ":gateway:" + quoted(gateway) + "\r\n" + command +
         ":netmask:" + quoted(mask) + "\r\n" + std::string(kOk);
}

std::string WifiResponder::scan() const {
  std::string out;
  for (const auto& n : options_.networks) {
    out += "+CWLAP:(" + std::to_string(n.encryption) + "," + quoted(n.ssid) + "," + std::to_string(n.rssi) + "," +
           quoted(n.bssid) + "," + std::to_string(n.channel) + ")\r\n";
  }
  return out + std::string(kOk);
}

std::string WifiResponder::saveTransparentLink(std::string_view arguments) {
  const auto fields = parseAtArguments(arguments);
  if (!fields || fields->empty()) return std::string(kError);
  const auto enable = wholeNumber((*fields)[0].text, 0, 1);
  if (!enable) return std::string(kError);
  std::string link;
  if (*enable == 1) {
    if (fields->size() < 3 || !(*fields)[1].quoted || !isAddress((*fields)[1].text) ||
        !wholeNumber((*fields)[2].text, 1, 65535)) {
      return std::string(kError);
    }
    link = (*fields)[1].text + "," + (*fields)[2].text;
  } else if (fields->size() != 1) {
    return std::string(kError);
  }
  device_.updateWifi([&](WifiStatus& wifi) { wifi.transparentLink = link; });
  return std::string(kOk);
}

}  // namespace zefosim
