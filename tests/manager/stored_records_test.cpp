#include "stored_records.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "records_fake_scale.h"

namespace {

struct StoredCase {
  const char* name;
  int stored;        // records the library holds
  int announced;     // records the header announced
  int unreadableAt;  // a stored record that does not read; 0 for none
};

void PrintTo(const StoredCase& c, std::ostream* out) { *out << c.name; }

class StoredRecords : public ::testing::TestWithParam<StoredCase> {};

TEST_P(StoredRecords, FindsWhereTheStoredRecordsEnd) {
  std::vector<RecordsFakeScale::Record> records;
  for (int index = 1; index <= GetParam().stored; ++index) {
    records.push_back({index, "2024-06-28", "10:00:00", "U", "P", 1.0f, 0, index == GetParam().unreadableAt ? -1 : 4});
  }
  RecordsFakeScale scale(std::move(records));
  EXPECT_EQ(StoredRecordCount(scale, GetParam().announced), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(Reads, StoredRecords,
                         ::testing::Values(StoredCase{"NoneArrived", 0, 1000, 0}, StoredCase{"OneArrived", 1, 1000, 0},
                                           StoredCase{"SomeArrived", 377, 1000, 0},
                                           StoredCase{"AllButOne", 999, 1000, 0}, StoredCase{"All", 1000, 1000, 0},
                                           StoredCase{"LastStoredDoesNotRead", 377, 1000, 377},
                                           StoredCase{"NothingAnnounced", 0, 0, 0},
                                           StoredCase{"ManyAnnounced", 65'432, 100'000, 0}),
                         [](const auto& testCase) { return testCase.param.name; });

}  // namespace
