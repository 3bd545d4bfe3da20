#include "core/text_numbers.h"

#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/alibi_line_format.h"
#include "core/unit_codes.h"

namespace zefo {
namespace {

TEST(GeneralNumberText, FifteenSignificantDigitsWithAPoint) {
  struct Case {
    double value;
    const char* text;
  };
  for (const Case& c :
       {Case{0.5, "0.5"}, Case{1500, "1500"}, Case{12.5, "12.5"}, Case{100, "100"}, Case{0, "0"}, Case{-3.25, "-3.25"},
        Case{0.00001, "0.00001"}, Case{0.000001, "1E-6"}, Case{123456789012345, "123456789012345"}, Case{1e15, "1E15"},
        Case{0.1 + 0.2, "0.3"}, Case{1.0 / 3, "0.333333333333333"}, Case{2.5e20, "2.5E20"}}) {
    EXPECT_EQ(GeneralNumberText(c.value), c.text) << c.value;
  }
}

TEST(GeneralNumberText, IgnoresTheProcessLocale) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = previous != nullptr ? previous : "C";
  if (std::setlocale(LC_NUMERIC, "pl_PL.UTF-8") == nullptr && std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) {
    GTEST_SKIP() << "no locale with a decimal comma installed";
  }
  EXPECT_EQ(GeneralNumberText(12.5), "12.5");
  EXPECT_FLOAT_EQ(ParseAlibiRecordLine("1;d;t;0;u;p;1.25;1.5;0.25;kg;3;1\r\n").net, 1.25f);
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(UnitCodeOf, EachNameYieldsItsOwnCode) {
  struct Case {
    const char* text;
    std::int32_t code;
  };
  for (const Case& c :
       {Case{"kg", 4}, Case{"  g ", 3}, Case{"ozt", 7}, Case{"OZ", 6}, Case{"mg", 2}, Case{"gr", 8}, Case{"ct", 1},
        Case{"lb", 5}, Case{"dwt", 9}, Case{"N", 14}, Case{"", 0}, Case{"xyz", 0}, Case{"   12.5 kg S", 4},
        Case{"KG", 4}, Case{"Ozt", 7}, Case{"n", 14}, Case{"gx", 3}, Case{"k", 0}, Case{"kgs", 4}}) {
    EXPECT_EQ(UnitCodeOfText(c.text), c.code) << '"' << c.text << '"';
  }
}

TEST(WholeNumbers, StrictAndLeadingForms) {
  EXPECT_EQ(ParseWholeNumber("123"), 123);
  EXPECT_EQ(ParseWholeNumber(" -7"), -7);
  EXPECT_EQ(ParseWholeNumber("12a"), std::nullopt);
  EXPECT_EQ(ParseWholeNumber(""), std::nullopt);
  EXPECT_EQ(ParseWholeNumber("99999999999999999999"), std::nullopt);
  EXPECT_EQ(LeadingInteger("  42abc"), 42);
  EXPECT_EQ(LeadingInteger("-5;"), -5);
  EXPECT_EQ(LeadingInteger("abc"), 0);
  EXPECT_EQ(LeadingInteger("99999999999"), 2147483647);
  EXPECT_DOUBLE_EQ(LeadingDecimal("   12.5 kg"), 12.5);
  EXPECT_DOUBLE_EQ(LeadingDecimal("--"), 0);
}

TEST(AlibiRecordLine, FieldsParseAsTheScaleWritesThem) {
  const auto record = ParseAlibiRecordLine("7;2024-03-01;12:30:05;0;1;2;1.25;1.5;0.25;kg;3;1\r\n");
  EXPECT_EQ(record.recordNumber, 7);
  EXPECT_EQ(record.date, "2024-03-01");
  EXPECT_EQ(record.time, "12:30:05");
  EXPECT_EQ(record.number, 0);
  EXPECT_EQ(record.userId, "1");
  EXPECT_EQ(record.productId, "2");
  EXPECT_FLOAT_EQ(record.net, 1.25f);
  EXPECT_FLOAT_EQ(record.gross, 1.5f);
  EXPECT_FLOAT_EQ(record.tare, 0.25f);
  EXPECT_EQ(record.unit, 4);
  EXPECT_EQ(record.decimals, 3);
  EXPECT_TRUE(record.stable);
}

TEST(AlibiRecordLine, MissingSeparatorsLeaveTheRestToTheLastField) {
  // Eleven fields: the decimals field is empty and "3" becomes the stability.
  const auto record = ParseAlibiRecordLine("7;d;t;0;u;p;-1.5;2;x;g;3\r\n");
  EXPECT_EQ(record.decimals, 0);
  EXPECT_TRUE(record.stable);
  EXPECT_FLOAT_EQ(record.net, -1.5f);
  EXPECT_FLOAT_EQ(record.tare, 0.0f);
  EXPECT_EQ(record.unit, 3);
}

// Masses are read by a quick path for the usual few digits with a point,
// and by the general conversion otherwise: both give the very same float.
TEST(AlibiRecordLine, MassesReadExactlyAsTheGeneralConversionReadsThem) {
  std::vector<std::string> texts = {"16777215", "16777216", "16777217", "0.0000000001", "0.00000000001", "9999999.9",
                                    "123456.7", "0.1", ".5", "5.", "1.5e3", "1E-2", "007.250", "3.4028236e38", "1.5.3",
                                    "1.5 kg", "inf", "nan", "-", ".",
                                    // seven digits and one more, on either side of the point
                                    "9999999", "99999999", "999999.9", "9999999.9", ".9999999", ".99999999", "0000001",
                                    "00000001", "1.000000e", "12.5E", "0x1p3", "2.5\r\n"};
  for (int i = 0; i <= 300'000; i += 7) {
    for (const int decimals : {0, 1, 3, 6}) {
      const std::string digits = std::to_string(i);
      const std::size_t split = digits.size() > static_cast<std::size_t>(decimals) ? digits.size() - decimals : 0;
      texts.push_back(decimals == 0 ? digits
                                    : digits.substr(0, split) + "." +
                                          std::string(decimals - (digits.size() - split), '0') + digits.substr(split));
    }
  }
  int differing = 0;
  for (const std::string& text : texts) {
    for (const std::string sign : {"", "-"}) {
      float expected = 0;
      const auto result = std::from_chars(text.data(), text.data() + text.size(), expected);
      if (result.ec != std::errc() && result.ec != std::errc::result_out_of_range) {
        expected = 0;  // no number, no sign
      } else if (sign == "-") {
        expected = -expected;
      }
      const float net = ParseAlibiRecordLine("1;d;t;0;u;p;" + sign + text + ";0;0;kg;3;1\r\n").net;
      if (std::memcmp(&net, &expected, sizeof net) != 0 && !(std::isnan(net) && std::isnan(expected))) {
        if (++differing <= 5) ADD_FAILURE() << sign << text << " read as " << net << ", not " << expected;
      }
    }
  }
  EXPECT_EQ(differing, 0);
}

// Counts of a few plain digits are read at once, anything else by the
// general leading-integer conversion: both agree on every form.
struct CountCase {
  const char* name;
  const char* text;
  std::int64_t recordNumber;
  std::int32_t number;
  std::int16_t decimals;
};

class AlibiCountFields : public testing::TestWithParam<CountCase> {};

TEST_P(AlibiCountFields, ReadAsLeadingIntegers) {
  const std::string text = GetParam().text;
  const auto record = ParseAlibiRecordLine(text + ";d;t;" + text + ";u;p;1;1;0;kg;" + text + ";1\r\n");
  EXPECT_EQ(record.recordNumber, GetParam().recordNumber);
  EXPECT_EQ(record.number, GetParam().number);
  EXPECT_EQ(record.decimals, GetParam().decimals);
}

INSTANTIATE_TEST_SUITE_P(
    AlibiRecordLine, AlibiCountFields,
    testing::Values(CountCase{"Empty", "", 0, 0, 0}, CountCase{"OneDigit", "7", 7, 7, 7},
                    CountCase{"LeadingZeros", "0003", 3, 3, 3},
                    CountCase{"NineDigits", "999999999", 999999999, 999999999, static_cast<std::int16_t>(999999999)},
                    CountCase{"TenDigits", "4294967296", 4294967296, 2147483647, -1},
                    CountCase{"PastSixtyFourBits", "99999999999999999999", 9223372036854775807, 2147483647, -1},
                    CountCase{"Negative", "-12", -12, -12, -12}, CountCase{"Plus", "+12", 12, 12, 12},
                    CountCase{"Blanks", "  12", 12, 12, 12}, CountCase{"TextAfter", "12a", 12, 12, 12},
                    CountCase{"TextOnly", "abc", 0, 0, 0}, CountCase{"DigitThenColon", "5:", 5, 5, 5},
                    CountCase{"SixteenBitsWrap", "70000", 70000, 70000, static_cast<std::int16_t>(70000)}),
    [](const testing::TestParamInfo<CountCase>& tested) { return std::string(tested.param.name); });

// Separators are searched sixteen bytes at a time: a separator in any place
// of a stretch, and bytes that differ from ';' in one bit, must split as they
// should, also where a field runs on past a stretch.
TEST(AlibiRecordLine, FieldsOfEveryWidthComeBackWhole) {
  for (std::size_t width = 0; width <= 40; ++width) {
    for (const char filler : {'d', ':', '<', '\xBB', '{', '\x80'}) {
      const std::string text(width, filler);
      const std::string line = "12;" + text + ";t" + text + ";5;u" + text + ";" + text + "p;1.5;2;0.5;kg;3;1\r\n";
      SCOPED_TRACE(testing::Message() << "width " << width << ", filler 0x" << std::hex
                                      << static_cast<int>(static_cast<unsigned char>(filler)));
      const auto record = ParseAlibiRecordLine(line);
      EXPECT_EQ(record.recordNumber, 12);
      EXPECT_EQ(record.date, text);
      EXPECT_EQ(record.time, "t" + text);
      EXPECT_EQ(record.number, 5);
      EXPECT_EQ(record.userId, "u" + text);
      EXPECT_EQ(record.productId, text + "p");
      EXPECT_EQ(record.gross, 2.0f);
      EXPECT_EQ(record.unit, 4);
      EXPECT_EQ(record.decimals, 3);
      EXPECT_TRUE(record.stable);
    }
  }
}

// Short lines, and the last bytes of a line, are searched apart from the
// 16-byte stretches before them: every line length from 12 bytes on must
// find its separators, none of them beyond its end.
TEST(AlibiRecordLine, LinesOfEveryLengthFindEachSeparator) {
  for (std::size_t width = 0; width <= 40; ++width) {
    const std::string text(width, 'x');
    const std::string line = "9;" + text + ";;;;;;;;;;1";
    SCOPED_TRACE(testing::Message() << "line of " << line.size() << " bytes");
    const auto record = ParseAlibiRecordLine(std::string_view(line));
    EXPECT_EQ(record.recordNumber, 9);
    EXPECT_EQ(record.date, text);
    EXPECT_EQ(record.time, "");
    EXPECT_EQ(record.decimals, 0);
    EXPECT_TRUE(record.stable);
    // The same line followed by more separators than it has fields: the
    // extra ones belong to the stability field.
    EXPECT_THROW(ParseAlibiRecordLine(line + ";"), std::invalid_argument);
  }
}

// A number is read in the same pass that finds its field's end: digits that
// run to the line's end without a ';' are no field of their own but the
// rest of the line, left to the stability field.
TEST(AlibiRecordLine, DigitsRunningToTheLineEndAreTheRest) {
  const auto onlyDigits = ParseAlibiRecordLine("123");
  EXPECT_EQ(onlyDigits.recordNumber, 0);
  EXPECT_TRUE(onlyDigits.stable);
  const auto countAtTheEnd = ParseAlibiRecordLine("7;d;t;12");
  EXPECT_EQ(countAtTheEnd.recordNumber, 7);
  EXPECT_EQ(countAtTheEnd.number, 0);
  EXPECT_TRUE(countAtTheEnd.stable);
  const auto zeroAtTheEnd = ParseAlibiRecordLine("7;d;t;0;u;p;1.5;2;0;kg;3;0");
  EXPECT_FALSE(zeroAtTheEnd.stable);
  EXPECT_EQ(zeroAtTheEnd.decimals, 3);
  EXPECT_THROW(ParseAlibiRecordLine("7;d;t;0;u;p;1.5"), std::invalid_argument);
}

struct StabilityCase {
  const char* name;
  const char* lastField;  // after the decimals field's ';'
  bool stable;
};

class AlibiStabilityField : public testing::TestWithParam<StabilityCase> {};

TEST_P(AlibiStabilityField, ReadsAsAWholeNumber) {
  const auto record = ParseAlibiRecordLine(std::string("7;d;t;0;u;p;1;1;0;kg;3;") + GetParam().lastField);
  EXPECT_EQ(record.stable, GetParam().stable);
}

INSTANTIATE_TEST_SUITE_P(
    AlibiRecordLine, AlibiStabilityField,
    testing::Values(StabilityCase{"One", "1\r\n", true}, StabilityCase{"Zero", "0\r\n", false},
                    StabilityCase{"ZeroWithoutLineEnd", "0", false}, StabilityCase{"Ten", "10\r\n", true},
                    StabilityCase{"NegativeOne", "-1\r\n", true}, StabilityCase{"SignedZero", "+0\r\n", false},
                    StabilityCase{"BetweenBlanksAndTabs", " \t1 \t\r\n", true},
                    StabilityCase{"ZeroBetweenBlanks", "  0  \r\n", false}),
    [](const testing::TestParamInfo<StabilityCase>& tested) { return std::string(tested.param.name); });

TEST(AlibiRecordLine, UnreadableStabilityIsAnError) {
  EXPECT_THROW(ParseAlibiRecordLine("7;d;t;0;u;p;1;1;0;kg;3;\r\n"), std::invalid_argument);
  EXPECT_THROW(ParseAlibiRecordLine("7;d;t\r\n"), std::invalid_argument);
  // A separator too many leaves two fields to the last one.
  EXPECT_THROW(ParseAlibiRecordLine("7;d;t;0;u;p;1;1;0;kg;3;1;1\r\n"), std::invalid_argument);
  EXPECT_THROW(ParseAlibiRecordLine("7;d;t;0;u;p;1;1;0;kg;3;x\r\n"), std::invalid_argument);
}

TEST(AlibiHeader, ValueBetweenColonAndLineEnd) {
  EXPECT_EQ(HeaderLineValue("Serial: 123\r\n"), " 123");
  EXPECT_EQ(HeaderLineValue("Date:2024-01-02 10:00\r\n"), "2024-01-02 10:00");
  EXPECT_EQ(HeaderLineValue("no colon\r\n"), "no colon");
  EXPECT_EQ(RecordNumberOfLine("12;x"), 12);
  EXPECT_EQ(RecordNumberOfLine("x;12"), std::nullopt);
  EXPECT_TRUE(IsAlibiEndLine("malibiPRN\r\n"));
}

}  // namespace
}  // namespace zefo
