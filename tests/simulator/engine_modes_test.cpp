#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <string>

#include "engine_rig.h"

namespace zefosim::testing {
namespace {

struct Acknowledgement {
  const char* request;
  const char* reply;
};

void PrintTo(const Acknowledgement& a, std::ostream* os) {
  const std::string request = a.request;
  *os << request.substr(0, request.find('\r'));
}

class AcknowledgedCommand : public ::testing::TestWithParam<Acknowledgement> {};

TEST_P(AcknowledgedCommand, IsAnsweredWithItsMessage) {
  EngineRig rig;
  EXPECT_EQ(rig.ask(GetParam().request), GetParam().reply);
}

INSTANTIATE_TEST_SUITE_P(Scale, AcknowledgedCommand,
                         ::testing::Values(Acknowledgement{"ST\r\n", "MT\r\n"}, Acknowledgement{"SZ\r\n", "MZ\r\n"},
                                           Acknowledgement{"SS\r\n", "MS\r\n"}, Acknowledgement{"SJ\r\n", "MJ\r\n"},
                                           Acknowledgement{"SL12.5\r\n", "ML\r\n"},
                                           Acknowledgement{"SH1500\r\n", "MH\r\n"},
                                           Acknowledgement{"SL1E-06\r\n", "ML\r\n"},
                                           Acknowledgement{"Swifisrv=0\r\n", "Mwifisrv\r\n"},
                                           Acknowledgement{"Swifisrv=1,5000\r\n", "Mwifisrv\r\n"},
                                           Acknowledgement{"Swifisrv=1,70000\r\n", "ES\r\n"}),
                         [](const ::testing::TestParamInfo<Acknowledgement>& a) {
                           // The request without its line end, other signs than letters and digits as '_'.
                           std::string name = a.param.request;
                           name.erase(name.find('\r'));
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

TEST(DeviceInformation, SevenLinesUnder190Bytes) {
  EngineRig rig;
  const auto reply = rig.ask("SW9\r\n");
  EXPECT_EQ(reply, "ZS600\r\n4107232\r\n2023-05-17\r\nFW 1.42\r\nMax 600kg d=0.1kg\r\n3\r\nOK\r\n");
  EXPECT_LT(reply.size(), 190u);
}

struct ReadingCase {
  const char* name;
  Reading reading;
  const char* siLine;
  const char* sx3Reply;
};

void PrintTo(const ReadingCase& c, std::ostream* os) { *os << c.name; }

class WeightReading : public ::testing::TestWithParam<ReadingCase> {};

// "SI": sign in column 1, magnitude right-aligned in 2 to 10, blank, unit in
// 12 and 13. "Sx3": at most 16 bytes, the number starting after the first
// character and ending before the last two.
TEST_P(WeightReading, KeepsItsColumns) {
  Options options;
  options.reading = GetParam().reading;
  EngineRig rig(options);
  const auto si = rig.ask("SI\r\n");
  EXPECT_EQ(si, GetParam().siLine);
  const auto magnitude = std::strtod(si.substr(1, 10).c_str(), nullptr);
  EXPECT_DOUBLE_EQ(si[0] == '-' ? -magnitude : magnitude, GetParam().reading.value);

  const auto sx3 = rig.ask("Sx3\r\n");
  EXPECT_EQ(sx3, GetParam().sx3Reply);
  EXPECT_LE(sx3.size(), 16u);
  const auto trimmed = sx3.substr(0, sx3.size() - 2);
  EXPECT_DOUBLE_EQ(std::strtod(trimmed.substr(1, trimmed.size() - 3).c_str(), nullptr), GetParam().reading.value);
}

INSTANTIATE_TEST_SUITE_P(
    Scale, WeightReading,
    ::testing::Values(ReadingCase{"StableKilograms", {12.5, 2, "kg", true}, "     12.50 kg\r\n", "H   12.50 kgS\r\n"},
                      ReadingCase{"NegativeGrams", {-3.25, 3, "g", false}, "-    3.250 g \r\n", "H  -3.250 g\r\n"},
                      ReadingCase{
                          "ThreeLetterUnit", {1234.5, 1, "ozt", true}, "    1234.5 ozt\r\n", "H  1234.5 oztS\r\n"}),
    [](const ::testing::TestParamInfo<ReadingCase>& c) { return std::string(c.param.name); });

struct FirmwareCase {
  const char* name;
  FirmwareAnswer answer;
  std::vector<const char*> replies;  // to lines 1, 2, 3, 4 as they arrive
};

void PrintTo(const FirmwareCase& c, std::ostream* os) { *os << c.name; }

class FirmwareScript : public ::testing::TestWithParam<FirmwareCase> {};

TEST_P(FirmwareScript, AnswersLineTwoAsScripted) {
  Options options;
  options.faults.firmwareLine = 2;
  options.faults.firmwareAnswer = GetParam().answer;
  EngineRig rig(options);
  EXPECT_EQ(rig.ask("Sfirmwupd\r\n"), "Mfirmwupd\r\n");
  const char* lines[] = {":100000\r\n", ":100010\r\n", ":100010\r\n", ":100020\r\n"};
  for (std::size_t i = 0; i < GetParam().replies.size(); ++i) {
    EXPECT_EQ(rig.ask(lines[i]), GetParam().replies[i]) << "line " << i + 1;
  }
  EXPECT_EQ(rig.device->firmwareLines().size(), GetParam().replies.size());
  EXPECT_EQ(rig.device->firmwareLines().front(), ":100000");
}

INSTANTIATE_TEST_SUITE_P(
    Scale, FirmwareScript,
    ::testing::Values(FirmwareCase{"RetryOnce", FirmwareAnswer::retryOnce, {"f1\r\n", "f2\r\n", "f1\r\n", "f1\r\n"}},
                      FirmwareCase{"RetryAlways", FirmwareAnswer::retryAlways, {"f1\r\n", "f2\r\n", "f2\r\n"}},
                      FirmwareCase{"SilentOnce", FirmwareAnswer::silentOnce, {"f1\r\n", "", "f1\r\n", "f1\r\n"}},
                      FirmwareCase{"SilentAlways", FirmwareAnswer::silentAlways, {"f1\r\n", "", ""}},
                      FirmwareCase{"Stop", FirmwareAnswer::stop, {"f1\r\n", "f3\r\n"}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(FirmwareUpload, StopReturnsToScaleModeAndEscapeDoesToo) {
  Options options;
  options.faults.firmwareLine = 1;
  options.faults.firmwareAnswer = FirmwareAnswer::stop;
  EngineRig rig(options);
  rig.ask("Sfirmwupd\r\n");
  EXPECT_EQ(rig.ask(":00000001FF\r\n"), "f3\r\n");
  EXPECT_EQ(rig.ask("ST\r\n"), "MT\r\n");

  EngineRig plain;
  plain.ask("Sfirmwupd\r\n");
  EXPECT_EQ(plain.ask("ST\r\n"), "f1\r\n") << "in update mode every line is firmware";
  EXPECT_EQ(plain.ask("\x1bST\r\n"), "MT\r\n");
}

class WifiRelay : public ::testing::Test {
 protected:
  WifiRelay() : rig(makeOptions()) { EXPECT_EQ(rig.ask("Swificfg\r\n"), "Mwificfg\r\n"); }

  static Options makeOptions() {
    Options options;
    options.wifi.networks.push_back({"Lab \"A\",2", "a0:20:a6:00:00:01", -55, 3, 3});
    options.wifi.joinSsid = "Lab \"A\",2";
    options.wifi.joinPassword = "p\\w,\"x";
    return options;
  }

  EngineRig rig;
};

TEST_F(WifiRelay, EnterSequenceGetsTheRepliesTheHostWaitsFor) {
  EXPECT_EQ(rig.ask("+++"), "CLOSED\r\n");
  EXPECT_EQ(rig.ask("AT\r\n"), "\r\nOK\r\n");
  EXPECT_EQ(rig.ask("ATE0\r\n"), "\r\nOK\r\n");
  EXPECT_EQ(rig.ask("AT+CWMODE_DEF=1\r\n"), "\r\nOK\r\n");
  EXPECT_EQ(rig.ask("AT+CWMODE_CUR=4\r\n"), "\r\nERROR\r\n");
  EXPECT_EQ(rig.ask("AT+NONSENSE\r\n"), "\r\nERROR\r\n");
}

TEST_F(WifiRelay, JoinReadsEscapedQuotedFields) {
  EXPECT_EQ(rig.ask("AT+CWJAP_DEF=\"Lab \\\"A\\\",2\",\"wrong\"\r\n"), "+CWJAP:2\r\n\r\nFAIL\r\n");
  EXPECT_EQ(rig.ask("AT+CWJAP_DEF=\"Lab \\\"A\\\",2\",\"p\\\\w\\,\\\"x\"\r\n"),
            "WIFI CONNECTED\r\nWIFI GOT IP\r\n\r\nOK\r\n");
  EXPECT_EQ(rig.device->wifi().joinedSsid, "Lab \"A\",2");
  EXPECT_EQ(rig.ask("AT+CWJAP_DEF=\"Lab \\\"A\\\",2\",\"p\\\\w\\,\\\"x\",\"a0:20:a6:99:99:99\"\r\n"),
            "+CWJAP:3\r\n\r\nFAIL\r\n")
      << "a bssid that is not the network's";
  EXPECT_EQ(rig.ask("AT+CWJAP_DEF=\"unterminated\r\n"), "\r\nERROR\r\n");
}

TEST_F(WifiRelay, ScanListsEveryNetworkThenOk) {
  const auto reply = rig.ask("AT+CWLAP\r\n");
  EXPECT_NE(reply.find("+CWLAP:(3,\"ZEFO-Office\",-48,\"a0:20:a6:11:22:33\",6)\r\n"), std::string::npos);
  EXPECT_NE(reply.find("\"Warehouse\""), std::string::npos);
  EXPECT_TRUE(reply.ends_with("\r\nOK\r\n"));
}

TEST_F(WifiRelay, DhcpStaticAddressAndLinkSettingsAreKept) {
  EXPECT_EQ(rig.ask("AT+CWDHCP_DEF?\r\n"), "+CWDHCP_DEF:3\r\n\r\nOK\r\n");
  EXPECT_EQ(rig.ask("AT+CWDHCP_DEF=1,0\r\n"), "\r\nOK\r\n");
  EXPECT_EQ(rig.ask("AT+CIPSTA_DEF=\"10.0.0.5\",\"10.0.0.1\",\"255.255.255.0\"\r\n"), "\r\nOK\r\n");
  EXPECT_EQ(rig.ask("AT+CIPSTA_DEF=\"10.0.0.999\"\r\n"), "\r\nERROR\r\n");
  EXPECT_EQ(rig.ask("AT+CIPSTA_DEF?\r\n"),
            "+CIPSTA_DEF:ip:\"10.0.0.5\"\r\n+CIPSTA_DEF:gateway:\"10.0.0.1\"\r\n"
            "+CIPSTA_DEF:netmask:\"255.255.255.0\"\r\n\r\nOK\r\n");
  EXPECT_EQ(rig.ask("AT+SAVETRANSLINK=1,\"10.0.0.9\",5000\r\n"), "\r\nOK\r\n");
  EXPECT_EQ(rig.ask("AT+SAVETRANSLINK=1,\"10.0.0.9\",port\r\n"), "\r\nERROR\r\n");
  const auto wifi = rig.device->wifi();
  EXPECT_FALSE(wifi.stationDhcp);
  EXPECT_EQ(wifi.staticGateway, "10.0.0.1");
  EXPECT_EQ(wifi.transparentLink, "10.0.0.9,5000");
  EXPECT_EQ(rig.ask("AT+SAVETRANSLINK=0\r\n"), "\r\nOK\r\n");
  EXPECT_EQ(rig.device->wifi().transparentLink, "");
}

TEST_F(WifiRelay, EscapeReturnsToScaleModeMidStream) {
  EXPECT_EQ(rig.ask("AT+CWMO\x1bSJ\r\n"), "MJ\r\n");
  EXPECT_EQ(rig.engine.mode(), ScaleEngine::Mode::scale);
  EXPECT_EQ(rig.ask("Swifisrv=1,4001\r\nSwifisrv=?\r\n"), "Mwifisrv\r\nMwifisrv=1,4001\r\n");
}

}  // namespace
}  // namespace zefosim::testing

namespace zefosim::testing {
namespace {

TEST(WifiRelayLog, RecordsWhatTheModuleHeard) {
  EngineRig rig;
  rig.ask("ST\r\n");
  rig.ask("Swificfg\r\n");
  rig.ask("+++");
  rig.ask("AT\r\nAT+CWJAP_DEF=\"a\\\"b\",\"pw\"\r\n");
  rig.ask("\x1bSJ\r\n");
  EXPECT_EQ(rig.device->wifiCommands(), (std::vector<std::string>{"+++", "AT", "AT+CWJAP_DEF=\"a\\\"b\",\"pw\""}));
}

TEST(WifiRelayLog, AScaleWithoutRelayRefusesAndStaysAScale) {
  Options options;
  options.faults.refuseWifiConfig = true;
  EngineRig rig(options);
  EXPECT_EQ(rig.ask("Swificfg\r\n"), "ES\r\n");
  EXPECT_EQ(rig.ask("AT\r\n"), "ES\r\n");
  EXPECT_EQ(rig.ask("ST\r\n"), "MT\r\n");
  EXPECT_TRUE(rig.device->wifiCommands().empty());
}

class LineRate : public ::testing::Test {
 protected:
  LineRate() : rig(withSerialRate()) {
    rig.engine.setLineRate([this] { return rate; });
  }

  static Options withSerialRate() {
    Options options;
    options.serialRate = 9600;
    return options;
  }

  EngineRig rig;
  int rate = 9600;
};

TEST_F(LineRate, TheScaleHearsItsOwnRateAndTheRelayOnly115200) {
  EXPECT_EQ(rig.ask("ST\r\n"), "MT\r\n");
  rate = 115200;
  EXPECT_EQ(rig.ask("ST\r\n"), "") << "the scale at its own rate hears noise";
  rate = 9600;
  EXPECT_EQ(rig.ask("Swificfg\r\n"), "Mwificfg\r\n");
  EXPECT_EQ(rig.ask("AT\r\n"), "") << "the module at 115200 hears noise";
  rate = 115200;
  EXPECT_EQ(rig.ask("AT\r\n"), "\r\nOK\r\n");
  rig.ask("\x1b");
  rate = 9600;
  EXPECT_EQ(rig.ask("SJ\r\n"), "MJ\r\n");
  EXPECT_EQ(rig.device->wifiCommands(), std::vector<std::string>{"AT"});
}

TEST_F(LineRate, TheUpdateModeHearsOnly115200AndKeepsEveryStep) {
  EXPECT_EQ(rig.ask("Sfirmwupd\r\n"), "Mfirmwupd\r\n");
  EXPECT_EQ(rig.ask("line 1\r\n"), "") << "the loader at 9600 hears noise";
  rate = 115200;
  EXPECT_EQ(rig.ask("line 1\r\n"), "f1\r\n");
  EXPECT_EQ(rig.device->firmwareLines(), std::vector<std::string>{"line 1"});
  const auto events = rig.device->firmwareEvents();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].text, "Sfirmwupd");
  EXPECT_EQ(events[0].rate, 9600);
  EXPECT_FALSE(events[1].heard);
  EXPECT_EQ(events[1].rate, 9600);
  EXPECT_TRUE(events[2].heard);
  EXPECT_EQ(events[2].text, "line 1");
  EXPECT_EQ(events[2].rate, 115200);
  EXPECT_LE(events[0].at, events[2].at);
}

TEST_F(LineRate, ARateThatCannotBeToldIsHeard) {
  rate = 0;
  EXPECT_EQ(rig.ask("ST\r\n"), "MT\r\n");
}

}  // namespace
}  // namespace zefosim::testing
