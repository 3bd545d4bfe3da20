#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "core/alibi_line_format.h"
#include "core/transport_factory.h"
#include "core/zefo_scale.h"
#include "net_peers.h"
#include "zefosim/virtual_scale.h"

namespace zefo::testing {
namespace {

// The read reports through plain function pointers, so its outcome is
// gathered here.
struct ReadJournal {
  std::mutex mutex;  // guards statuses
  std::condition_variable changed;
  std::vector<int> statuses;
};
ReadJournal journal;

void OnProgress(double) {}

void OnStatus(int status) {
  {
    std::lock_guard lock(journal.mutex);
    journal.statuses.push_back(status);
  }
  journal.changed.notify_all();
}

std::vector<int> WaitForFinalStatus() {
  std::unique_lock lock(journal.mutex);
  journal.changed.wait_for(lock, std::chrono::seconds(120),
                           [] { return !journal.statuses.empty() && journal.statuses.back() != kAlibiHeaderComplete; });
  return journal.statuses;
}

void ExpectSameRecord(const AlibiRecord& got, const std::string& line, std::int64_t index) {
  const AlibiRecordFields want = ParseAlibiRecordLine(line);
  SCOPED_TRACE("record " + std::to_string(index) + ": " + line);
  EXPECT_EQ(got.recordNumber, want.recordNumber);
  EXPECT_EQ(std::string(got.date), want.date);
  EXPECT_EQ(std::string(got.time), want.time);
  EXPECT_EQ(got.number, want.number);
  EXPECT_EQ(std::string(got.userId), want.userId);
  EXPECT_EQ(std::string(got.productId), want.productId);
  EXPECT_EQ(got.net, want.net);
  EXPECT_EQ(got.gross, want.gross);
  EXPECT_EQ(got.tare, want.tare);
  EXPECT_EQ(got.unit, want.unit);
  EXPECT_EQ(got.decimals, want.decimals);
  EXPECT_EQ(got.stable, want.stable);
}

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
  journal.statuses.clear();
  ASSERT_TRUE(device.ReadAlibi(OnProgress, OnStatus));
  ASSERT_EQ(WaitForFinalStatus(), (std::vector<int>{kAlibiHeaderComplete, kAlibiListingComplete}));

  const std::vector<std::string> lines = scale.recordLines();
  ASSERT_EQ(device.GetAlibiRecordCount(), static_cast<std::int64_t>(lines.size()));
  for (std::int64_t index = 1; index <= device.GetAlibiRecordCount(); ++index) {
    ExpectSameRecord(device.GetAlibiRecord(index), lines[static_cast<std::size_t>(index - 1)], index);
    if (HasFailure()) break;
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
