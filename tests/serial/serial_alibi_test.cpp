#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "core/alibi_line_format.h"
#include "core/zefo_scale.h"
#include "platform/com_ports.h"
#include "zefosim/virtual_scale.h"

// Whole alibi reads from the virtual scale over a pseudo-terminal, through
// the scale object as the manager drives it.
namespace zefo {
namespace {

using namespace std::chrono_literals;

// The callbacks carry no context: the outcome of the read lives here.
struct ReadOutcome {
  std::mutex mutex;  // guards statuses
  std::condition_variable changed;
  std::vector<int> statuses;
};

ReadOutcome& Outcome() {
  static ReadOutcome outcome;
  return outcome;
}

void OnProgress(double) {}

void OnStatus(int status) {
  auto& outcome = Outcome();
  {
    std::lock_guard lock(outcome.mutex);
    outcome.statuses.push_back(status);
  }
  outcome.changed.notify_all();
}

// The statuses of a read once it has ended (status 1 or 2), or as they
// stand when it did not end in time.
std::vector<int> WaitForTheEnd(std::chrono::seconds timeout) {
  auto& outcome = Outcome();
  std::unique_lock lock(outcome.mutex);
  outcome.changed.wait_for(lock, timeout, [&] {
    return std::any_of(outcome.statuses.begin(), outcome.statuses.end(),
                       [](int status) { return status == kAlibiListingComplete || status == kAlibiFailed; });
  });
  return outcome.statuses;
}

struct ListingCase {
  const char* name;
  std::uint64_t records;
  const char* baud;
  void (*spoil)(zefosim::Faults&);
};

void PrintTo(const ListingCase& listing, std::ostream* out) { *out << listing.name; }

class SerialAlibiRead : public ::testing::TestWithParam<ListingCase> {
 protected:
  void TearDown() override { ::unsetenv(kComPortsVariable); }
};

TEST_P(SerialAlibiRead, DeliversEveryRecordAsTheScaleSentIt) {
  const ListingCase& c = GetParam();
  zefosim::Options options;
  options.records = c.records;
  options.seed = 7;
  c.spoil(options.faults);
  zefosim::VirtualScale simulator(options);
  ::setenv(kComPortsVariable, ("COM7=" + simulator.openPty()).c_str(), 1);
  {
    std::lock_guard lock(Outcome().mutex);
    Outcome().statuses.clear();
  }

  CZEFOScale scale;
  scale.SetConnectionKind(0);
  ASSERT_TRUE(scale.SetParameter("COM", "7"));
  ASSERT_TRUE(scale.SetParameter("baud", c.baud));
  ASSERT_TRUE(scale.Connect()) << scale.GetParameter("lasterror");
  ASSERT_TRUE(scale.ReadAlibi(OnProgress, OnStatus));
  const std::vector<int> statuses = WaitForTheEnd(120s);
  ASSERT_EQ(statuses, (std::vector<int>{kAlibiHeaderComplete, kAlibiListingComplete}));

  std::vector<std::string> expected = simulator.recordLines();
  // Zero bytes on the line are noise that the transport drops.
  for (auto& line : expected) std::erase(line, '\0');
  ASSERT_EQ(expected.size(), c.records);
  EXPECT_EQ(scale.GetAlibiRecordCount(), static_cast<std::int64_t>(simulator.recordCount()));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const AlibiRecord got = scale.GetAlibiRecord(static_cast<std::int64_t>(i + 1));
    const AlibiRecordFields sent = ParseAlibiRecordLine(expected[i]);
    SCOPED_TRACE(expected[i]);
    ASSERT_EQ(got.recordNumber, sent.recordNumber);
    ASSERT_EQ(got.date, sent.date);
    ASSERT_EQ(got.time, sent.time);
    ASSERT_EQ(got.number, sent.number);
    ASSERT_EQ(got.userId, sent.userId);
    ASSERT_EQ(got.productId, sent.productId);
    ASSERT_EQ(got.net, sent.net);
    ASSERT_EQ(got.gross, sent.gross);
    ASSERT_EQ(got.tare, sent.tare);
    ASSERT_EQ(got.unit, sent.unit);
    ASSERT_EQ(got.decimals, sent.decimals);
    ASSERT_EQ(got.stable, sent.stable);
  }
  EXPECT_THROW(scale.GetAlibiRecord(static_cast<std::int64_t>(expected.size()) + 1), std::out_of_range);
  EXPECT_TRUE(scale.Disconnect());
}

INSTANTIATE_TEST_SUITE_P(
    OverAPseudoTerminal, SerialAlibiRead,
    ::testing::Values(ListingCase{"Plain", 1000, "9600", [](zefosim::Faults&) {}},
                      ListingCase{"Fastest", 1000, "115200", [](zefosim::Faults&) {}},
                      ListingCase{"RandomChunks", 300, "9600", [](zefosim::Faults& f) { f.randomChunks = true; }},
                      ListingCase{"ZeroBytes", 300, "9600", [](zefosim::Faults& f) { f.zeroBytes = true; }},
                      ListingCase{"OneBytePerWrite", 20, "9600", [](zefosim::Faults& f) { f.trickle = true; }}),
    [](const ::testing::TestParamInfo<ListingCase>& listing) { return std::string(listing.param.name); });

}  // namespace
}  // namespace zefo
