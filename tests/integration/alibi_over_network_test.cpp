#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/zefo_scale.h"
#include "expected_record.h"
#include "read_journal.h"
#include "zefosim/virtual_scale.h"

// Whole alibi reads from the virtual scale over the network, through the
// scale object as callers drive it: every record exactly, in order, and
// every read ending with one final status.
namespace zefo {
namespace {

using namespace std::chrono_literals;
using testing::ReadJournal;

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr std::uint64_t kLargeListing = 20'000;  // sanitizers slow every step
#else
constexpr std::uint64_t kLargeListing = 100'000;
#endif

std::vector<int> Read(CZEFOScale& scale, std::chrono::seconds timeout = 60s) {
  ReadJournal::Clear();
  EXPECT_TRUE(scale.ReadAlibi(ReadJournal::OnProgress, ReadJournal::OnStatus));
  const auto statuses = ReadJournal::WaitForFinalStatus(timeout);
  // A second final status would come from a listener that goes on, or
  // from the stop.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(ReadJournal::Statuses(), statuses) << "a status after the final one";
  scale.StopListener();
  EXPECT_EQ(ReadJournal::Statuses(), statuses) << "a status when the listener was stopped";
  return statuses;
}

void ConnectTo(CZEFOScale& scale, const char* protocol, std::uint16_t port) {
  scale.SetConnectionKind(2);
  ASSERT_TRUE(scale.SetParameter("protokol", protocol));
  ASSERT_TRUE(scale.SetParameter("ip", "127.0.0.1"));
  ASSERT_TRUE(scale.SetParameter("port", std::to_string(port).c_str()));
  ASSERT_TRUE(scale.Connect()) << scale.GetParameter("lasterror");
}

// Every record, field by field, against what the simulator sent.
void ExpectAllRecords(CZEFOScale& scale, const zefosim::VirtualScale& simulator) {
  const auto lines = simulator.recordLines();
  ASSERT_EQ(scale.GetAlibiRecordCount(), static_cast<std::int64_t>(lines.size()));
  std::size_t mismatches = 0;
  for (std::size_t i = 0; i < lines.size() && mismatches < 5; ++i) {
    if (!testing::SameRecord(scale.GetAlibiRecord(static_cast<std::int64_t>(i + 1)),
                             testing::ExpectRecordLine(lines[i]))) {
      ++mismatches;
    }
  }
  EXPECT_EQ(mismatches, 0u);
  EXPECT_THROW(scale.GetAlibiRecord(static_cast<std::int64_t>(lines.size() + 1)), std::out_of_range);
}

TEST(AlibiOverNetwork, LargeListingOverTcpArrivesIntact) {
  zefosim::Options options;
  options.records = kLargeListing;
  options.seed = 11;
  zefosim::VirtualScale simulator(options);
  CZEFOScale scale;
  ConnectTo(scale, "tcp", simulator.listenTcp("127.0.0.1"));
  ASSERT_EQ(Read(scale, 300s), (std::vector<int>{0, 1}));
  ExpectAllRecords(scale, simulator);
  const auto progress = ReadJournal::Progress();
  ASSERT_EQ(progress.size(), kLargeListing);
  EXPECT_EQ(progress.front(), 0.0);
  EXPECT_LT(progress.back(), 1.0);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));

  const DeviceInfo info = scale.GetDeviceInfo();
  const auto header = simulator.headerLines();
  EXPECT_EQ(info.info5, header.at(4));
  EXPECT_STREQ(info.type, options.identity.type.c_str());
  EXPECT_EQ(info.serialNumber, std::stoi(options.identity.serialNumber));
  EXPECT_TRUE(scale.Disconnect());
}

// A scale that misbehaves: how the read must end, and how many records
// it keeps.
struct FaultCase {
  const char* name;
  void (*spoil)(zefosim::Faults&);
  std::vector<int> statuses;
  std::int64_t recordsKept;  // -1: all of them, intact
};

void PrintTo(const FaultCase& fault, std::ostream* out) { *out << fault.name; }

class AlibiFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(AlibiFault, EndsAsExpectedWithoutHanging) {
  zefosim::Options options;
  options.records = 20;
  options.seed = 3;
  GetParam().spoil(options.faults);
  zefosim::VirtualScale simulator(options);
  CZEFOScale scale;
  ConnectTo(scale, "tcp", simulator.listenTcp("127.0.0.1"));
  const auto statuses = Read(scale);
  EXPECT_EQ(statuses, GetParam().statuses);
  if (GetParam().recordsKept < 0) {
    ExpectAllRecords(scale, simulator);
  } else {
    // Records stored before the fault stay readable.
    const auto lines = simulator.recordLines();
    for (std::int64_t i = 1; i <= GetParam().recordsKept; ++i) {
      testing::SameRecord(scale.GetAlibiRecord(i),
                          testing::ExpectRecordLine(lines.at(static_cast<std::size_t>(i - 1))));
    }
    EXPECT_THROW(scale.GetAlibiRecord(GetParam().recordsKept + 1), std::out_of_range);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, AlibiFault,
    ::testing::Values(FaultCase{"NeverAnswers", [](zefosim::Faults& f) { f.neverAnswer = true; }, {2}, 0},
                      FaultCase{"SilentAtHeaderLine1", [](zefosim::Faults& f) { f.silentAtHeaderLine = 1; }, {2}, 0},
                      FaultCase{"SilentAtHeaderLine2", [](zefosim::Faults& f) { f.silentAtHeaderLine = 2; }, {2}, 0},
                      FaultCase{"SilentAtHeaderLine3", [](zefosim::Faults& f) { f.silentAtHeaderLine = 3; }, {2}, 0},
                      FaultCase{"SilentAtHeaderLine4", [](zefosim::Faults& f) { f.silentAtHeaderLine = 4; }, {2}, 0},
                      FaultCase{"SilentAtHeaderLine5", [](zefosim::Faults& f) { f.silentAtHeaderLine = 5; }, {2}, 0},
                      FaultCase{"StopsAfterRecord7", [](zefosim::Faults& f) { f.stopAfterRecord = 7; }, {0, 2}, 7},
                      FaultCase{"LeavesOutOneAnswer", [](zefosim::Faults& f) { f.skipAnswerAtRecord = 4; }, {0, 1}, -1},
                      FaultCase{"TricklesBytes", [](zefosim::Faults& f) { f.trickle = true; }, {0, 1}, -1},
                      FaultCase{"UnreadableCount", [](zefosim::Faults& f) { f.badCount = true; }, {2}, 0},
                      FaultCase{
                          "UnreadableRecordNumber", [](zefosim::Faults& f) { f.badRecordNumberAt = 5; }, {0, 2}, 4}),
    [](const ::testing::TestParamInfo<FaultCase>& fault) { return std::string(fault.param.name); });

TEST(AlibiOverNetwork, RecordWithoutItsLastFieldDoesNotStopTheListing) {
  zefosim::Options options;
  options.records = 10;
  options.faults.missingFieldAt = 3;
  zefosim::VirtualScale simulator(options);
  CZEFOScale scale;
  ConnectTo(scale, "tcp", simulator.listenTcp("127.0.0.1"));
  ASSERT_EQ(Read(scale), (std::vector<int>{0, 1}));
  const auto lines = simulator.recordLines();
  ASSERT_EQ(scale.GetAlibiRecordCount(), 10);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i == 2) continue;  // the spoilt line
    testing::SameRecord(scale.GetAlibiRecord(static_cast<std::int64_t>(i + 1)), testing::ExpectRecordLine(lines[i]));
  }
}

}  // namespace
}  // namespace zefo
