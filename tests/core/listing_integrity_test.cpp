#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/zefo_scale.h"
#include "read_journal.h"
#include "scripted_transport.h"

// A listing is stored as the scale sent it, and it ends with status 1 only
// when its records are the ones the header announced.
namespace zefo {
namespace {

using namespace std::chrono_literals;
using testing::ReadJournal;
using testing::ScriptedTransport;

std::string Record(const std::string& number) {
  return number + ";2024-01-02;10:00:00;7;U1;P1;1.25;1.5;0.25;kg;3;1\r\n";
}

std::vector<std::string> Header(const std::string& count) {
  return {"Type:WLC\r\n", "Serial:123\r\n", "Date:2021-05-03\r\n", "Records:" + count + "\r\n",
          "REC_ID;TIME;NUM;USER_ID;PROD_ID;NET;GROSS;TARE;UNIT;STB\r\n"};
}

class ListingRead : public ::testing::Test {
 protected:
  ListingRead() {
    auto owned = std::make_unique<ScriptedTransport>();
    transport_ = owned.get();
    scale_.UseTransport(std::move(owned));
    ReadJournal::Clear();
  }

  // The scale answers each request with the next of `replies`.
  std::vector<int> Read(const std::string& count, const std::vector<std::string>& replies) {
    transport_->ReplyTimes("Salibiprn\r\n", 1, Header(count));
    for (const auto& reply : replies) transport_->ReplyTimes("Salibinext\r\n", 1, {reply});
    EXPECT_TRUE(scale_.ReadAlibi(ReadJournal::OnProgress, ReadJournal::OnStatus));
    const auto statuses = ReadJournal::WaitForFinalStatus(20s);
    scale_.StopListener();
    return statuses;
  }

  // How many records GetAlibiRecord hands out.
  std::int64_t Stored() {
    std::int64_t index = 1;
    for (;; ++index) {
      try {
        scale_.GetAlibiRecord(index);
      } catch (const std::out_of_range&) {
        return index - 1;
      }
    }
  }

  CZEFOScale scale_;
  ScriptedTransport* transport_;
};

struct CountCase {
  const char* name;
  const char* count;
  std::vector<std::string> recordNumbers;
  std::vector<int> statuses;
  std::int64_t stored;
};

void PrintTo(const CountCase& c, std::ostream* out) { *out << c.name; }

class ListingCount : public ListingRead, public ::testing::WithParamInterface<CountCase> {};

TEST_P(ListingCount, EndsWithListingCompleteOnlyWhenTheRecordsAddUp) {
  std::vector<std::string> replies;
  for (const auto& number : GetParam().recordNumbers) replies.push_back(Record(number));
  replies.push_back("Malibiprn\r\n");
  EXPECT_EQ(Read(GetParam().count, replies), GetParam().statuses);
  // What was stored stays readable, also after a failed read.
  EXPECT_EQ(Stored(), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(Listings, ListingCount,
                         ::testing::Values(CountCase{"AsAnnounced", "3", {"3", "2", "1"}, {0, 1}, 3},
                                           CountCase{"NoneAnnouncedNoneSent", "0", {}, {0, 1}, 0},
                                           CountCase{"NoneAnnouncedButRecordsSent", "0", {"2", "1"}, {0, 2}, 1},
                                           CountCase{"MoreSentThanAnnounced", "2", {"3", "2", "1"}, {0, 2}, 3},
                                           CountCase{
                                               "FarMoreAnnouncedThanSent", "1099511627776", {"2", "1"}, {0, 2}, 2},
                                           CountCase{"OneSkipped", "3", {"3", "1"}, {0, 2}, 2},
                                           CountCase{"OneTwiceInPlaceOfAnother", "3", {"3", "3", "1"}, {0, 2}, 3},
                                           CountCase{"OneTwiceApart", "3", {"3", "2", "3"}, {0, 2}, 3}),
                         [](const ::testing::TestParamInfo<CountCase>& c) { return std::string(c.param.name); });

TEST_F(ListingRead, RecordNumbersAndIndexesKeepAllSixtyFourBits) {
  ASSERT_EQ(Read("2", {Record("4294967297"), Record("1"), "Malibiprn\r\n"}), (std::vector<int>{0, 1}));
  EXPECT_EQ(scale_.GetAlibiRecord(1).recordNumber, 4294967297);
  EXPECT_EQ(scale_.GetAlibiRecord(2).recordNumber, 1);
  // Cut to 32 bits this index would be 1.
  EXPECT_THROW(scale_.GetAlibiRecord(4294967297), std::out_of_range);
  EXPECT_THROW(scale_.GetAlibiRecord(-4294967295), std::out_of_range);
}

struct ProgressCase {
  const char* name;
  const char* count;
  std::vector<std::string> recordNumbers;
};

void PrintTo(const ProgressCase& c, std::ostream* out) { *out << c.name; }

class ListingProgress : public ListingRead, public ::testing::WithParamInterface<ProgressCase> {};

// Record numbers come from outside: whatever they are, the fraction stays
// a fraction, and computing it never overflows.
TEST_P(ListingProgress, StaysWithinZeroAndOne) {
  std::vector<std::string> replies;
  for (const auto& number : GetParam().recordNumbers) replies.push_back(Record(number));
  replies.push_back("Malibiprn\r\n");
  Read(GetParam().count, replies);
  const auto progress = ReadJournal::Progress();
  ASSERT_EQ(progress.size(), GetParam().recordNumbers.size());
  for (const double fraction : progress) {
    EXPECT_GE(fraction, 0.0);
    EXPECT_LE(fraction, 1.0);
  }
}

INSTANTIATE_TEST_SUITE_P(Numbers, ListingProgress,
                         ::testing::Values(ProgressCase{"SmallestNumber", "3", {"-9223372036854775808", "2", "1"}},
                                           ProgressCase{"MinusOneUnderLargestCount", "9223372036854775807", {"-1"}},
                                           ProgressCase{"NumbersAboveTheCount", "3", {"7000000000", "5", "4"}},
                                           ProgressCase{"NegativeNumbers", "3", {"-3", "-2", "-1"}}),
                         [](const ::testing::TestParamInfo<ProgressCase>& c) { return std::string(c.param.name); });

// A peer that never ends its line ends the read, with what came before it
// kept, instead of growing without bound.
TEST_F(ListingRead, ABoundlessLineEndsTheRead) {
  const std::string endless(200 * 1024, 'x');
  ASSERT_EQ(Read("3", {Record("3"), endless}), (std::vector<int>{0, 2}));
  EXPECT_EQ(Stored(), 1);
  EXPECT_EQ(scale_.GetAlibiRecord(1).recordNumber, 3);
}

// Long lines that do end are records like any other.
TEST_F(ListingRead, ALongLineWithItsEndIsStoredWhole) {
  const std::string longUser(2000, 'u');
  const std::string line = "1;2024-01-02;10:00:00;7;" + longUser + ";P1;1.25;1.5;0.25;kg;3;1\r\n";
  ASSERT_EQ(Read("1", {line, "Malibiprn\r\n"}), (std::vector<int>{0, 1}));
  EXPECT_EQ(std::string(scale_.GetAlibiRecord(1).userId), longUser);
}

}  // namespace
}  // namespace zefo
