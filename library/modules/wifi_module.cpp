#include "modules/wifi_module.h"

#include <limits>

#include "core/text_numbers.h"
#include "core/unit_codes.h"
#include "modules/at_fields.h"

namespace zefo {
namespace {

constexpr int kNoLengthLimit = std::numeric_limits<int>::max();
constexpr const char* kRelayRate = "115200";
constexpr unsigned kModeSwitchMs = 1000;
constexpr unsigned kSettingMs = 2000;
constexpr int kOkLength = 6;
constexpr unsigned kJoinMs = 7000;
constexpr unsigned kJoinWithBssidMs = 5000;
constexpr unsigned kScanMs = 5000;
constexpr int kTransparentLinkLength = 1000;
constexpr unsigned kTransparentLinkMs = 1500;
constexpr const char* kServerOff = "Swifisrv=0\r\n";
constexpr const char* kServerAcknowledged = "Mwifisrv\r\n";

bool Is(std::string_view text, std::string_view expected) { return text == expected; }

bool IsListedRate(const std::string& rate) {
  const auto number = ParseWholeInt(rate);
  return number && BaudRateIndex(*number) >= 0;
}

bool Sendable(std::initializer_list<std::string_view> values) {
  for (const auto value : values) {
    if (!IsSendableAtText(value)) return false;
  }
  return true;
}

}  // namespace

bool WiFiModule::SetValue(const char* name, const char* value) {
  if (name == nullptr || value == nullptr) return false;
  const std::string_view key(name);
  const std::string_view text(value);
  if (Is(key, "password")) {
    password_.Assign(text);
    return true;
  }
  if (std::string* field = StoredField(key)) {
    *field = text;
    return true;
  }
  if (Is(key, "DHCP")) {
    if (Is(text, "enable")) return Configured([this] { return EnableDhcp(); });
    if (Is(text, "disable")) {
      if (!Sendable({staticIp_, staticGateway_, staticMask_})) return false;
      return Configured([this] { return DisableDhcp(); });
    }
    return Configured([] { return false; });
  }
  if (Is(key, "client")) {
    // The port goes out unquoted: anything but digits could add parameters.
    if (Is(text, "enable")) return Sendable({clientIp_}) && IsDecimalNumber(clientPort_) && UseClientMode();
    if (Is(text, "disable")) return IsDecimalNumber(clientPort_) && UseServerMode();
    return Configured([] { return false; });
  }
  if (Is(key, "network")) {
    if (Is(text, "connect")) {
      if (!Sendable({ssid_, password_.Text(), bssid_})) return false;
      return Configured([this] { return JoinNetwork(); });
    }
    return Configured([] { return false; });
  }
  return false;
}

const char* WiFiModule::GetValue(const char* name) {
  if (name == nullptr) return nullptr;
  const std::string_view key(name);
  if (Is(key, "networks")) {
    if (!EnterConfigMode()) return nullptr;
    // The scan alone, not what an earlier operation left in the reply.
    SelectStationMode();
    reply_ = Ask("AT+CWLAP\r\n", kNoLengthLimit, kScanMs);
    LeaveConfigMode();
    return reply_.c_str();
  }
  if (Is(key, "dhcp")) return Query("AT+CWDHCP_DEF?\r\n", 15, kSettingMs);
  if (Is(key, "network")) return Query("AT+CWJAP_DEF?\r\n", 128, 200);
  if (Is(key, "dhcpfields")) return Query("AT+CIPSTA_DEF?\r\n", 512, 1000);
  if (Is(key, "workmode")) {
    // The scale's own setting: make sure it listens in normal mode first.
    LeaveConfigMode();
    reply_ = Ask("Swifisrv=?\r\n", 18, 500);
    return reply_.c_str();
  }
  return nullptr;
}

std::string* WiFiModule::StoredField(std::string_view name) {
  if (Is(name, "ssid")) return &ssid_;
  if (Is(name, "bssid")) return &bssid_;
  if (Is(name, "clientip")) return &clientIp_;
  if (Is(name, "clientport")) return &clientPort_;
  if (Is(name, "staticip")) return &staticIp_;
  if (Is(name, "staticgateway")) return &staticGateway_;
  if (Is(name, "staticmask")) return &staticMask_;
  return nullptr;
}

bool WiFiModule::EnterConfigMode() {
  // Refused: the scale still speaks at the link's rate, so nothing else
  // may be sent or switched.
  if (!transport_.Command("Swificfg\r\n", "Mwificfg\r\n", kModeSwitchMs)) return false;
  savedRate_ = CurrentRate();
  // A rate that cannot be read could not be put back afterwards: the link
  // then keeps its rate rather than stay at 115200 for good.
  if (IsListedRate(savedRate_)) {
    transport_.SetParameter("baud", kRelayRate);
  } else {
    savedRate_.clear();
  }
  transport_.Command("+++", "CLOSED\r\n", kModeSwitchMs);
  transport_.Command("AT\r\n", "\r\nOK\r\n", kModeSwitchMs);
  transport_.Command("ATE0\r\n", "\r\nOK\r\n", kModeSwitchMs);
  return true;
}

void WiFiModule::LeaveConfigMode() {
  // Without an entry of its own (the "workmode" query) the rate to come
  // back to is the one the link has now.
  const std::string rate = savedRate_.empty() ? CurrentRate() : savedRate_;
  savedRate_.clear();
  const bool restorable = IsListedRate(rate);
  if (restorable) transport_.SetParameter("baud", kRelayRate);
  transport_.Command("\x1b", "", kModeSwitchMs);
  if (restorable) transport_.SetParameter("baud", rate.c_str());
  transport_.Command("SJ\r\n", "MJ\r\n", kModeSwitchMs);
}

bool WiFiModule::Configured(const std::function<bool()>& steps) {
  if (!EnterConfigMode()) return false;
  const bool result = steps();
  LeaveConfigMode();
  return result;
}

const char* WiFiModule::Query(const std::string& request, int length, unsigned timeoutMs) {
  if (!EnterConfigMode()) return nullptr;
  reply_ = Ask(request, length, timeoutMs);
  LeaveConfigMode();
  return reply_.c_str();
}

std::string WiFiModule::Ask(std::string request, int length, unsigned timeoutMs) {
  const auto wanted = static_cast<std::size_t>(length);
  // A failed send leaves the request in place: that is no reply.
  if (!transport_.Exchange(request, length, timeoutMs)) return {};
  // A transport may hand over more than was asked for at once; the reply
  // is the same whatever the link.
  if (request.size() > wanted) request.resize(wanted);
  return request;
}

std::string WiFiModule::CurrentRate() {
  const char* rate = transport_.GetParameter("baud");
  return rate == nullptr ? std::string() : std::string(rate);
}

void WiFiModule::SelectStationMode() {
  Ask("AT+CWMODE_DEF=1\r\n", kOkLength, kSettingMs);
  Ask("AT+CWMODE_CUR=1\r\n", kOkLength, kSettingMs);
}

bool WiFiModule::JoinNetwork() {
  SelectStationMode();
  const bool withBssid = !bssid_.empty();
  constexpr std::string_view kJoin = "AT+CWJAP_DEF=";
  const std::size_t capacity = kJoin.size() + QuotedAtFieldCapacity(ssid_.size()) + 1 +
                               QuotedAtFieldCapacity(password_.Text().size()) + 1 +
                               QuotedAtFieldCapacity(bssid_.size()) + 2;
  // The command carries the password: it lives in a wiped buffer and is
  // sent as it stands, so that no transport copy of it outlives the send.
  SecretText command;
  command.Compose(capacity, [&](std::string& text) {
    text += kJoin;
    AppendQuotedAtField(text, ssid_);
    text += ',';
    AppendQuotedAtField(text, password_.Text());
    if (withBssid) {
      text += ',';
      AppendQuotedAtField(text, bssid_);
    }
    text += "\r\n";
  });
  // A new command: what an earlier one left unread is not its reply.
  transport_.DiscardReceived();
  if (!transport_.Send(command.Text())) return false;
  command.Wipe();
  const std::string reply = Ask(std::string(), kNoLengthLimit, withBssid ? kJoinWithBssidMs : kJoinMs);
  return ContainsIgnoringCase(reply, "OK") || (withBssid && ContainsIgnoringCase(reply, "WIFI CONNECTED"));
}

bool WiFiModule::EnableDhcp() {
  reply_ = Ask("AT+CWDHCP_DEF=1,1\r\n", kOkLength, kSettingMs);
  reply_ = Ask("AT+CWDHCP_CUR=1,1\r\n", kOkLength, kSettingMs);
  return ContainsIgnoringCase(reply_, "OK");
}

bool WiFiModule::DisableDhcp() {
  Ask("AT+CWDHCP_DEF=1,0\r\n", kOkLength, kSettingMs);
  reply_ = Ask("AT+CWDHCP_CUR=1,0\r\n", kOkLength, kSettingMs);
  std::string command = "AT+CIPSTA_DEF=";
  AppendQuotedAtField(command, staticIp_);
  command += ',';
  AppendQuotedAtField(command, staticGateway_);
  command += ',';
  AppendQuotedAtField(command, staticMask_);
  command += "\r\n";
  reply_ += Ask(std::move(command), kOkLength, kSettingMs);
  return ContainsIgnoringCase(reply_, "OK");
}

bool WiFiModule::UseClientMode() {
  // Out of the relay first, so that the scale hears its own command.
  if (!EnterConfigMode()) return false;
  LeaveConfigMode();
  if (!transport_.Command(kServerOff, kServerAcknowledged, kModeSwitchMs)) return false;
  return Configured([this] {
    std::string command = "AT+SAVETRANSLINK=1,";
    AppendQuotedAtField(command, clientIp_);
    command += ',' + clientPort_ + "\r\n";
    return ContainsIgnoringCase(Ask(std::move(command), kTransparentLinkLength, kTransparentLinkMs), "OK");
  });
}

bool WiFiModule::UseServerMode() {
  const bool saved = Configured([this] {
    return ContainsIgnoringCase(Ask("AT+SAVETRANSLINK=0\r\n", kTransparentLinkLength, kTransparentLinkMs), "OK");
  });
  if (!saved) return false;
  return transport_.Command("Swifisrv=1," + clientPort_ + "\r\n", kServerAcknowledged, kModeSwitchMs);
}

}  // namespace zefo
