#include "moment_text.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QLocale>
#include <string>
#include <vector>

#include "record_formats.h"

namespace {

struct Moment {
  const char* name;
  QDate date;
  QTime time;
};

void PrintTo(const Moment& moment, std::ostream* out) { *out << moment.name; }

const Moment kMoments[] = {
    {"Midnight", QDate(2024, 3, 5), QTime(0, 0)},
    {"Noon", QDate(2024, 3, 5), QTime(12, 0)},
    {"LastSecondOfTheDay", QDate(2024, 3, 5), QTime(23, 59, 59)},
    {"EarlyMorningWithMilliseconds", QDate(2024, 3, 5), QTime(1, 2, 3, 45)},
    {"AfternoonWithMilliseconds", QDate(2024, 3, 5), QTime(13, 14, 15, 200)},
    {"FirstOfJanuary2000", QDate(2000, 1, 1), QTime(9, 5, 7)},
    {"LastOfDecember1999", QDate(1999, 12, 31), QTime(23, 59, 59)},
    {"LastOfDecember2099", QDate(2099, 12, 31), QTime(18, 30)},
    {"LeapDay", QDate(2096, 2, 29), QTime(11, 59, 59, 999)},
};

std::string LocaleName(const QLocale& locale) {
  return (locale.bcp47Name() + u' ' + QLocale::languageToString(locale.language()) + u'/' +
          QLocale::territoryToString(locale.territory()))
      .toStdString();
}

CivilDate CivilOf(QDate date) { return CivilDateOfJulianDay(date.toJulianDay()); }
TimeOfDay TimeOf(QTime time) { return TimeOfDayOfMsecs(time.msecsSinceStartOfDay()); }

// Every locale Qt knows writes the date and time through the plain-C++
// pattern exactly as through QLocale: the CSV's bytes depend on it.
class EveryLocale : public ::testing::TestWithParam<Moment> {};

TEST_P(EveryLocale, WritesTheDateAndTimeAsQtDoes) {
  const Moment& moment = GetParam();
  std::vector<std::string> differences;
  const auto locales = QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
  ASSERT_GT(locales.size(), 100);
  for (const QLocale& locale : locales) {
    const CellFormats formats = CellFormatsOf(locale);
    std::string date;
    MomentPattern(formats.datePattern).Append(date, CivilOf(moment.date), {}, formats);
    std::string time;
    MomentPattern(formats.timePattern).Append(time, {}, TimeOf(moment.time), formats);
    const std::string qtDate = locale.toString(moment.date, UserDateFormat(locale)).toStdString();
    const std::string qtTime = locale.toString(moment.time, UserTimeFormat(locale)).toStdString();
    if (date != qtDate || time != qtTime) {
      differences.push_back(LocaleName(locale) + ": '" + date + "' '" + time + "' where Qt writes '" + qtDate + "' '" +
                            qtTime + "' (" + formats.datePattern + " | " + formats.timePattern + ")");
    }
  }
  std::string shown;
  for (std::size_t i = 0; i < differences.size() && i < 20; ++i) shown += differences[i] + "\n";
  EXPECT_TRUE(differences.empty()) << differences.size() << " locales differ, among them:\n" << shown;
}

INSTANTIATE_TEST_SUITE_P(Moments, EveryLocale, ::testing::ValuesIn(kMoments),
                         [](const auto& test) { return std::string(test.param.name); });

// Patterns beyond the locales' own: every letter, repeated letters, quotes.
struct PatternCase {
  const char* name;
  const char* pattern;
};

void PrintTo(const PatternCase& pattern, std::ostream* out) { *out << pattern.name; }

class PatternLetters : public ::testing::TestWithParam<PatternCase> {};

TEST_P(PatternLetters, ReadAsQtReadsThem) {
  const QString pattern = QString::fromUtf8(GetParam().pattern);
  for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::Polish),
                                QLocale(QLocale::Arabic, QLocale::Egypt), QLocale(QLocale::Korean)}) {
    const CellFormats formats = CellFormatsOf(locale);
    const MomentPattern parsed(GetParam().pattern);
    for (const Moment& moment : kMoments) {
      std::string text;
      parsed.Append(text, CivilOf(moment.date), TimeOf(moment.time), formats);
      EXPECT_EQ(text, locale.toString(QDateTime(moment.date, moment.time), pattern).toStdString())
          << LocaleName(locale) << ", " << moment.name;
    }
  }
}

const PatternCase kPatterns[] = {
    {"DayMonthYearNumbers", "d dd M MM yy yyyy"},
    {"DayAndMonthNames", "ddd dddd MMM MMMM"},
    {"TooManyLetters", "ddddd MMMMM yyy yyyyy y hhh HHH mmm sss zz zzzz"},
    {"TwelveHourClock", "h hh:mm:ss AP"},
    {"TwentyFourHourClock", "H HH:m:s"},
    {"MillisecondsTrimmedAndFull", "s.z s.zzz"},
    {"AmPmCases", "AP ap Ap aP"},
    {"AmPmSingleLetters", "A a h"},
    {"QuotedLetters", "'dd MM yyyy' d"},
    {"QuoteInsideQuotes", "'o''clock' H"},
    {"LoneQuotePair", "H''mm"},
    {"UnclosedQuote", "H 'mm ss"},
    {"OtherCharacters", "d.M.yyyy г. H ч. 時"},
};

INSTANTIATE_TEST_SUITE_P(Patterns, PatternLetters, ::testing::ValuesIn(kPatterns),
                         [](const auto& test) { return std::string(test.param.name); });

// A table moment: the date, and the time unless it is exactly midnight;
// texts made once per day and second stay right when days and seconds
// come back in any order.
TEST(MomentTexts, WriteTheDateAndATimeUnlessMidnightWhateverTheOrder) {
  const QLocale polish(QLocale::Polish, QLocale::Poland);
  MomentTexts texts(CellFormatsOf(polish));
  const auto moment = [](QDate date, QTime time) {
    return date.toJulianDay() * 86'400'000 + time.msecsSinceStartOfDay();
  };
  const struct {
    QDate date;
    QTime time;
    const char* expected;
  } kCases[] = {
      {QDate(2024, 6, 28), QTime(16, 45, 7), "28.06.2024 16:45:07"},
      {QDate(2024, 6, 29), QTime(0, 0), "29.06.2024"},
      {QDate(2024, 6, 28), QTime(16, 45, 7), "28.06.2024 16:45:07"},
      {QDate(2024, 6, 28), QTime(0, 0, 0, 1), "28.06.2024 00:00:00"},
      {QDate(1999, 12, 31), QTime(23, 59, 59), "31.12.1999 23:59:59"},
      {QDate(2024, 6, 29), QTime(16, 45, 7), "29.06.2024 16:45:07"},
  };
  for (const auto& c : kCases) {
    std::string out;
    texts.Append(out, moment(c.date, c.time));
    EXPECT_EQ(out, c.expected);
  }
}

// Times whose pattern gives them a fixed layout are put together from
// digit pairs, all others made by the pattern: both must write what the
// pattern writes, at every second of the day, with the date before.
class MomentTextsOfPattern : public ::testing::TestWithParam<PatternCase> {};

TEST_P(MomentTextsOfPattern, WriteWhatThePatternWritesAtEverySecond) {
  CellFormats formats;
  formats.datePattern = "dd.MM.yyyy";
  formats.timePattern = GetParam().pattern;
  MomentTexts texts(formats);
  const MomentPattern time(formats.timePattern);
  const QDate date(2024, 6, 28);
  std::string expected;
  std::string written;
  for (int second = 1; second < 86'400; ++second) {
    expected = "28.06.2024 ";
    time.Append(expected, {}, TimeOfDayOfMsecs(second * 1000), formats);
    written.clear();
    texts.Append(written, date.toJulianDay() * 86'400'000 + second * 1000);
    ASSERT_EQ(written, expected) << "second " << second;
  }
}

const PatternCase kTimePatterns[] = {
    {"HoursMinutesSeconds", "HH:mm:ss"},
    {"TwelveHourLettersWithoutAmPm", "hh.mm.ss"},
    {"SecondsFirstAndQuotedText", "ss 'sec' mm 'min' HH"},
    {"HoursAndMinutesOnly", "HH:mm"},
    {"NoFieldAtAll", "'noon'"},
    {"FieldTwice", "HH:mm:ss (HH)"},
    {"OneDigitHour", "H:mm:ss"},
    {"TwelveHourClock", "hh:mm:ss AP"},
    {"Milliseconds", "HH:mm:ss.zzz"},
};

INSTANTIATE_TEST_SUITE_P(Patterns, MomentTextsOfPattern, ::testing::ValuesIn(kTimePatterns),
                         [](const auto& test) { return std::string(test.param.name); });

// A locale with digits of its own never takes the digit pairs.
TEST(MomentTexts, WriteTheLocalesOwnDigits) {
  const QLocale arabic(QLocale::Arabic, QLocale::Egypt);
  const CellFormats formats = CellFormatsOf(arabic);
  ASSERT_NE(formats.digits[1], "1");
  MomentTexts texts(formats);
  const QDateTime moment(QDate(2024, 6, 28), QTime(16, 45, 7));
  std::string written;
  texts.Append(written, moment.date().toJulianDay() * 86'400'000 + moment.time().msecsSinceStartOfDay());
  EXPECT_EQ(written, arabic.toString(moment.date(), UserDateFormat(arabic)).toStdString() + " " +
                         arabic.toString(moment.time(), UserTimeFormat(arabic)).toStdString());
}

}  // namespace
