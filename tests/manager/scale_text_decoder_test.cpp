// The one decoding of the scale's texts: what each encoding makes of the
// bytes scales send, and that what it gives is always valid UTF-8.
#include "scale_text_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct DecodingCase {
  const char* name;
  const char* encoding;
  std::string bytes;
  std::string utf8;
};

void PrintTo(const DecodingCase& decoding, std::ostream* out) { *out << decoding.name; }

const DecodingCase kDecodings[] = {
    {"AsciiAsItIs", "auto", "OP1;=x\t", "OP1;=x\t"},
    {"AutoKeepsValidUtf8", "auto", "M\xc4\x85ka", "M\xc4\x85ka"},
    {"AutoReadsOtherBytesAsWindows1250", "auto", "M\xb9ka \xa3\xf3\x64\x9f",
     "M\xc4\x85ka \xc5\x81\xc3\xb3\x64\xc5\xba"},
    {"AutoTakesAnOverlongFormForWindows1250", "auto", "\xc0\xaf", "\xc5\x94\xc5\xbb"},
    {"Windows1250EvenWhereTheBytesAreUtf8", "windows-1250", "M\xc4\x85ka", "M\xc3\x84\xe2\x80\xa6ka"},
    {"NamesInAnyCase", "Windows-1250", "M\xb9ka", "M\xc4\x85ka"},
    {"Utf8MarksWhatIsNone", "utf-8", "M\xb9ka", "M\xef\xbf\xbdka"},
    {"AnotherCodePageByName", "iso-8859-2", "\xb1", "\xc4\x85"},
    {"EmptyNameIsAuto", "", "\xb9", "\xc4\x85"},
};

class ScaleTextDecoding : public ::testing::TestWithParam<DecodingCase> {};

TEST_P(ScaleTextDecoding, GivesTheTextsUtf8) {
  ScaleTextDecoder decoder(GetParam().encoding);
  const std::string utf8 = decoder.ToUtf8(GetParam().bytes);
  EXPECT_EQ(utf8, GetParam().utf8);
  EXPECT_TRUE(IsValidUtf8(utf8));
}

INSTANTIATE_TEST_SUITE_P(Encodings, ScaleTextDecoding, ::testing::ValuesIn(kDecodings),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(ScaleTextDecoder, EveryByteGivesValidUtf8InEveryOfferedEncoding) {
  std::string every;
  for (int byte = 1; byte < 256; ++byte) every += static_cast<char>(byte);
  for (const std::string_view name :
       {ScaleTextDecoder::kAuto, ScaleTextDecoder::kWindows1250, ScaleTextDecoder::kUtf8}) {
    ScaleTextDecoder decoder(name);
    EXPECT_TRUE(IsValidUtf8(decoder.ToUtf8(every))) << name;
  }
}

TEST(ScaleTextDecoder, RefusesANameNoConverterKnows) {
  EXPECT_THROW(ScaleTextDecoder("no-such-encoding"), UnknownEncoding);
}

TEST(ScaleTextDecoder, ValidUtf8IsTheStandardsOwn) {
  EXPECT_TRUE(IsValidUtf8("\xf0\x9f\x98\x80"));
  EXPECT_FALSE(IsValidUtf8("\xed\xa0\x80"));      // a surrogate
  EXPECT_FALSE(IsValidUtf8("\xe0\x80\xaf"));      // overlong
  EXPECT_FALSE(IsValidUtf8("\xf4\x90\x80\x80"));  // beyond U+10FFFF
  EXPECT_FALSE(IsValidUtf8("\xc4"));              // cut short
}

}  // namespace
