#include "core/alibi_record_in_place.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <string>

#include "zefoscale.h"

namespace zefo {
namespace {

// A record as the scale writes it, and what must come back from its line.
struct RecordCase {
  const char* name;
  const char* line;
  std::int64_t recordNumber;
  const char* date;
  const char* time;
  std::int32_t number;
  const char* userId;
  const char* productId;
  float net;
  float gross;
  float tare;
  std::int32_t unit;
  std::int16_t decimals;
  bool stable;
};

std::ostream& operator<<(std::ostream& out, const RecordCase& c) { return out << c.name; }

bool SameFloat(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class AlibiRecordInPlaceLines : public testing::TestWithParam<RecordCase> {};

TEST_P(AlibiRecordInPlaceLines, EveryFieldComesBackAsWritten) {
  const RecordCase& expected = GetParam();
  std::string line = expected.line;
  const AlibiRecord record = AlibiRecordInPlace(line);
  EXPECT_EQ(record.recordNumber, expected.recordNumber);
  EXPECT_STREQ(record.date, expected.date);
  EXPECT_STREQ(record.time, expected.time);
  EXPECT_EQ(record.number, expected.number);
  EXPECT_STREQ(record.userId, expected.userId);
  EXPECT_STREQ(record.productId, expected.productId);
  // Bit for bit: -0 stays -0.
  EXPECT_TRUE(SameFloat(record.net, expected.net)) << record.net;
  EXPECT_TRUE(SameFloat(record.gross, expected.gross)) << record.gross;
  EXPECT_TRUE(SameFloat(record.tare, expected.tare)) << record.tare;
  EXPECT_EQ(record.unit, expected.unit);
  EXPECT_EQ(record.decimals, expected.decimals);
  EXPECT_EQ(record.stable, expected.stable);
  // Only separators were overwritten: every other byte is the line's own.
  const std::string original = expected.line;
  ASSERT_EQ(line.size(), original.size());
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != original[i]) {
      EXPECT_TRUE(line[i] == '\0' && original[i] == ';') << "byte " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    AlibiRecordInPlace, AlibiRecordInPlaceLines,
    testing::Values(
        RecordCase{"Usual", "7;2024-03-01;12:30:05;0;1;2;1.25;1.5;0.25;kg;3;1\r\n", 7, "2024-03-01", "12:30:05", 0, "1",
                   "2", 1.25f, 1.5f, 0.25f, kUnitKg, 3, true},
        RecordCase{"NoDecimals", "1;2024-12-31;23:59:59;65535;ADMIN;P-001;100;100;0;g;0;0\r\n", 1, "2024-12-31",
                   "23:59:59", 65535, "ADMIN", "P-001", 100.0f, 100.0f, 0.0f, kUnitG, 0, false},
        RecordCase{"SixDecimals", "2;2024-01-01;00:00:00;1;u;p;0.000001;1.000001;1.000000;ct;6;1\r\n", 2, "2024-01-01",
                   "00:00:00", 1, "u", "p", 0.000001f, 1.000001f, 1.0f, kUnitCt, 6, true},
        RecordCase{"NegativeMasses", "3;d;t;2;u;p;-12.345;-0.001;-999999.9;lb;3;1\r\n", 3, "d", "t", 2, "u", "p",
                   -12.345f, -0.001f, -999999.9f, kUnitLb, 3, true},
        RecordCase{"NegativeZeroMasses", "4;d;t;3;u;p;-0;-0.000;-0.0;oz;3;1\r\n", 4, "d", "t", 3, "u", "p", -0.0f,
                   -0.0f, -0.0f, kUnitOz, 3, true},
        RecordCase{"LargestCounts", "9223372036854775807;d;t;2147483647;u;p;16777216;3.4e38;1.5e-7;mg;32767;1\r\n",
                   9223372036854775807, "d", "t", 2147483647, "u", "p", 16777216.0f, 3.4e38f, 1.5e-7f, kUnitMg, 32767,
                   true},
        RecordCase{"EmptyTexts", "5;;;0;;;1;1;0;kg;3;1\r\n", 5, "", "", 0, "", "", 1.0f, 1.0f, 0.0f, kUnitKg, 3, true},
        RecordCase{"TextsWithBlanksAndMarks",
                   "6; 2024 ;\t12:00 ;0;Jan Kowalski;\xC5\xBC\xC3\xB3\xC5\x82w;1;1;0;kg;2;1\r\n", 6, " 2024 ",
                   "\t12:00 ", 0, "Jan Kowalski", "\xC5\xBC\xC3\xB3\xC5\x82w", 1.0f, 1.0f, 0.0f, kUnitKg, 2, true},
        RecordCase{"MissingFieldsReadEmpty", "7;2024-03-01;1\r\n", 7, "2024-03-01", "", 0, "", "", 0.0f, 0.0f, 0.0f,
                   kUnitNone, 0, true},
        RecordCase{"NoSeparatorAtAll", "1\r\n", 0, "", "", 0, "", "", 0.0f, 0.0f, 0.0f, kUnitNone, 0, true}),
    [](const testing::TestParamInfo<RecordCase>& tested) { return std::string(tested.param.name); });

TEST(AlibiRecordInPlace, UnreadableStabilityThrows) {
  std::string line = "7;d;t;0;u;p;1;1;0;kg;3;x\r\n";
  EXPECT_THROW(AlibiRecordInPlace(line), std::invalid_argument);
}

}  // namespace
}  // namespace zefo
