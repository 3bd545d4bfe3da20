/*
 * Checks a whole alibi listing read over a pseudo-terminal. A virtual scale opens the terminal,
 * and the environment variable maps COM7 to it. The scale object connects at the case's baud rate
 * and starts ReadAlibi with the journal callbacks. The test then waits for the final statuses and
 * compares every stored record with the line the simulator sent, after dropping its zero bytes.
 * Each case changes the simulator's faults before it is built, so the same checks run over plain,
 * chunked, zero-byte and byte-by-byte delivery.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "core/zefo_scale.h"
#include "expected_record.h"
#include "platform/com_ports.h"
#include "read_journal.h"
#include "zefosim/virtual_scale.h"

// Whole alibi reads from the virtual scale over a pseudo-terminal, through
// the scale object as the manager drives it.
namespace zefo {
namespace {

using namespace std::chrono_literals;

// One listing case: a name that also names the test, the number of records, the baud rate as the
// text SetParameter takes, and a function that sets faults on the simulator options.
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
  // Faults go in before the simulator is constructed, since the options are handed over at
  // construction.
  c.spoil(options.faults);
  zefosim::VirtualScale simulator(options);
  ::setenv(kComPortsVariable, ("COM7=" + simulator.openPty()).c_str(), 1);

  CZEFOScale scale;
  scale.SetConnectionKind(0);
  ASSERT_TRUE(scale.SetParameter("COM", "7"));
  ASSERT_TRUE(scale.SetParameter("baud", c.baud));
  ASSERT_TRUE(scale.Connect()) << scale.GetParameter("lasterror");
  // The journal is emptied first, so statuses from an earlier case cannot satisfy the wait below.
  testing::ReadJournal::Clear();
  ASSERT_TRUE(scale.ReadAlibi(testing::ReadJournal::OnProgress, testing::ReadJournal::OnStatus));
  const std::vector<int> statuses = testing::ReadJournal::WaitForFinalStatus(120s);
  // Exactly two statuses must arrive, the header one before the listing one; any other or extra
  // status fails here.
  ASSERT_EQ(statuses, (std::vector<int>{kAlibiHeaderComplete, kAlibiListingComplete}));

  std::vector<std::string> expected = simulator.recordLines();
  // Zero bytes on the line are noise that the transport drops.
  for (auto& line : expected) std::erase(line, '\0');
  ASSERT_EQ(expected.size(), c.records);
  EXPECT_EQ(scale.GetAlibiRecordCount(), static_cast<std::int64_t>(simulator.recordCount()));
  // Records are numbered from 1, so expected line i is record i + 1; the loop stops at the first
  // record SameRecord rejects.
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (!testing::SameRecord(scale.GetAlibiRecord(static_cast<std::int64_t>(i + 1)),
                             testing::ExpectRecordLine(expected[i]))) {
      break;
    }
  }
  // One past the last record must throw, which shows the count stored matches what was read.
  EXPECT_THROW(scale.GetAlibiRecord(static_cast<std::int64_t>(expected.size()) + 1), std::out_of_range);
  EXPECT_TRUE(scale.Disconnect());
}

INSTANTIATE_TEST_SUITE_P(
    OverAPseudoTerminal, SerialAlibiRead,
    ::testing::Values(ListingCase{"Plain", 1000, "9600", [](zefosim::Faults&) {}},
                      ListingCase{"RandomChunks", 300, "9600", [](zefosim::Faults& f) { f.randomChunks = true; }},
                      ListingCase{"ZeroBytes", 300, "9600", [](zefosim::Faults& f) { f.zeroBytes = true; }},
                      ListingCase{"OneBytePerWrite", 20, "9600", [](zefosim::Faults& f) { f.trickle = true; }}),
    [](const ::testing::TestParamInfo<ListingCase>& listing) { return std::string(listing.param.name); });

}  // namespace
}  // namespace zefo
