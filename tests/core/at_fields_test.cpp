#include "modules/at_fields.h"

#include <gtest/gtest.h>

#include <string>

namespace zefo {
namespace {

struct QuotingCase {
  const char* name;
  std::string value;
  std::string field;
};

void PrintTo(const QuotingCase& c, std::ostream* out) { *out << c.name; }

class QuotedAtField : public ::testing::TestWithParam<QuotingCase> {};

TEST_P(QuotedAtField, KeepsTheValueInsideItsQuotes) {
  std::string command = "AT+X=";
  AppendQuotedAtField(command, GetParam().value);
  EXPECT_EQ(command, "AT+X=" + GetParam().field);
  EXPECT_LE(command.size() - 5, QuotedAtFieldCapacity(GetParam().value.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Values, QuotedAtField,
    ::testing::Values(QuotingCase{"plain", "ZEFO-Office", R"("ZEFO-Office")"}, QuotingCase{"empty", "", R"("")"},
                      QuotingCase{"double_quote", R"(a"b)", R"("a\"b")"}, QuotingCase{"comma", "a,b", R"("a\,b")"},
                      QuotingCase{"backslash", R"(a\b)", R"("a\\b")"},
                      QuotingCase{"quote_then_comma_would_add_a_field", R"(x",")", R"("x\"\,\"")"},
                      QuotingCase{"trailing_backslash_would_swallow_the_quote", R"(pass\)", R"("pass\\")"},
                      QuotingCase{"only_specials", R"(",\)", R"("\"\,\\")"},
                      QuotingCase{"blanks_and_other_punctuation_as_given", " a;b'c ", R"(" a;b'c ")"},
                      QuotingCase{"eight_bit_bytes_as_given", "Caf\xe9", "\"Caf\xe9\""}),
    [](const ::testing::TestParamInfo<QuotingCase>& tested) { return std::string(tested.param.name); });

struct TextCase {
  const char* name;
  std::string text;
  bool expected;
};

void PrintTo(const TextCase& c, std::ostream* out) { *out << c.name; }

class SendableAtText : public ::testing::TestWithParam<TextCase> {};

TEST_P(SendableAtText, RefusesWhatEndsTheLineOrTheRelay) {
  EXPECT_EQ(IsSendableAtText(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Values, SendableAtText,
                         ::testing::Values(TextCase{"plain", "secret", true}, TextCase{"empty", "", true},
                                           TextCase{"quotes_and_commas_are_escaped_instead", R"(a"b,c\)", true},
                                           TextCase{"carriage_return", "a\rAT+RST", false},
                                           TextCase{"line_feed", "a\nb", false},
                                           TextCase{"escape_ends_the_relay", "a\x1b", false},
                                           TextCase{"zero_byte", std::string("a\0b", 3), false}),
                         [](const ::testing::TestParamInfo<TextCase>& tested) {
                           return std::string(tested.param.name);
                         });

class DecimalNumber : public ::testing::TestWithParam<TextCase> {};

TEST_P(DecimalNumber, IsDigitsOnly) { EXPECT_EQ(IsDecimalNumber(GetParam().text), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Values, DecimalNumber,
    ::testing::Values(TextCase{"port", "8080", true}, TextCase{"one_digit", "7", true}, TextCase{"empty", "", false},
                      TextCase{"sign", "+80", false}, TextCase{"negative", "-1", false},
                      TextCase{"blank", " 80", false}, TextCase{"trailing_blank", "80 ", false},
                      TextCase{"extra_parameter", "80,1", false}, TextCase{"line_end", "80\r\nAT+RST", false},
                      TextCase{"hexadecimal", "0x50", false}, TextCase{"decimal_point", "80.0", false}),
    [](const ::testing::TestParamInfo<TextCase>& tested) { return std::string(tested.param.name); });

}  // namespace
}  // namespace zefo
