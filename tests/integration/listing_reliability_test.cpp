#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/zefo_scale.h"
#include "expected_record.h"
#include "platform/com_ports.h"
#include "read_journal.h"
#include "scale_link.h"
#include "zefosim/virtual_scale.h"

// Whole reads from a scale that answers late, in pieces or all at once,
// over TCP and over a pseudo-terminal: every record arrives as sent.
namespace zefo {
namespace {

using namespace std::chrono_literals;
using testing::Link;
using testing::ReadJournal;

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr std::uint64_t kBurstRecords = 20'000;  // sanitizers slow every step
#else
constexpr std::uint64_t kBurstRecords = 100'000;
#endif

std::vector<int> Read(CZEFOScale& scale) {
  ReadJournal::Clear();
  EXPECT_TRUE(scale.ReadAlibi(ReadJournal::OnProgress, ReadJournal::OnStatus));
  auto statuses = ReadJournal::WaitForFinalStatus(300s);
  scale.StopListener();
  return statuses;
}

// How many stored records differ from what the simulator sent (0 when the
// count differs too, which the caller checks first).
std::size_t Mismatches(CZEFOScale& scale, const zefosim::VirtualScale& simulator) {
  const auto lines = simulator.recordLines();
  std::size_t mismatches = 0;
  for (std::size_t i = 0; i < lines.size() && mismatches < 5; ++i) {
    if (!testing::SameRecord(scale.GetAlibiRecord(static_cast<std::int64_t>(i + 1)),
                             testing::ExpectRecordLine(lines[i]))) {
      ++mismatches;
    }
  }
  return mismatches;
}

struct ScaleCase {
  const char* name;
  Link link;
  std::uint64_t records;
  void (*spoil)(zefosim::Faults&);
};

void PrintTo(const ScaleCase& c, std::ostream* out) { *out << c.name; }

class AwkwardScale : public ::testing::TestWithParam<ScaleCase> {
 protected:
  void TearDown() override { ::unsetenv(kComPortsVariable); }
};

TEST_P(AwkwardScale, DeliversEveryRecordAsSent) {
  zefosim::Options options;
  options.records = GetParam().records;
  options.seed = 5;
  GetParam().spoil(options.faults);
  zefosim::VirtualScale simulator(options);
  CZEFOScale scale;
  ASSERT_NO_FATAL_FAILURE(testing::ConnectOver(GetParam().link, scale, simulator, {.baud = "115200"}));
  ASSERT_EQ(Read(scale), (std::vector<int>{kAlibiHeaderComplete, kAlibiListingComplete}));
  ASSERT_EQ(scale.GetAlibiRecordCount(), static_cast<std::int64_t>(GetParam().records));
  EXPECT_EQ(Mismatches(scale, simulator), 0u);
  EXPECT_THROW(scale.GetAlibiRecord(static_cast<std::int64_t>(GetParam().records) + 1), std::out_of_range);
}

// Record 5 comes 250 ms late, after the reader has asked again: from then
// on the scale runs one answer ahead, and each answer comes in two pieces.
// (Late enough for the second request, with room before a second silence
// would end the read on a loaded machine.)
void LateThenSplit(zefosim::Faults& faults) {
  faults.lateAtRecord = 5;
  faults.lateMs = 250;
  faults.splitGapMs = 3;
}

void Burst(zefosim::Faults& faults) { faults.burst = true; }

INSTANTIATE_TEST_SUITE_P(Faults, AwkwardScale,
                         ::testing::Values(ScaleCase{"LateThenSplitOverTcp", Link::tcp, 300, LateThenSplit},
                                           ScaleCase{"LateThenSplitOverPty", Link::pseudoTerminal, 300, LateThenSplit},
                                           ScaleCase{"BurstOverTcp", Link::tcp, kBurstRecords, Burst},
                                           ScaleCase{"BurstOverPty", Link::pseudoTerminal, kBurstRecords, Burst}),
                         [](const ::testing::TestParamInfo<ScaleCase>& c) { return std::string(c.param.name); });

// A window showing records as they arrive reads the store from its own
// thread while the listener still fills it.
TEST(RecordsDuringARead, CanBeFetchedFromAnotherThread) {
  constexpr std::uint64_t kRecords = 20'000;
  zefosim::Options options;
  options.records = kRecords;
  options.seed = 9;
  zefosim::VirtualScale simulator(options);
  const auto lines = simulator.recordLines();
  CZEFOScale scale;
  ASSERT_NO_FATAL_FAILURE(testing::ConnectOver(Link::tcp, scale, simulator));

  std::atomic<bool> done{false};
  std::atomic<std::size_t> fetched{0};
  std::atomic<std::size_t> wrong{0};
  std::thread window([&] {
    std::size_t next = 1;
    while (!done.load()) {
      scale.GetDeviceInfo();
      scale.GetAlibiRecordCount();
      try {
        const AlibiRecord record = scale.GetAlibiRecord(static_cast<std::int64_t>(next));
        if (record.recordNumber != testing::ExpectRecordLine(lines[next - 1]).recordNumber) ++wrong;
        ++fetched;
        if (next < kRecords) ++next;
      } catch (const std::out_of_range&) {
        std::this_thread::yield();  // not stored yet
      }
    }
  });
  const auto statuses = Read(scale);
  done = true;
  window.join();
  ASSERT_EQ(statuses, (std::vector<int>{kAlibiHeaderComplete, kAlibiListingComplete}));
  EXPECT_GT(fetched.load(), 0u);
  EXPECT_EQ(wrong.load(), 0u);
  EXPECT_EQ(Mismatches(scale, simulator), 0u);
}

}  // namespace
}  // namespace zefo
