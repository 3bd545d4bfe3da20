#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/zefo_scale.h"
#include "scripted_transport.h"

namespace zefo {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using testing::ScriptedTransport;

// The callbacks are plain functions: they report into this journal.
struct Journal {
  std::mutex mutex;  // guards the fields below
  std::condition_variable changed;
  std::vector<double> progress;
  std::vector<int> statuses;
  std::int64_t countAtHeader = -1;
  CZEFOScale* scale = nullptr;
};
Journal journal;

void OnProgress(double fraction) {
  std::lock_guard lock(journal.mutex);
  journal.progress.push_back(fraction);
}

void OnStatus(int status) {
  std::lock_guard lock(journal.mutex);
  journal.statuses.push_back(status);
  if (status == kAlibiHeaderComplete) journal.countAtHeader = journal.scale->GetAlibiRecordCount();
  journal.changed.notify_all();
}

// With the journal's mutex held.
bool FinalStatusCame() { return !journal.statuses.empty() && journal.statuses.back() != kAlibiHeaderComplete; }

const std::string kColumns = "REC_ID;TIME;NUM;USER_ID;PROD_ID;NET;GROSS;TARE;UNIT;STB\r\n";

std::string Record(int number) {
  return std::to_string(number) + ";2024-01-0" + std::to_string(number) + ";10:00:0" + std::to_string(number) + ";" +
         std::to_string(number * 10) + ";U" + std::to_string(number) + ";P" + std::to_string(number) +
         ";1.25;1.5;0.25;kg;3;1\r\n";
}

std::vector<std::string> Header(const std::string& count) {
  return {"Type:WLC 6/A2\r\n", "Serial:123\r\n", "Production date:2021-05-03\r\n", "Records:" + count + "\r\n",
          kColumns};
}

class AlibiRead : public ::testing::Test {
 protected:
  AlibiRead() {
    auto owned = std::make_unique<ScriptedTransport>();
    transport_ = owned.get();
    scale_.UseTransport(std::move(owned));
    std::lock_guard lock(journal.mutex);
    journal.progress.clear();
    journal.statuses.clear();
    journal.countAtHeader = -1;
    journal.scale = &scale_;
  }

  // A scale that lists `numbers` (newest first) after the header.
  void ScriptListing(const std::vector<std::string>& header, const std::vector<std::string>& lines) {
    transport_->ReplyTimes("Salibiprn\r\n", 1, header);
    for (const auto& line : lines) transport_->ReplyTimes("Salibinext\r\n", 1, {line});
  }

  // The statuses once the final one (1 or 2) came, with the listener stopped.
  std::vector<int> Statuses() {
    std::unique_lock lock(journal.mutex);
    journal.changed.wait_for(lock, seconds(10), FinalStatusCame);
    lock.unlock();
    scale_.StopListener();
    lock.lock();
    return journal.statuses;
  }

  std::vector<double> Progress() {
    std::lock_guard lock(journal.mutex);
    return journal.progress;
  }

  CZEFOScale scale_;
  ScriptedTransport* transport_;
};

TEST_F(AlibiRead, ThreeRecordsInListingOrder) {
  ScriptListing(Header("3"), {Record(3), Record(2), Record(1), "Malibiprn\r\n"});
  ASSERT_TRUE(scale_.ReadAlibi(OnProgress, OnStatus));
  EXPECT_EQ(Statuses(), (std::vector<int>{0, 1}));
  EXPECT_EQ(Progress(), (std::vector<double>{0.0, 1.0 / 3, 2.0 / 3}));
  EXPECT_EQ(journal.countAtHeader, 3);
  EXPECT_EQ(scale_.GetAlibiRecordCount(), 3);
  const AlibiRecord newest = scale_.GetAlibiRecord(1);
  EXPECT_EQ(newest.recordNumber, 3);
  EXPECT_STREQ(newest.date, "2024-01-03");
  EXPECT_STREQ(newest.userId, "U3");
  EXPECT_EQ(scale_.GetAlibiRecord(3).recordNumber, 1);
  EXPECT_THROW(scale_.GetAlibiRecord(4), std::out_of_range);
  EXPECT_THROW(scale_.GetAlibiRecord(0), std::out_of_range);

  const DeviceInfo info = scale_.GetDeviceInfo();
  EXPECT_STREQ(info.type, "WLC 6/A2");
  EXPECT_EQ(info.serialNumber, 123);
  EXPECT_STREQ(info.productionDate, "2021-05-03");
  EXPECT_EQ(info.info5, kColumns);
}

// A header that announces no records: no progress; a record line that
// still comes ends the read as failed, and stays readable.
struct CountOfZeroCase {
  const char* name;
  std::vector<std::string> lines;
  std::vector<int> statuses;
  std::vector<std::int64_t> recordNumbersKept;
};

void PrintTo(const CountOfZeroCase& listing, std::ostream* out) { *out << listing.name; }

class AlibiCountOfZero : public AlibiRead, public ::testing::WithParamInterface<CountOfZeroCase> {};

TEST_P(AlibiCountOfZero, ReportsHeaderThenItsEndWithoutProgress) {
  ScriptListing(Header("0"), GetParam().lines);
  scale_.ReadAlibi(OnProgress, OnStatus);
  EXPECT_EQ(Statuses(), GetParam().statuses);
  EXPECT_TRUE(Progress().empty());
  EXPECT_EQ(scale_.GetAlibiRecordCount(), 0);
  const auto& kept = GetParam().recordNumbersKept;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    EXPECT_EQ(scale_.GetAlibiRecord(static_cast<std::int64_t>(i + 1)).recordNumber, kept[i]);
  }
  EXPECT_THROW(scale_.GetAlibiRecord(static_cast<std::int64_t>(kept.size() + 1)), std::out_of_range);
}

INSTANTIATE_TEST_SUITE_P(
    Records, AlibiCountOfZero,
    ::testing::Values(CountOfZeroCase{"EmptyMemory", {"Malibiprn\r\n"}, {0, 1}, {}},
                      CountOfZeroCase{"RecordsAnyway", {Record(2), Record(1), "Malibiprn\r\n"}, {0, 2}, {2}}),
    [](const ::testing::TestParamInfo<CountOfZeroCase>& listing) { return std::string(listing.param.name); });

TEST_F(AlibiRead, OneMissingAnswerIsAskedForAgain) {
  transport_->ReplyTimes("Salibiprn\r\n", 1, Header("2"));
  transport_->ReplyTimes("Salibinext\r\n", 1, {Record(2)});
  transport_->ReplyTimes("Salibinext\r\n", 1, {});  // this answer is left out
  transport_->ReplyTimes("Salibinext\r\n", 1, {Record(1)});
  transport_->ReplyTimes("Salibinext\r\n", 1, {"Malibiprn\r\n"});
  scale_.ReadAlibi(OnProgress, OnStatus);
  EXPECT_EQ(Statuses(), (std::vector<int>{0, 1}));
  EXPECT_EQ(scale_.GetAlibiRecord(2).recordNumber, 1);
  EXPECT_EQ(transport_->SentCount("Salibinext\r\n"), 4);
}

// Every way a read can go wrong ends with exactly one status 2.
struct FailureCase {
  const char* name;
  std::vector<std::string> header;
  std::vector<std::string> lines;
  std::vector<int> statuses;
};

void PrintTo(const FailureCase& failure, std::ostream* out) { *out << failure.name; }

class AlibiFailure : public AlibiRead, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(AlibiFailure, EndsWithOneFinalStatus) {
  ScriptListing(GetParam().header, GetParam().lines);
  scale_.ReadAlibi(OnProgress, OnStatus);
  {
    // Nothing more while the listener may still run, nor when it is stopped.
    std::unique_lock lock(journal.mutex);
    ASSERT_TRUE(journal.changed.wait_for(lock, seconds(10), FinalStatusCame));
    const auto reported = journal.statuses.size();
    EXPECT_FALSE(journal.changed.wait_for(lock, milliseconds(300), [&] { return journal.statuses.size() > reported; }));
  }
  EXPECT_EQ(Statuses(), GetParam().statuses);
}

std::vector<std::string> HeaderUpTo(std::size_t lines) {
  auto header = Header("3");
  header.resize(lines);
  return header;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, AlibiFailure,
    ::testing::Values(FailureCase{"NoAnswer", {}, {}, {2}}, FailureCase{"SilentAfterLine1", HeaderUpTo(1), {}, {2}},
                      FailureCase{"SilentAfterLine2", HeaderUpTo(2), {}, {2}},
                      FailureCase{"SilentAfterLine3", HeaderUpTo(3), {}, {2}},
                      FailureCase{"SilentAfterLine4", HeaderUpTo(4), {}, {2}},
                      FailureCase{"StopsAfterRecord", Header("3"), {Record(3)}, {0, 2}},
                      FailureCase{"UnreadableCount", Header("many"), {}, {2}},
                      FailureCase{"UnreadableRecordNumber", Header("3"), {Record(3), "x;2024\r\n"}, {0, 2}},
                      FailureCase{"GarbageLine", Header("3"), {"\x01\x02garbage\r\n"}, {0, 2}}),
    [](const ::testing::TestParamInfo<FailureCase>& failure) { return std::string(failure.param.name); });

TEST_F(AlibiRead, StoppingTheReadFromOutsideReportsItOnce) {
  transport_->ReplyTimes("Salibiprn\r\n", 1, Header("3"));
  transport_->ReplyTimes("Salibinext\r\n", 1, {Record(3)});
  scale_.ReadAlibi(OnProgress, OnStatus);
  ASSERT_TRUE(transport_->WaitForSent(3, seconds(5)));
  scale_.SetConnectionKind(0);  // stops the listener
  std::lock_guard lock(journal.mutex);
  EXPECT_EQ(journal.statuses, (std::vector<int>{0, 2}));
}

TEST_F(AlibiRead, SecondReadStartsWithAnEmptyList) {
  ScriptListing(Header("2"), {Record(2), Record(1), "Malibiprn\r\n"});
  scale_.ReadAlibi(OnProgress, OnStatus);
  ASSERT_EQ(Statuses(), (std::vector<int>{0, 1}));
  ScriptListing(Header("1"), {Record(9), "Malibiprn\r\n"});
  {
    std::lock_guard lock(journal.mutex);
    journal.statuses.clear();
  }
  scale_.ReadAlibi(OnProgress, OnStatus);
  ASSERT_EQ(Statuses(), (std::vector<int>{0, 1}));
  EXPECT_EQ(scale_.GetAlibiRecord(1).recordNumber, 9);
  EXPECT_THROW(scale_.GetAlibiRecord(2), std::out_of_range);
}

TEST_F(AlibiRead, MissingLastFieldIsReportedWhenTheRecordIsFetched) {
  ScriptListing(Header("2"), {Record(2), "1;2024-01-01;10:00:00;0;U;P;1;1;0;kg;3;\r\n", "Malibiprn\r\n"});
  scale_.ReadAlibi(OnProgress, OnStatus);
  ASSERT_EQ(Statuses(), (std::vector<int>{0, 1}));
  EXPECT_EQ(scale_.GetAlibiRecord(1).recordNumber, 2);
  EXPECT_THROW(scale_.GetAlibiRecord(2), std::invalid_argument);
}

std::mutex siMutex;  // guards siReadings
std::condition_variable siArrived;
std::vector<double> siReadings;
void OnWeight(WeightReading reading) {
  std::lock_guard lock(siMutex);
  siReadings.push_back(reading.value);
  siArrived.notify_all();
}

TEST_F(AlibiRead, StandingSiResumesAfterTheListing) {
  ASSERT_TRUE(scale_.StartSI(OnWeight, 0));
  ASSERT_TRUE(transport_->WaitForSent(1, seconds(10)));
  ScriptListing(Header("1"), {Record(1), "Malibiprn\r\n"});
  scale_.ReadAlibi(OnProgress, OnStatus);
  {
    std::unique_lock lock(journal.mutex);
    ASSERT_TRUE(journal.changed.wait_for(lock, seconds(10), [] {
      return !journal.statuses.empty() && journal.statuses.back() == kAlibiListingComplete;
    }));
  }
  transport_->Deliver("      7.50 kg\r\n");
  std::unique_lock lock(siMutex);
  EXPECT_TRUE(siArrived.wait_for(lock, seconds(10), [] { return !siReadings.empty(); }));
  EXPECT_EQ(siReadings, std::vector<double>{7.5});
}

}  // namespace
}  // namespace zefo
