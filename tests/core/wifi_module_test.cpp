#include "modules/wifi_module.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/zefo_scale.h"
#include "modules/secret_text.h"
#include "scripted_transport.h"

namespace zefo {
namespace {

using std::chrono::seconds;
using testing::ScriptedTransport;
using Sent = std::vector<std::string>;

const Sent kEnter = {"Swificfg\r\n", "+++", "AT\r\n", "ATE0\r\n"};
const Sent kLeave = {"\x1b", "SJ\r\n"};

Sent Join(std::initializer_list<Sent> parts) {
  Sent all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// A scale whose relay answers the way the WiFi module does.
void ScriptRelay(ScriptedTransport& transport, const char* relayAnswer = "Mwificfg\r\n") {
  transport.ReplyTo("Swificfg\r\n", {relayAnswer});
  transport.ReplyTo("+++", {"CLOSED\r\n"});
  transport.ReplyTo("AT\r\n", {"\r\nOK\r\n"});
  transport.ReplyTo("ATE0\r\n", {"\r\nOK\r\n"});
  transport.ReplyTo("SJ\r\n", {"MJ\r\n"});
}

class WiFiModuleSteps : public ::testing::Test {
 protected:
  WiFiModuleSteps() { ScriptRelay(transport_); }

  ScriptedTransport transport_;
  WiFiModule wifi_{transport_};
};

TEST_F(WiFiModuleSteps, StoredValuesAndUnknownNamesSendNothing) {
  for (const char* name :
       {"ssid", "password", "bssid", "clientip", "clientport", "staticip", "staticgateway", "staticmask"}) {
    EXPECT_TRUE(wifi_.SetValue(name, "any text")) << name;
  }
  EXPECT_FALSE(wifi_.SetValue("dhcp", "enable"));
  EXPECT_FALSE(wifi_.SetValue("Network", "connect"));
  EXPECT_EQ(wifi_.GetValue("DHCP"), nullptr);
  EXPECT_EQ(wifi_.GetValue("ssid"), nullptr);
  EXPECT_TRUE(transport_.Sent().empty());
}

TEST_F(WiFiModuleSteps, DhcpOnAnswersWithTheSecondReplyAndPutsTheRateBack) {
  transport_.SetParameter("baud", "19200");
  transport_.ReplyTo("AT+CWDHCP_DEF=1,1\r\n", {"\r\nOK\r\n"});
  transport_.ReplyTo("AT+CWDHCP_CUR=1,1\r\n", {"ERROR\r\n"});
  EXPECT_FALSE(wifi_.SetValue("DHCP", "enable"));
  EXPECT_EQ(transport_.Sent(), Join({kEnter, {"AT+CWDHCP_DEF=1,1\r\n", "AT+CWDHCP_CUR=1,1\r\n"}, kLeave}));
  EXPECT_EQ(transport_.BaudRate(), 19200);
}

TEST_F(WiFiModuleSteps, AnUnknownValueEntersAndLeavesAndFails) {
  EXPECT_FALSE(wifi_.SetValue("DHCP", "on"));
  EXPECT_EQ(transport_.Sent(), Join({kEnter, kLeave}));
}

TEST_F(WiFiModuleSteps, WorkmodeLeavesFirstAndKeepsTheRateTheLinkHas) {
  transport_.SetParameter("baud", "4800");
  transport_.ReplyTo("Swifisrv=?\r\n", {"Mwifisrv=1,8080\r\n"});
  EXPECT_STREQ(wifi_.GetValue("workmode"), "Mwifisrv=1,8080\r\n");
  EXPECT_EQ(transport_.Sent(), Join({kLeave, {"Swifisrv=?\r\n"}}));
  EXPECT_EQ(transport_.BaudRate(), 4800);
}

TEST_F(WiFiModuleSteps, AJoinWithABssidSendsThreeFieldsAndTakesWifiConnected) {
  wifi_.SetValue("ssid", "ZEFO");
  wifi_.SetValue("password", "a,b");
  wifi_.SetValue("bssid", "a0:20:a6:11:22:33");
  const std::string join = R"(AT+CWJAP_DEF="ZEFO","a\,b","a0:20:a6:11:22:33")"
                           "\r\n";
  transport_.ReplyTo("AT+CWMODE_DEF=1\r\n", {"\r\nOK\r\n"});
  transport_.ReplyTo("AT+CWMODE_CUR=1\r\n", {"\r\nOK\r\n"});
  transport_.ReplyTo(join, {"WIFI CONNECTED\r\n"});
  EXPECT_TRUE(wifi_.SetValue("network", "connect"));
  EXPECT_EQ(transport_.Sent(), Join({kEnter, {"AT+CWMODE_DEF=1\r\n", "AT+CWMODE_CUR=1\r\n", join}, kLeave}));
}

TEST_F(WiFiModuleSteps, ServerModeSendsNoScaleSettingWhenTheModuleRefuses) {
  wifi_.SetValue("clientport", "8080");
  transport_.ReplyTo("AT+SAVETRANSLINK=0\r\n", {"\r\nERROR\r\n"});
  EXPECT_FALSE(wifi_.SetValue("client", "disable"));
  EXPECT_EQ(transport_.Sent(), Join({kEnter, {"AT+SAVETRANSLINK=0\r\n"}, kLeave}));
}

TEST_F(WiFiModuleSteps, ClientModeSendsNoAtCommandWhenTheScaleRefusesItsSetting) {
  wifi_.SetValue("clientip", "127.0.0.20");
  wifi_.SetValue("clientport", "5000");
  transport_.ReplyTo("Swifisrv=0\r\n", {"ES\r\n"});
  EXPECT_FALSE(wifi_.SetValue("client", "enable"));
  EXPECT_EQ(transport_.Sent(), Join({kEnter, kLeave, {"Swifisrv=0\r\n"}}));
}

TEST_F(WiFiModuleSteps, TheScanReplyIsNotPrefixedByAnEarlierReply) {
  transport_.ReplyTo("AT+CWDHCP_DEF?\r\n", {"+CWDHCP_DEF:3\r\n"});
  transport_.ReplyTo("AT+CWLAP\r\n", {"+CWLAP:(3,\"ZEFO\",-50,\"a0:20:a6:11:22:33\",6)\r\n\r\nOK\r\n"});
  ASSERT_STREQ(wifi_.GetValue("dhcp"), "+CWDHCP_DEF:3\r\n");
  EXPECT_STREQ(wifi_.GetValue("networks"), "+CWLAP:(3,\"ZEFO\",-50,\"a0:20:a6:11:22:33\",6)\r\n\r\nOK\r\n");
}

// One WiFi operation, with what it needs stored first; true when it
// succeeded (SetValue) or answered a text (GetValue).
struct Operation {
  const char* name;
  std::function<bool(WiFiModule&)> run;
};

void PrintTo(const Operation& operation, std::ostream* out) { *out << operation.name; }

std::string OperationName(const ::testing::TestParamInfo<Operation>& info) { return info.param.name; }

bool Set(WiFiModule& wifi, std::initializer_list<std::pair<const char*, const char*>> pairs) {
  bool result = false;
  for (const auto& [name, value] : pairs) result = wifi.SetValue(name, value);
  return result;
}

const Operation kEveryOperation[] = {
    {"dhcp_on", [](WiFiModule& w) { return w.SetValue("DHCP", "enable"); }},
    {"dhcp_off",
     [](WiFiModule& w) {
       return Set(w, {{"staticip", "127.0.0.5"},
                      {"staticgateway", "127.0.0.1"},
                      {"staticmask", "255.0.0.0"},
                      {"DHCP", "disable"}});
     }},
    {"dhcp_other_value", [](WiFiModule& w) { return w.SetValue("DHCP", "maybe"); }},
    {"join",
     [](WiFiModule& w) {
       return Set(w, {{"ssid", "ZEFO"}, {"password", "pw"}, {"network", "connect"}});
     }},
    {"client_mode",
     [](WiFiModule& w) {
       return Set(w, {{"clientip", "127.0.0.9"}, {"clientport", "5000"}, {"client", "enable"}});
     }},
    {"server_mode",
     [](WiFiModule& w) {
       return Set(w, {{"clientport", "5000"}, {"client", "disable"}});
     }},
    {"scan", [](WiFiModule& w) { return w.GetValue("networks") != nullptr; }},
    {"dhcp_query", [](WiFiModule& w) { return w.GetValue("dhcp") != nullptr; }},
    {"network_query", [](WiFiModule& w) { return w.GetValue("network") != nullptr; }},
    {"address_query", [](WiFiModule& w) { return w.GetValue("dhcpfields") != nullptr; }},
};

class RefusedRelay : public ::testing::TestWithParam<Operation> {};

TEST_P(RefusedRelay, SendsNothingAfterTheRefusalAndKeepsTheRate) {
  ScriptedTransport transport;
  ScriptRelay(transport, "ES\r\n");
  transport.SetParameter("baud", "38400");
  WiFiModule wifi(transport);
  EXPECT_FALSE(GetParam().run(wifi));
  EXPECT_EQ(transport.Sent(), Sent{"Swificfg\r\n"});
  EXPECT_EQ(transport.BaudRate(), 38400);
}

INSTANTIATE_TEST_SUITE_P(EveryOperation, RefusedRelay, ::testing::ValuesIn(kEveryOperation), OperationName);

// A stored value that cannot go out as it stands.
struct UnsendableCase {
  const char* name;
  const char* field;
  const char* value;
  const char* operation;
  const char* operationValue;
};

void PrintTo(const UnsendableCase& c, std::ostream* out) { *out << c.name; }

class UnsendableValue : public ::testing::TestWithParam<UnsendableCase> {};

TEST_P(UnsendableValue, FailsBeforeAnythingIsSent) {
  ScriptedTransport transport;
  ScriptRelay(transport);
  WiFiModule wifi(transport);
  Set(wifi, {{"ssid", "ZEFO"},
             {"password", "pw"},
             {"clientip", "127.0.0.9"},
             {"clientport", "5000"},
             {"staticip", "127.0.0.5"},
             {"staticgateway", "127.0.0.1"},
             {"staticmask", "255.0.0.0"}});
  const auto& c = GetParam();
  ASSERT_TRUE(wifi.SetValue(c.field, c.value));
  EXPECT_FALSE(wifi.SetValue(c.operation, c.operationValue));
  EXPECT_TRUE(transport.Sent().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Values, UnsendableValue,
    ::testing::Values(UnsendableCase{"client_port_with_a_parameter", "clientport", "80,1", "client", "enable"},
                      UnsendableCase{"client_port_empty", "clientport", "", "client", "enable"},
                      UnsendableCase{"client_port_a_name", "clientport", "http", "client", "enable"},
                      UnsendableCase{"server_port_not_a_number", "clientport", "80\r\nSJ", "client", "disable"},
                      UnsendableCase{"client_address_with_a_line_end", "clientip", "1.2.3.4\r\nAT+RST", "client",
                                     "enable"},
                      UnsendableCase{"ssid_with_a_line_end", "ssid", "ZEFO\r\nAT+RST", "network", "connect"},
                      UnsendableCase{"password_with_a_line_feed", "password", "pw\n", "network", "connect"},
                      UnsendableCase{"bssid_with_escape", "bssid", "\x1b", "network", "connect"},
                      UnsendableCase{"static_address_with_a_line_end", "staticip", "127.0.0.5\r", "DHCP", "disable"}),
    [](const ::testing::TestParamInfo<UnsendableCase>& tested) { return std::string(tested.param.name); });

// Through the scale interface.
class ScaleWiFi : public ::testing::Test {
 protected:
  ScaleWiFi() {
    auto owned = std::make_unique<ScriptedTransport>();
    transport_ = owned.get();
    ScriptRelay(*transport_);
    scale_.UseTransport(std::move(owned));
  }

  CZEFOScale scale_;
  ScriptedTransport* transport_;
};

TEST_F(ScaleWiFi, WithoutAConnectionThereIsNothingToConfigure) {
  EXPECT_FALSE(scale_.SetWiFiParameter("ssid", "ZEFO"));
  EXPECT_EQ(scale_.GetWiFiParameter("workmode"), nullptr);
  ASSERT_TRUE(scale_.Connect());
  EXPECT_TRUE(scale_.SetWiFiParameter("ssid", "ZEFO"));
  ASSERT_TRUE(scale_.Disconnect());
  EXPECT_FALSE(scale_.SetWiFiParameter("ssid", "ZEFO"));
  EXPECT_EQ(scale_.GetWiFiParameter("workmode"), nullptr);
  EXPECT_TRUE(transport_->Sent().empty());
}

std::atomic<int> readingsSeen{0};
void CountReading(WeightReading) { readingsSeen.fetch_add(1); }

TEST_F(ScaleWiFi, AnOperationTakesTheTransportFromARunningListener) {
  ASSERT_TRUE(scale_.Connect());
  readingsSeen.store(0);
  // A standing reading request: its listener reads every line that comes.
  ASSERT_TRUE(scale_.StartSI(CountReading, 0));
  ASSERT_TRUE(transport_->WaitForSent(1, seconds(10)));
  // Replies that come a little later find both readers waiting, if both
  // are still there.
  using std::chrono::milliseconds;
  transport_->ReplyTo("SJ\r\n", {"MJ\r\n"}, milliseconds(30));
  transport_->ReplyTo("Swifisrv=?\r\n", {"Mwifisrv=0\r\n"}, milliseconds(30));
  for (int round = 0; round < 5; ++round) {
    EXPECT_STREQ(scale_.GetWiFiParameter("workmode"), "Mwifisrv=0\r\n");
  }
  EXPECT_EQ(readingsSeen.load(), 0);
  scale_.StopListener();
}

constexpr const char* kPassword = "Sekretne-Haslo-7";

// The password goes to the module in its join command and nowhere else:
// not back to the caller under any spelling of its name, nor into the
// last error when the join fails.
TEST_F(ScaleWiFi, ThePasswordNeverComesBackOut) {
  ASSERT_TRUE(scale_.Connect());
  ASSERT_TRUE(scale_.SetWiFiParameter("ssid", "ZEFO"));
  ASSERT_TRUE(scale_.SetWiFiParameter("password", kPassword));
  for (const char* name : {"password", "Password", "PASSWORD"}) {
    const char* answer = scale_.GetWiFiParameter(name);
    EXPECT_TRUE(answer == nullptr || std::string(answer).find(kPassword) == std::string::npos) << name;
  }
  transport_->ReplyTo("AT+CWMODE_DEF=1\r\n", {"\r\nOK\r\n"});
  transport_->ReplyTo("AT+CWMODE_CUR=1\r\n", {"\r\nOK\r\n"});
  const std::string join = std::string(R"(AT+CWJAP_DEF="ZEFO",")") + kPassword + "\"\r\n";
  transport_->ReplyTo(join, {"FAIL\r\n"});
  EXPECT_FALSE(scale_.SetWiFiParameter("network", "connect"));
  const char* lastError = scale_.GetParameter("lasterror");
  ASSERT_NE(lastError, nullptr);
  EXPECT_EQ(std::string(lastError).find(kPassword), std::string::npos);
  EXPECT_EQ(transport_->SentCount(join), 1);
}

// A secret's buffer holds nothing of it once it is replaced or wiped.
TEST(SecretText, ReplacedAndWipedTextsLeaveNoByteBehind) {
  SecretText secret;
  secret.Assign(kPassword);
  const char* buffer = secret.Text().data();
  const std::size_t room = secret.Text().capacity();
  secret.Assign("x");
  // A shorter text reuses the buffer: all of it past the new text is zero.
  ASSERT_EQ(secret.Text().data(), buffer);
  EXPECT_EQ(std::string(buffer + 1, room - 1), std::string(room - 1, '\0'));
  secret.Wipe();
  EXPECT_TRUE(secret.Text().empty());
  EXPECT_EQ(std::string(buffer, room), std::string(room, '\0'));
}

}  // namespace
}  // namespace zefo
