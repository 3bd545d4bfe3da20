// The chain's texts and digests are what archives already written hold:
// they must come out byte for byte the same, whatever the code computing
// them becomes.
#include "record_chain.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

namespace {

ArchiveRecord PlainRecord() {
  ArchiveRecord record;
  record.recordNumber = 42;
  record.date = QStringLiteral("2024-06-28").toUtf8();
  record.time = QStringLiteral("10:00:01").toUtf8();
  record.number = 7;
  record.userId = QStringLiteral("OP1").toUtf8();
  record.productId = QStringLiteral("FLOUR25").toUtf8();
  record.net = 24.75f;
  record.gross = 25.0f;
  record.tare = 0.25f;
  record.unit = 4;
  record.decimals = 2;
  record.stable = true;
  return record;
}

struct CanonicalCase {
  std::string name;
  ArchiveRecord record;
  QByteArray canonical;
};

void PrintTo(const CanonicalCase& c, std::ostream* out) { *out << c.name; }

std::vector<CanonicalCase> CanonicalCases() {
  std::vector<CanonicalCase> cases;
  cases.push_back({"plain", PlainRecord(), "42|2024-06-28|10:00:01|7|OP1|FLOUR25|24.75|25|0.25|4|2|1"});
  ArchiveRecord escaped = PlainRecord();
  escaped.userId = QStringLiteral("a|b\\c").toUtf8();
  escaped.productId = QStringLiteral("|").toUtf8();
  cases.push_back(
      {"separator_and_backslash_escaped", escaped, "42|2024-06-28|10:00:01|7|a\\|b\\\\c|\\||24.75|25|0.25|4|2|1"});
  ArchiveRecord polish = PlainRecord();
  polish.userId = QStringLiteral("Łódź").toUtf8();
  polish.productId = QStringLiteral("mąka|żytnia").toUtf8();
  cases.push_back(
      {"non_ascii_as_utf8", polish,
       "42|2024-06-28|10:00:01|7|\xc5\x81\xc3\xb3\x64\xc5\xba|m\xc4\x85ka\\|\xc5\xbcytnia|24.75|25|0.25|4|2|1"});
  ArchiveRecord escapedThenPolish = PlainRecord();
  escapedThenPolish.userId = QStringLiteral("a|\\ż").toUtf8();
  cases.push_back({"escaped_before_non_ascii", escapedThenPolish,
                   "42|2024-06-28|10:00:01|7|a\\|\\\\\xc5\xbc|FLOUR25|24.75|25|0.25|4|2|1"});
  // Texts in another code page are hashed as the bytes the scale sent.
  ArchiveRecord windows1250 = PlainRecord();
  windows1250.userId = QByteArray("\xa3\xf3\x64\x9f");
  windows1250.productId = QByteArray("M\xb9ka|");
  cases.push_back({"eight_bit_bytes_as_sent", windows1250,
                   "42|2024-06-28|10:00:01|7|\xa3\xf3\x64\x9f|M\xb9ka\\||24.75|25|0.25|4|2|1"});
  ArchiveRecord empty = PlainRecord();
  empty.date = QByteArray();
  empty.time = QStringLiteral("").toUtf8();
  empty.userId = QByteArray();
  empty.productId = QByteArray();
  empty.stable = false;
  cases.push_back({"empty_texts", empty, "42|||7|||24.75|25|0.25|4|2|0"});
  ArchiveRecord masses = PlainRecord();
  masses.recordNumber = 9876543210;
  masses.number = -1;
  masses.net = 0.1f;
  masses.gross = -3.5f;
  masses.tare = 123456.7f;
  masses.decimals = -1;
  cases.push_back(
      {"shortest_float_and_signs", masses, "9876543210|2024-06-28|10:00:01|-1|OP1|FLOUR25|0.1|-3.5|123456.7|4|-1|1"});
  return cases;
}

class CanonicalTextTest : public ::testing::TestWithParam<CanonicalCase> {};

TEST_P(CanonicalTextTest, IsTheArchivedText) { EXPECT_EQ(CanonicalText(GetParam().record), GetParam().canonical); }

// An import writes every record's text into one buffer: nothing of a longer
// text before may stay behind, nor the digits of its masses.
TEST_P(CanonicalTextTest, IsTheArchivedTextFromAWriterUsedBefore) {
  ArchiveRecord longer = PlainRecord();
  longer.recordNumber = 9876543210;
  longer.userId = QStringLiteral("a much longer user name than any case has").toUtf8();
  longer.productId = QStringLiteral("ż|ż|ż|ż|ż|ż|ż|ż|ż|ż").toUtf8();
  longer.net = 1.0f / 3.0f;
  longer.gross = -123456.7f;
  CanonicalTextWriter writer;
  writer.TextOf(longer);
  EXPECT_EQ(writer.TextOf(GetParam().record), GetParam().canonical);
}

INSTANTIATE_TEST_SUITE_P(Records, CanonicalTextTest, ::testing::ValuesIn(CanonicalCases()),
                         [](const ::testing::TestParamInfo<CanonicalCase>& param) { return param.param.name; });

// The writer keeps each mass's digits for the next record: a mass that
// repeats, changes, or changes only in its sign or last bit must still come
// out as the text of the record alone.
TEST(CanonicalTextWriterTest, MassesRepeatingOrChangingGiveEachRecordsOwnText) {
  const std::vector<std::array<float, 3>> masses{
      {24.75f, 25.0f, 0.25f},   {24.75f, 25.0f, 0.25f}, {1.0f / 3.0f, 25.0f, 0.25f},
      {0.0f, 25.0f, 0.25f},     {-0.0f, 25.0f, 0.25f},  {-0.0f, std::nextafter(25.0f, 26.0f), 0.25f},
      {0.0f, 25.0f, 100000.0f}, {0.0f, 25.0f, 0.25f},
  };
  CanonicalTextWriter writer;
  for (std::size_t i = 0; i < masses.size(); ++i) {
    SCOPED_TRACE(i);
    ArchiveRecord record = PlainRecord();
    record.recordNumber = static_cast<std::int64_t>(i);
    std::tie(record.net, record.gross, record.tare) = std::tuple(masses[i][0], masses[i][1], masses[i][2]);
    EXPECT_EQ(writer.TextOf(record), CanonicalText(record));
  }
}

TEST(RecordChainTest, DigestsAndLinksAreSha256AsArchived) {
  const Sha256Digest start = ChainStart({QStringLiteral("ZS600"), 4107232});
  EXPECT_EQ(HexOf(start), "6c7b3b7c3ed32563592a63a691ccc8dba73b8b3c7bdd7cf513c1b88c27aec7ba");
  const QByteArray canonical = CanonicalText(PlainRecord());
  EXPECT_EQ(HexOf(ContentDigest(canonical)), "4019ab81131bc8bf48524cb5aff83dd2888bfc0009ebe6b448b487446f8bad9d");
  EXPECT_EQ(HexOf(NextLink(start, canonical)), "fb3c63ee3f6190c84876554d981f79639f01eb945dfdeee3422681b27f42031c");
  // Digests one after another share nothing.
  EXPECT_EQ(HexOf(ContentDigest(canonical)), "4019ab81131bc8bf48524cb5aff83dd2888bfc0009ebe6b448b487446f8bad9d");
}

}  // namespace
