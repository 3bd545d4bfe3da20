#include "windows_patterns.h"

#include <gtest/gtest.h>

#include <string>

// Windows' short date and time pictures as the cells' patterns: the year
// always in four digits, AM/PM as the locale writes it, letters Windows
// takes as text quoted so that the cells take them as text too.
namespace {

struct PictureCase {
  const char* name;
  const char* picture;
  const char* pattern;
};

void PrintTo(const PictureCase& picture, std::ostream* out) { *out << picture.name; }

class DatePicture : public ::testing::TestWithParam<PictureCase> {};

TEST_P(DatePicture, BecomesTheCellsPattern) {
  EXPECT_EQ(zefocli::DatePatternOfWindowsPicture(GetParam().picture), GetParam().pattern);
}

const PictureCase kDatePictures[] = {
    {"Polish", "dd.MM.yyyy", "dd.MM.yyyy"},
    {"AmericanTwoDigitYear", "M/d/yy", "M/d/yyyy"},
    {"OneDigitYear", "d-M-y", "d-M-yyyy"},
    {"FiveDigitYear", "yyyyy.MM.dd", "yyyy.MM.dd"},
    {"NamesOfDayAndMonth", "ddd, d MMM yyyy", "ddd, d MMM yyyy"},
    {"EraLeftOut", "gg yyyy/MM/dd", "yyyy/MM/dd"},
    {"QuotedTextKeptAsText", "yyyy'年'M'月'd'日'", "yyyy年M月d日"},
    {"QuotedLettersStayText", "'Day' d 'of' MMMM", "'Day' d 'of' MMMM"},
    {"QuotedAndPlainLettersSideBySide", "d'de'x M", "d'dex' M"},
    {"TimeLettersAreTextInADate", "d.M.yyyy h", "d.M.yyyy 'h'"},
    {"QuoteInsideQuotes", "d 'o''' M", "d 'o''' M"},
    {"QuoteAlone", "d'''' M", "d'' M"},
};

INSTANTIATE_TEST_SUITE_P(Pictures, DatePicture, ::testing::ValuesIn(kDatePictures),
                         [](const auto& test) { return std::string(test.param.name); });

class TimePicture : public ::testing::TestWithParam<PictureCase> {};

TEST_P(TimePicture, BecomesTheCellsPattern) {
  EXPECT_EQ(zefocli::TimePatternOfWindowsPicture(GetParam().picture), GetParam().pattern);
}

const PictureCase kTimePictures[] = {
    {"TwentyFourHours", "HH:mm:ss", "HH:mm:ss"},
    {"TwelveHoursWithDesignator", "h:mm:ss tt", "h:mm:ss Ap"},
    {"DesignatorFirst", "tt h:mm:ss", "Ap h:mm:ss"},
    {"OneLetterDesignator", "hh:mm:ss t", "hh:mm:ss Ap"},
    {"DateLettersAreTextInATime", "H 'Uhr' mm d", "H 'Uhr' mm 'd'"},
    {"LongRunsCut", "HHH:mmm:sss", "HH:mm:ss"},
};

INSTANTIATE_TEST_SUITE_P(Pictures, TimePicture, ::testing::ValuesIn(kTimePictures),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
