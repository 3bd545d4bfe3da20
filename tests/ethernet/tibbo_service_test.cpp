#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "case_names.h"
#include "net_peers.h"
#include "parameter_answer.h"
#include "transports/ethernet.h"
#include "zefosim/virtual_scale.h"

namespace zefo::testing {
namespace {

using Commands = std::vector<std::string>;

void Configure(CEthernet& transport, const std::string& ip, std::uint16_t port, const char* protocol) {
  ASSERT_TRUE(transport.SetParameter("ip", ip.c_str()));
  ASSERT_TRUE(transport.SetParameter("port", std::to_string(port).c_str()));
  ASSERT_TRUE(transport.SetParameter("protokol", protocol));
}

// A connection over TCP to the virtual scale behind its module on a
// loopback address of its own, with the service channel on port 65535.
class ModuleServiceOnTheVirtualScale : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string address = LoopbackAddress(0);
    const auto port = scale_.listenTcp(address);
    scale_.serveModule(address);
    Configure(transport_, address, port, "tcp");
    ASSERT_TRUE(transport_.Open());
  }

  TemporaryWorkingDirectory directory_;
  zefosim::VirtualScale scale_{zefosim::Options{}};
  CEthernet transport_;
};

struct SetCase {
  const char* name;
  const char* value;
  bool accepted;
  Commands sent;
  int rateAfter;  // the rate the transport holds afterwards
};

std::ostream& operator<<(std::ostream& out, const SetCase& c) { return out << c.name << '=' << c.value; }

class ModuleServiceSet : public ModuleServiceOnTheVirtualScale, public ::testing::WithParamInterface<SetCase> {};

TEST_P(ModuleServiceSet, SendsTheModuleItsCodeAndAnswersItsVerdict) {
  const SetCase& c = GetParam();
  EXPECT_EQ(transport_.SetParameter(c.name, c.value), c.accepted);
  EXPECT_EQ(scale_.moduleCommands(), c.sent);
  EXPECT_EQ(transport_.BaudRate(), c.rateAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, ModuleServiceSet,
    ::testing::Values(SetCase{"baud", "9600", true, {"PBR3"}, 9600}, SetCase{"baud", "115200", true, {"PBR7"}, 115200},
                      SetCase{"baud", "57600", true, {"PBR6"}, 57600}, SetCase{"baud", "1200", true, {"PBR0"}, 1200},
                      // Not a rate of the table: the stored rate's code goes again.
                      SetCase{"baud", "14400", true, {"PBR3"}, 9600}, SetCase{"baud", "fast", true, {"PBR3"}, 9600},
                      SetCase{"parity", "E", true, {"PPR1"}, 9600}, SetCase{"parity", "O", true, {"PPR2"}, 9600},
                      SetCase{"parity", "N", true, {"PPR0"}, 9600}, SetCase{"parity", "e", false, {}, 9600},
                      SetCase{"parity", "EE", false, {}, 9600}),
    [](const ::testing::TestParamInfo<SetCase>& c) { return ParameterCaseName(c.param.name, c.param.value); });

struct ReadCase {
  const char* name;
  const char* answer;
  Commands sent;
};

std::ostream& operator<<(std::ostream& out, const ReadCase& c) { return out << c.name; }

class ModuleServiceRead : public ModuleServiceOnTheVirtualScale, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ModuleServiceRead, AsksTheModule) {
  EXPECT_EQ(Parameter(transport_, GetParam().name), GetParam().answer);
  EXPECT_EQ(scale_.moduleCommands(), GetParam().sent);
}

INSTANTIATE_TEST_SUITE_P(Reads, ModuleServiceRead,
                         ::testing::Values(ReadCase{"baud", "9600", {"L", "GBR", "O"}},
                                           ReadCase{"mac", "0.36.119.87.3.211", {"X"}},
                                           ReadCase{"owner", "ZEFO", {"X"}}, ReadCase{"firmVer", "3.66", {"V"}}),
                         [](const ::testing::TestParamInfo<ReadCase>& c) { return std::string(c.param.name); });

TEST_F(ModuleServiceOnTheVirtualScale, EndsWithTheConnection) {
  ASSERT_TRUE(transport_.Close());
  EXPECT_FALSE(transport_.SetParameter("baud", "9600"));
  EXPECT_EQ(Parameter(transport_, "owner"), "?");
  EXPECT_TRUE(scale_.moduleCommands().empty());
}

// On port 65535 the data channel is the service channel: there is no
// service, and only the firmware version is asked, through the data channel.
TEST(ModuleServicePort, OnTheServicePortOnlyTheVersionIsAsked) {
  TemporaryWorkingDirectory directory;
  zefosim::VirtualScale scale{zefosim::Options{}};
  const std::string address = LoopbackAddress(0);
  scale.serveModule(address);
  CEthernet transport;
  Configure(transport, address, 65535, "udp");
  ASSERT_TRUE(transport.Open());
  EXPECT_FALSE(transport.SetParameter("baud", "9600"));
  EXPECT_FALSE(transport.SetParameter("parity", "E"));
  EXPECT_EQ(Parameter(transport, "owner"), "?");
  EXPECT_EQ(Parameter(transport, "mac"), "?");
  EXPECT_EQ(Parameter(transport, "baud"), "?");
  EXPECT_EQ(Parameter(transport, "firmVer"), "3.66");
  EXPECT_EQ(scale.moduleCommands(), Commands{"V"});
}

// Modules scripted by the test, for replies the virtual module never gives.
class ScriptedModuleService : public ::testing::Test {
 protected:
  void Connect() {
    // UDP connects nothing, so no scale needs to be there for the service to work.
    Configure(transport_, moduleAddress_, 4001, "udp");
    ASSERT_TRUE(transport_.Open());
  }

  TemporaryWorkingDirectory directory_;
  const std::string moduleAddress_ = LoopbackAddress(0);
  CEthernet transport_;
};

struct VerdictCase {
  const char* what;
  std::optional<std::string> reply;
  bool accepted;
  // No reply of one character, as good as silence: the switch is asked again.
  bool askedAgain;
};

std::ostream& operator<<(std::ostream& out, const VerdictCase& c) { return out << c.what; }

class ModuleVerdict : public ScriptedModuleService, public ::testing::WithParamInterface<VerdictCase> {};

TEST_P(ModuleVerdict, OnlyAWholeAMeansAccepted) {
  const auto reply = GetParam().reply;
  ScriptedModule module(moduleAddress_, [reply](const Datagram& command, UdpPeer& socket) {
    if (reply) socket.SendTo(*reply, command.address, command.port);
  });
  Connect();
  EXPECT_EQ(transport_.SetParameter("baud", "9600"), GetParam().accepted);
  // What is no answer has the rate switch asked again: it may have been lost.
  const auto commands = module.Commands();
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "PBR3"), static_cast<long>(commands.size()));
  EXPECT_EQ(commands.size() > 1, GetParam().askedAgain) << commands.size();
}

INSTANTIATE_TEST_SUITE_P(Replies, ModuleVerdict,
                         ::testing::Values(VerdictCase{"Accepted", "A", true, false},
                                           VerdictCase{"Refused", "F", false, false},
                                           VerdictCase{"MoreThanA", "AA", false, true},
                                           VerdictCase{"LowerCase", "a", false, false},
                                           VerdictCase{"Silent", std::nullopt, false, true}),
                         [](const auto& testInfo) { return std::string(testInfo.param.what); });

// The module accepts the first command and then falls silent: the second
// command has no reply of its own and must not borrow the first one's.
TEST_F(ScriptedModuleService, ACommandIsJudgedOnItsOwnReplyOnly) {
  ScriptedModule module(moduleAddress_, [answered = false](const Datagram& command, UdpPeer& socket) mutable {
    if (!answered) socket.SendTo("A", command.address, command.port);
    answered = true;
  });
  Connect();
  EXPECT_TRUE(transport_.SetParameter("parity", "E"));
  EXPECT_FALSE(transport_.SetParameter("baud", "9600"));
  const auto commands = module.Commands();
  ASSERT_GE(commands.size(), 2u);
  EXPECT_EQ(commands[0], "PPR1");
  // The unanswered rate switch is asked again, never judged on the old reply.
  EXPECT_EQ(std::count(commands.begin() + 1, commands.end(), "PBR3"), static_cast<long>(commands.size() - 1));
  EXPECT_NE(std::string(transport_.GetParameter("lasterror")).find("did not accept the serial rate 9600"),
            std::string::npos);
}

// The module's late acceptance of the login comes just before its answer
// to the next command: only a reply of the right shape answers it.
TEST_F(ScriptedModuleService, ALateAcceptanceDoesNotAnswerAQuery) {
  ScriptedModule module(moduleAddress_, [](const Datagram& command, UdpPeer& socket) {
    if (command.bytes == "GBR") {
      socket.SendTo("A", command.address, command.port);
      socket.SendTo("A3", command.address, command.port);
    } else if (command.bytes == "X") {
      socket.SendTo("A", command.address, command.port);
      socket.SendTo("A0.1.2.3.4.5/OWNER/N", command.address, command.port);
    } else if (command.bytes == "V") {
      socket.SendTo("A0.1.2.3.4.5/OWNER/N", command.address, command.port);
      socket.SendTo("A3.66", command.address, command.port);
    }
  });
  Connect();
  EXPECT_EQ(Parameter(transport_, "baud"), "9600");
  EXPECT_EQ(Parameter(transport_, "owner"), "OWNER");
  EXPECT_EQ(Parameter(transport_, "firmVer"), "3.66");
}

// A status reply of 64 bytes is the module's; one of 65 is nobody's.
TEST_F(ScriptedModuleService, ReplyOfMoreThan64BytesIsDiscarded) {
  const std::string reply64 = "Amac/owner/" + std::string(53, 'N');
  ASSERT_EQ(reply64.size(), 64u);
  ScriptedModule module(moduleAddress_, [&](const Datagram& command, UdpPeer& socket) {
    socket.SendTo(command.bytes == "X" ? reply64 : reply64 + "N", command.address, command.port);
  });
  Connect();
  EXPECT_EQ(Parameter(transport_, "owner"), "owner");  // "X"
  EXPECT_EQ(Parameter(transport_, "firmVer"), "");     // "V": 65 bytes, no reply
}

struct StrangerCase {
  const char* what;
  int address;  // LoopbackAddress(0) is the module's
};

std::ostream& operator<<(std::ostream& out, const StrangerCase& c) { return out << c.what; }

class ModuleStranger : public ScriptedModuleService, public ::testing::WithParamInterface<StrangerCase> {};

// The module itself stays silent; a stranger answers in its place.
TEST_P(ModuleStranger, IsNotTakenForTheModule) {
  UdpPeer stranger(LoopbackAddress(GetParam().address));
  ScriptedModule module(moduleAddress_, [&](const Datagram& command, UdpPeer&) {
    stranger.SendTo("Astranger/STRANGER/N", command.address, command.port);
  });
  Connect();
  EXPECT_EQ(Parameter(transport_, "owner"), "?");
  EXPECT_EQ(module.Commands(), Commands{"X"});
}

INSTANTIATE_TEST_SUITE_P(Strangers, ModuleStranger,
                         ::testing::Values(StrangerCase{"OtherAddress", 1}, StrangerCase{"ModuleAddressOtherPort", 0}),
                         [](const auto& testInfo) { return std::string(testInfo.param.what); });

}  // namespace
}  // namespace zefo::testing
