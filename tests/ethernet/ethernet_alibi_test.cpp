#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/transport_factory.h"
#include "core/zefo_scale.h"
#include "expected_record.h"
#include "net_peers.h"
#include "read_journal.h"
#include "zefosim/virtual_scale.h"

namespace zefo::testing {
namespace {

struct ReadCase {
  const char* name;
  const char* protocol;
  bool randomChunks;  // the scale's replies cut into writes of random size
};

std::ostream& operator<<(std::ostream& out, const ReadCase& c) { return out << c.name; }

class EthernetAlibiRead : public ::testing::TestWithParam<ReadCase> {
 protected:
  TemporaryWorkingDirectory directory_;
};

TEST_P(EthernetAlibiRead, MatchesTheScalesRecords) {
  const std::string protocol = GetParam().protocol;
  zefosim::Options options;
  options.records = 1000;
  options.seed = 7;
  options.faults.randomChunks = GetParam().randomChunks;
  zefosim::VirtualScale scale(options);
  const auto port = protocol == "tcp" ? scale.listenTcp("127.0.0.1") : scale.listenUdp("127.0.0.1");

  CZEFOScale device;
  device.SetConnectionKind(kEthernetKind);
  ASSERT_STREQ(device.GetParameter("ConnectionKind"), "ETH");
  ASSERT_TRUE(device.SetParameter("ip", "127.0.0.1"));
  ASSERT_TRUE(device.SetParameter("port", std::to_string(port).c_str()));
  ASSERT_TRUE(device.SetParameter("protokol", protocol.c_str()));
  ASSERT_TRUE(device.Connect());
  ReadJournal::Clear();
  ASSERT_TRUE(device.ReadAlibi(ReadJournal::OnProgress, ReadJournal::OnStatus));
  ASSERT_EQ(ReadJournal::WaitForFinalStatus(std::chrono::seconds(120)),
            (std::vector<int>{kAlibiHeaderComplete, kAlibiListingComplete}));

  const std::vector<std::string> lines = scale.recordLines();
  ASSERT_EQ(device.GetAlibiRecordCount(), static_cast<std::int64_t>(lines.size()));
  for (std::int64_t index = 1; index <= device.GetAlibiRecordCount(); ++index) {
    if (!SameRecord(device.GetAlibiRecord(index), ExpectRecordLine(lines[static_cast<std::size_t>(index - 1)]))) break;
  }
  EXPECT_TRUE(device.Disconnect());
}

INSTANTIATE_TEST_SUITE_P(Protocols, EthernetAlibiRead,
                         ::testing::Values(ReadCase{"Tcp", "tcp", false}, ReadCase{"Udp", "udp", false},
                                           ReadCase{"TcpInRandomPieces", "tcp", true},
                                           ReadCase{"UdpInRandomPieces", "udp", true}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace zefo::testing
