// Which records of a read the archive holds already: by key (number, date,
// time) and content, against the archive and the read's own earlier
// records, whatever order either comes in.
#include "held_records.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "record_chain.h"

namespace {

// A record told apart from others of its key by its net mass.
struct Made {
  std::int64_t number;
  const char* date;
  float net;
};

ArchiveRecord RecordOf(const Made& made) {
  ArchiveRecord record;
  record.recordNumber = made.number;
  record.date = QString::fromLatin1(made.date).toUtf8();
  record.time = QStringLiteral("08:15:00").toUtf8();
  record.net = made.net;
  return record;
}

constexpr const char* kDay = "2024-05-02";
constexpr const char* kOtherDay = "2025-11-30";

struct HeldCase {
  const char* name;
  std::vector<Made> archived;
  std::vector<Made> read;
  std::vector<Held> expected;
};

void PrintTo(const HeldCase& heldCase, std::ostream* out) { *out << heldCase.name; }

using enum Held;

const HeldCase kCases[] = {
    {"empty_archive_all_new", {}, {{1, kDay, 1}, {2, kDay, 2}, {3, kDay, 3}}, {New, New, New}},
    {"archived_same_content_known", {{2, kDay, 2}}, {{1, kDay, 1}, {2, kDay, 2}, {3, kDay, 3}}, {New, Known, New}},
    {"archived_other_content_conflict", {{2, kDay, 2}}, {{2, kDay, 9}}, {Conflict}},
    {"archived_conflict_content_known", {{2, kDay, 2}, {2, kDay, 9}}, {{2, kDay, 9}, {2, kDay, 2}}, {Known, Known}},
    {"same_number_other_date_new", {{2, kDay, 2}}, {{2, kOtherDay, 2}}, {New}},
    {"repeated_in_read_known", {}, {{1, kDay, 1}, {1, kDay, 1}}, {New, Known}},
    {"changed_in_read_conflict_then_both_known",
     {},
     {{1, kDay, 1}, {1, kDay, 5}, {1, kDay, 1}, {1, kDay, 5}},
     {New, Conflict, Known, Known}},
    {"numbers_wrapped_within_read",
     {{1, kDay, 1}},
     {{99998, kDay, 8}, {99999, kDay, 9}, {1, kDay, 1}, {2, kDay, 2}},
     {New, New, Known, New}},
    // Out of order, the read's first record of a key stays the first.
    {"unsorted_read_first_of_key_in_read_order",
     {},
     {{3, kDay, 7}, {1, kDay, 1}, {3, kDay, 3}, {1, kDay, 1}, {3, kDay, 7}},
     {New, New, Conflict, Known, Known}},
    {"archived_unsorted",
     {{5, kDay, 5}, {1, kDay, 1}, {3, kDay, 3}},
     {{1, kDay, 1}, {3, kDay, 4}, {5, kDay, 5}},
     {Known, Conflict, Known}},
    {"empty_read", {{1, kDay, 1}}, {}, {}},
};

class HeldRecordsTest : public ::testing::TestWithParam<HeldCase> {};

TEST_P(HeldRecordsTest, EachRecordIsNewKnownOrInConflict) {
  const HeldCase& heldCase = GetParam();
  std::vector<ArchivedKey> archived;
  for (const Made& made : heldCase.archived) {
    const ArchiveRecord record = RecordOf(made);
    archived.push_back({record.recordNumber, record.date, record.time, ContentDigest(CanonicalText(record))});
  }
  std::vector<ArchiveRecord> read;
  for (const Made& made : heldCase.read) read.push_back(RecordOf(made));
  EXPECT_EQ(HeldRecords(read, archived), heldCase.expected);
}

std::string HeldCaseName(const ::testing::TestParamInfo<HeldCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Reads, HeldRecordsTest, ::testing::ValuesIn(kCases), HeldCaseName);

}  // namespace
