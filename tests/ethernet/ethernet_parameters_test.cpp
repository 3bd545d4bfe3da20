#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "case_names.h"
#include "net_peers.h"
#include "parameter_answer.h"
#include "transports/ethernet.h"

namespace zefo::testing {
namespace {

struct SetCase {
  const char* name;
  const char* value;
  bool accepted;
  // What GetParameter answers for `name` afterwards; "<none>" for no answer.
  const char* answer;
};

std::ostream& operator<<(std::ostream& out, const SetCase& c) { return out << c.name << '=' << c.value; }

class EthernetSetParameter : public ::testing::TestWithParam<SetCase> {};

TEST_P(EthernetSetParameter, AcceptsExactlyItsOwnRules) {
  const SetCase& c = GetParam();
  CEthernet transport;
  EXPECT_EQ(transport.SetParameter(c.name, c.value), c.accepted) << c.name << "=" << c.value;
  EXPECT_EQ(AnswerText(transport.GetParameter(c.name)), c.answer);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, EthernetSetParameter,
    ::testing::Values(SetCase{"protokol", "tcp", true, "<none>"}, SetCase{"protokol", "udp", true, "<none>"},
                      SetCase{"protokol", "TCP", false, "<none>"}, SetCase{"routing", "unicast", true, "<none>"},
                      SetCase{"routing", "broadcast", true, "<none>"}, SetCase{"routing", "Broadcast", false, "<none>"},
                      SetCase{"ip", "192.168.1.20", true, "192.168.1.20"},
                      SetCase{"ip", "not checked until Open", true, "not checked until Open"},
                      SetCase{"port", "5000", true, "5000"}, SetCase{"port", "65535", true, "65535"},
                      // Blanks around the number are trimmed at both ends alike.
                      SetCase{"port", " 80", true, "80"}, SetCase{"port", "80 ", true, "80"},
                      SetCase{"port", "\t80\r\n", true, "80"},
                      SetCase{"port", "0", false, "0"}, SetCase{"port", "-7", false, "0"},
                      // Beyond 16 bits the socket would reach another port.
                      SetCase{"port", "70000", false, "0"},
                      // No module service while closed: nobody to pass the rate or parity to.
                      SetCase{"baud", "9600", false, "?"}, SetCase{"parity", "E", false, "<none>"},
                      SetCase{"parity", "e", false, "<none>"}, SetCase{"bits", "8", false, "<none>"},
                      SetCase{"ConnectionKind", "2", false, "<none>"}),
    [](const ::testing::TestParamInfo<SetCase>& c) { return ParameterCaseName(c.param.name, c.param.value); });

struct GetCase {
  const char* name;
  const char* answer;
};

std::ostream& operator<<(std::ostream& out, const GetCase& c) { return out << c.name; }

class EthernetNewTransport : public ::testing::TestWithParam<GetCase> {};

TEST_P(EthernetNewTransport, AnswersItsDefaults) {
  CEthernet transport;
  EXPECT_EQ(AnswerText(transport.GetParameter(GetParam().name)), GetParam().answer) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Defaults, EthernetNewTransport,
                         ::testing::Values(GetCase{"ip", "0"}, GetCase{"port", "0"}, GetCase{"broadcastip", ""},
                                           GetCase{"lasterror", ""}, GetCase{"baud", "?"}, GetCase{"owner", "?"},
                                           GetCase{"mac", "?"}, GetCase{"firmVer", "?"}, GetCase{"parity", "<none>"},
                                           GetCase{"comports", "<none>"}),
                         [](const ::testing::TestParamInfo<GetCase>& c) { return std::string(c.param.name); });

class EthernetPortText : public ::testing::TestWithParam<const char*> {};

TEST_P(EthernetPortText, ThatIsNoWholeNumberThrowsAndKeepsThePort) {
  CEthernet transport;
  ASSERT_TRUE(transport.SetParameter("port", "4001"));
  EXPECT_THROW(transport.SetParameter("port", GetParam()), std::invalid_argument);
  EXPECT_STREQ(transport.GetParameter("port"), "4001");
}

INSTANTIATE_TEST_SUITE_P(NotNumbers, EthernetPortText, ::testing::Values("abc", "12abc", "", "4.5", "99999999999"),
                         [](const ::testing::TestParamInfo<const char*>& text) { return CaseName(text.param); });

// The protocol in force shows at Open: towards a TCP port that refuses,
// TCP fails while UDP (which connects nothing) opens.
struct ProtocolCase {
  std::vector<std::pair<const char*, const char*>> settings;
  bool opensAsUdp;
};

std::ostream& operator<<(std::ostream& out, const ProtocolCase& c) {
  for (const auto& [name, value] : c.settings) out << name << '=' << value << ' ';
  return out;
}

class EthernetProtocolChoice : public ::testing::TestWithParam<ProtocolCase> {
 protected:
  TemporaryWorkingDirectory directory_;
};

TEST_P(EthernetProtocolChoice, FollowsProtokolAndRouting) {
  RefusingPort refusing;
  CEthernet transport;
  transport.SetParameter("ip", "127.0.0.1");
  transport.SetParameter("port", std::to_string(refusing.Port()).c_str());
  for (const auto& [name, value] : GetParam().settings) ASSERT_TRUE(transport.SetParameter(name, value));
  EXPECT_EQ(transport.Open(), GetParam().opensAsUdp);
}

INSTANTIATE_TEST_SUITE_P(Settings, EthernetProtocolChoice,
                         ::testing::Values(ProtocolCase{{}, false}, ProtocolCase{{{"protokol", "udp"}}, true},
                                           ProtocolCase{{{"routing", "broadcast"}}, true},
                                           ProtocolCase{{{"routing", "broadcast"}, {"protokol", "tcp"}}, false},
                                           ProtocolCase{{{"protokol", "udp"}, {"routing", "unicast"}}, true},
                                           ProtocolCase{{{"routing", "broadcast"}, {"routing", "unicast"}}, true}),
                         [](const ::testing::TestParamInfo<ProtocolCase>& c) {
                           std::string name = "defaults";
                           for (const auto& [setting, value] : c.param.settings) {
                             name += "_" + ParameterCaseName(setting, value);
                           }
                           return name;
                         });

}  // namespace
}  // namespace zefo::testing
