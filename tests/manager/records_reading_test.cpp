#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "record_reading.h"
#include "record_table.h"
#include "records_fake_scale.h"

namespace {

const QLocale kPolish(QLocale::Polish, QLocale::Poland);
const ColumnTitles kPolishTitles{"Data_Czas",      "Netto",       "Brutto",    "Tara",      "Numer",
                                 "ID_uzytkownika", "ID_produktu", "Jednostka", "Stabilnosc"};
const QString kHeader = "REC_ID;TIME;NUM;USER_ID;PROD_ID;NET;GROSS;TARE;UNIT;STB\r\n";
const StabilityTexts kYesNo{"Tak", "Nie"};

TEST(UnitTextTest, NamesEveryUnitCodeAndNothingElse) {
  const std::pair<int, const char*> units[] = {{1, "ct"}, {2, "mg"},  {3, "g"},  {4, "kg"},  {5, "lb"},
                                               {6, "oz"}, {7, "ozt"}, {8, "gr"}, {9, "dwt"}, {14, "N"},
                                               {0, ""},   {10, ""},   {13, ""},  {15, ""},   {-1, ""}};
  for (const auto& [code, text] : units) EXPECT_EQ(UnitText(code), QString(text)) << code;
}

TEST(ScaleDateTest, ReadsYearMonthDayOrFallsBackTo1970) {
  const std::pair<const char*, QDate> dates[] = {
      {"2024-06-28", QDate(2024, 6, 28)}, {"2024-6-8", QDate(2024, 6, 8)},   {" 2024-06-28 ", QDate(2024, 6, 28)},
      {"24-06-28", QDate(2024, 6, 28)},   {"2024-02-30", QDate(1970, 1, 1)}, {"2024-13-01", QDate(1970, 1, 1)},
      {"28.06.2024", QDate(1970, 1, 1)},  {"2024-06", QDate(1970, 1, 1)},    {"", QDate(1970, 1, 1)},
      {"2024-06-28x", QDate(1970, 1, 1)}, {"20245-06-28", QDate(1970, 1, 1)}};
  for (const auto& [text, date] : dates) EXPECT_EQ(ScaleDate(text), date) << text;
  EXPECT_EQ(ScaleDateToText("bad", kPolish), "1.01.1970");
  EXPECT_EQ(ScaleDateToText("2024-06-28", QLocale(QLocale::English, QLocale::UnitedStates)), "6/28/2024");
}

TEST(ScaleTimeOfDayTest, ReadsTimesAndRefusesDigitsThatAreNone) {
  const std::pair<const char*, QTime> times[] = {
      {"16:45:07", QTime(16, 45, 7)},       {"8:05", QTime(8, 5)}, {"", QTime(0, 0)}, {"  ", QTime(0, 0)},
      {"23:59:59.5", QTime(23, 59, 59, 5)}, {"7", QTime(7, 0)}};
  for (const auto& [text, time] : times) EXPECT_EQ(ScaleTimeOfDay(text), time) << text;
  for (const char* bad : {"25:00:00", "12:60", "12:00:61", "ab", "12:00:00 x", "12-00"}) {
    EXPECT_THROW(ScaleTimeOfDay(bad), std::invalid_argument) << bad;
  }
}

// Dates as the scale writes them, at the calendar's edges: month and year
// ends, leap days that are and are not, digits out of place.
TEST(ScaleDateTest, ReadsTheCalendarsEdges) {
  const QDate unread(1970, 1, 1);
  const std::pair<const char*, QDate> dates[] = {{"2024-02-29", QDate(2024, 2, 29)},
                                                 {"2023-02-29", unread},
                                                 {"2000-02-29", QDate(2000, 2, 29)},
                                                 {"1900-02-29", unread},
                                                 {"2023-12-31", QDate(2023, 12, 31)},
                                                 {"2024-01-01", QDate(2024, 1, 1)},
                                                 {"2024-04-30", QDate(2024, 4, 30)},
                                                 {"2024-04-31", unread},
                                                 {"2024-12-32", unread},
                                                 {"2024-00-10", unread},
                                                 {"2024-06-00", unread},
                                                 {"0000-01-01", unread},
                                                 {"0001-01-01", QDate(1, 1, 1)},
                                                 {"9999-12-31", QDate(9999, 12, 31)},
                                                 {"2024-1a-01", unread},
                                                 {"2024/06/28", unread},
                                                 {"2024-06-28 ", QDate(2024, 6, 28)},
                                                 {" 024-06-28", QDate(24, 6, 28)},
                                                 {"2024--6-28", unread},
                                                 {"-024-06-28", unread}};
  for (const auto& [text, date] : dates) EXPECT_EQ(ScaleDate(text), date) << text;
}

TEST(ScaleDateTest, EveryDayOfACenturyAndABitReadsAsItsOwnDate) {
  for (QDate date(1999, 12, 1); date <= QDate(2101, 1, 31); date = date.addDays(1)) {
    const std::string text = date.toString("yyyy-MM-dd").toStdString();
    ASSERT_EQ(ScaleJulianDay(text), date.toJulianDay()) << text;
  }
}

// The reader remembers the last text: repeats, texts that differ from it in
// length only, texts too long to remember, and the empty text.
TEST(ScaleDayReaderTest, ReadsEveryTextAsAFreshReadDoes) {
  const char* const texts[] = {"2024-06-28",
                               "2024-06-28",
                               "2024-06-29",
                               "",
                               "",
                               "2024-06-29",
                               "2024-06-2",
                               "2024-06-29 ",
                               "1999-12-31  \t  x",
                               "1999-12-31  \t  x",
                               "2024-06-29",
                               "2024-02-30",
                               "2024-03-01 \t    ",
                               "2024-03-01 \t    ",
                               "24-3-1"};
  ScaleDayReader reader;
  for (const char* text : texts) EXPECT_EQ(reader.JulianDay(text), ScaleJulianDay(text)) << text;
}

TEST(ScaleTimeOfDayTest, EverySecondOfTheDayReadsAsItself) {
  for (int second = 0; second < 86'400; ++second) {
    const QTime time = QTime(0, 0).addSecs(second);
    const std::string text = time.toString("hh:mm:ss").toStdString();
    ASSERT_EQ(ScaleMsecsOfDay(text), time.msecsSinceStartOfDay()) << text;
  }
  const std::pair<const char*, QTime> times[] = {{" 8:05:00", QTime(8, 5)}, {"08:05:00 ", QTime(8, 5)}};
  for (const auto& [text, time] : times) EXPECT_EQ(ScaleTimeOfDay(text), time) << text;
  for (const char* bad : {"24:00:00", "23:60:00", "23:59:60", "1a:00:00", "12:00:0x", "12:00-00", "-1:00:00"}) {
    EXPECT_THROW(ScaleMsecsOfDay(bad), std::invalid_argument) << bad;
  }
}

struct RoundingCase {
  float value;
  int decimals;
  double expected;
};

void PrintTo(const RoundingCase& c, std::ostream* out) {
  std::ostringstream value;
  value.precision(7);  // all a float holds, no more
  value << c.value;
  *out << value.str() << " to " << c.decimals << " places";
}

// "-2.5 to 0 places" reads "minus2_5_to_0_places".
std::string RoundingCaseName(const ::testing::TestParamInfo<RoundingCase>& c) {
  std::ostringstream text;
  PrintTo(c.param, &text);
  std::string name;
  for (const char letter : text.str()) {
    if (std::isalnum(static_cast<unsigned char>(letter))) {
      name += letter;
    } else if (letter == '-') {
      name += "minus";
    } else if (letter != '+') {
      name += '_';
    }
  }
  return name;
}

class Rounding : public ::testing::TestWithParam<RoundingCase> {};

TEST_P(Rounding, KeepsAsManyPlacesAsTheRecordGives) {
  EXPECT_EQ(RoundToDecimals(GetParam().value, GetParam().decimals), GetParam().expected);
}

TEST_P(Rounding, TheLongWayGivesTheSameValue) {
  const double text = RoundDecimalText(GetParam().value, GetParam().decimals);
  EXPECT_EQ(text, GetParam().expected);
  EXPECT_FALSE(text == 0 && std::signbit(text)) << "a negative zero";
}

TEST_P(Rounding, NeverANegativeZero) {
  const double rounded = RoundToDecimals(GetParam().value, GetParam().decimals);
  EXPECT_FALSE(rounded == 0 && std::signbit(rounded)) << "a negative zero";
}

INSTANTIATE_TEST_SUITE_P(
    Values, Rounding,
    ::testing::Values(RoundingCase{12.3456f, 3, 12.346}, RoundingCase{12.3456f, 0, 12}, RoundingCase{12.3456f, -2, 12},
                      RoundingCase{0.1f, 1, 0.1}, RoundingCase{0.1f, 4, 0.1}, RoundingCase{2.5f, 0, 3},
                      RoundingCase{-2.5f, 0, -3}, RoundingCase{-0.4f, 0, 0}, RoundingCase{1.005f, 2, 1.01},
                      RoundingCase{9.96f, 1, 10}, RoundingCase{-99.95f, 1, -100}, RoundingCase{599.9999f, 3, 600},
                      RoundingCase{123456.7f, 0, 123457}, RoundingCase{1e20f, 2, 1e20},
                      RoundingCase{0.0001f, 4, 0.0001}, RoundingCase{0.00005f, 4, 0.0001}, RoundingCase{0.00004f, 4, 0},
                      RoundingCase{16777215.0f, 2, 16777215}, RoundingCase{1.5e-7f, 7, 2e-7},
                      RoundingCase{-1e-30f, 3, 0}, RoundingCase{1e-30f, 40, 1e-30},
                      RoundingCase{0.12345679f, 20, 0.12345679}, RoundingCase{999999.94f, 1, 999999.9}),
    RoundingCaseName);

// A mass the scale wrote with its decimals comes back as exactly the
// double that its text names, whatever the float in between. Six digits: a
// float tells every such text from its neighbours.
TEST(RoundingTest, MassesComeBackAsTheDecimalsTheScaleWrote) {
  int differing = 0;
  long long scale = 1;
  for (int decimals = 0; decimals <= 5; ++decimals, scale *= 10) {
    for (long long units = -999'999; units <= 999'999; units += 37) {
      const char* sign = units < 0 ? "-" : "";
      char text[32];
      if (decimals == 0) {
        std::snprintf(text, sizeof text, "%s%lld", sign, std::llabs(units));
      } else {
        std::snprintf(text, sizeof text, "%s%lld.%0*lld", sign, std::llabs(units) / scale, decimals,
                      std::llabs(units) % scale);
      }
      const double expected = std::strtod(text, nullptr) + 0.0;
      const double rounded = RoundToDecimals(std::strtof(text, nullptr), decimals);
      if (rounded != expected && ++differing <= 5) {
        ADD_FAILURE() << text << " to " << decimals << " places read as " << rounded;
      }
    }
  }
  EXPECT_EQ(differing, 0);
}

// The quick way must never round otherwise than the text does: masses
// as a scale writes them, masses just beside a half, and float bit patterns
// of every size, each at every number of places.
TEST(RoundingTest, TheQuickWayAgreesWithTheTextOnEveryKindOfMass) {
  std::vector<float> masses;
  std::uint32_t state = 12345;
  const auto next = [&state] { return state = state * 1'664'525u + 1'013'904'223u; };
  for (int i = 0; i < 20'000; ++i) {
    const float written = static_cast<float>(next() % 6'000'000) / 1000.0f;
    masses.push_back(written);
    masses.push_back(std::nextafter(written, 0.0f));
    masses.push_back(std::nextafter(written, 1e9f));
    masses.push_back(static_cast<float>(next() % 20'000 + 0.5) / 100.0f);
    std::uint32_t bits = next() % 0x4B80'0000u;  // below 2^24
    float pattern = 0;
    std::memcpy(&pattern, &bits, sizeof pattern);
    masses.push_back(pattern);
  }
  int differing = 0;
  for (const float mass : masses) {
    for (int decimals = -1; decimals <= 8; ++decimals) {
      for (const float value : {mass, -mass}) {
        const double text = RoundDecimalText(value, decimals);
        const double quick = RoundToDecimals(value, decimals);
        if ((quick != text || std::signbit(quick) != std::signbit(text)) && ++differing <= 5) {
          ADD_FAILURE() << std::hexfloat << value << " to " << decimals << " places: " << quick << ", text gives "
                        << text;
        }
      }
    }
  }
  EXPECT_EQ(differing, 0);
}

TEST(BuildColumnsTest, TenTagsGiveTheTenColumnsWithTheirTypes) {
  const std::vector<ColumnDef> expected = {{"RecID", ColumnType::Int64},        {"Data_Czas", ColumnType::DateTime},
                                           {"Numer", ColumnType::Text16},       {"ID_uzytkownika", ColumnType::Text16},
                                           {"ID_produktu", ColumnType::Text16}, {"Netto", ColumnType::Double},
                                           {"Brutto", ColumnType::Double},      {"Tara", ColumnType::Double},
                                           {"Jednostka", ColumnType::Text16},   {"Stabilnosc", ColumnType::Text16}};
  EXPECT_EQ(BuildColumns(kHeader, kPolishTitles), expected);
}

struct HeaderCase {
  const char* header;
  std::vector<QString> names;
};

TEST(BuildColumnsTest, UnknownTagsAndTheTail) {
  const HeaderCase cases[] = {
      {"REC_ID;rec_id;NET;X\r\n", {"RecID", "Netto", "X"}},
      {"REC_ID;EXTRA\r\n", {"RecID", "EXTRA"}},
      {"NET;STB;stb \t\r\n", {"Netto", "Stabilnosc", "Stabilnosc", "stb"}},
      {"NET;XSTBY\r\n", {"Netto", "Stabilnosc", "XY"}},
      {"NET;\r\n", {"Netto"}},
      {"NET;", {"Netto"}},
      {"", {}},
      {"STB", {"Stabilnosc"}},
  };
  for (const auto& c : cases) {
    std::vector<QString> names;
    for (const auto& column : BuildColumns(c.header, kPolishTitles)) names.push_back(column.name);
    EXPECT_EQ(names, c.names) << c.header;
  }
}

class AppendRecordTest : public ::testing::Test {
 protected:
  AppendRecordTest() {
    table.DefineColumns(BuildColumns(kHeader, kPolishTitles));
    table.Activate();
  }

  static AlibiRecord Record() {
    AlibiRecord record{};
    record.recordNumber = 7;
    record.date = "2024-06-28";
    record.time = "16:45:07";
    record.number = 12;
    record.userId = "ADMIN";
    record.productId = "PRODUCT-NAME-LONGER-THAN-16";
    record.net = 12.3456f;
    record.gross = 13.5f;
    record.tare = 1.1544f;
    record.unit = 4;
    record.decimals = 3;
    record.stable = true;
    return record;
  }

  RecordTable table;
  ScaleTextDecoder decoder_;
};

TEST_F(AppendRecordTest, TextsReadInTheEncodingChosen) {
  AlibiRecord record = Record();
  record.userId = "\xa3\xf3\x64\x9f";  // Windows-1250 for "Łódź"
  record.productId = "M\xc4\x85ka";      // UTF-8 for "Mąka"
  AppendRecord(table, record, kYesNo, kPolish, decoder_);
  ScaleTextDecoder windows1250("windows-1250");
  AppendRecord(table, record, kYesNo, kPolish, windows1250);
  EXPECT_EQ(table.TextAt(0, 3), "\xc5\x81\xc3\xb3\x64\xc5\xba");
  EXPECT_EQ(table.TextAt(0, 4), "M\xc4\x85ka");
  EXPECT_EQ(table.TextAt(1, 4), "M\xc3\x84\xe2\x80\xa6ka") << "UTF-8's bytes read as Windows-1250";
}

TEST_F(AppendRecordTest, FillsTheTenPositions) {
  AppendRecord(table, Record(), kYesNo, kPolish, decoder_);
  ASSERT_EQ(table.RowCount(), 1u);
  EXPECT_EQ(table.IntegerAt(0, 0), 7);
  EXPECT_EQ(table.IntegerAt(0, 1), LocalMoment::FromDateTime(QDate(2024, 6, 28), QTime(16, 45, 7)));
  EXPECT_EQ(table.TextAt(0, 2), "12");
  EXPECT_EQ(table.TextAt(0, 3), "ADMIN");
  EXPECT_EQ(table.TextAt(0, 4), "PRODUCT-NAME-LON");
  EXPECT_EQ(table.DoubleAt(0, 5), 12.346);
  EXPECT_EQ(table.DoubleAt(0, 6), 13.5);
  EXPECT_EQ(table.DoubleAt(0, 7), 1.154);
  EXPECT_EQ(table.TextAt(0, 8), "kg");
  EXPECT_EQ(table.TextAt(0, 9), "Tak");
}

TEST_F(AppendRecordTest, BadDateMeans1970AndAnUnknownUnitNoText) {
  AlibiRecord record = Record();
  record.date = "garbage";
  record.unit = 10;
  record.stable = false;
  AppendRecord(table, record, kYesNo, kPolish, decoder_);
  EXPECT_EQ(table.IntegerAt(0, 1), LocalMoment::FromDateTime(QDate(1970, 1, 1), QTime(16, 45, 7)));
  EXPECT_EQ(table.TextAt(0, 8), "");
  EXPECT_EQ(table.TextAt(0, 9), "Nie");
}

TEST_F(AppendRecordTest, TheMomentIsTheRecordsDateAndTime) {
  const std::pair<const char*, const char*> moments[] = {{"2024-02-29", "23:59:59"},
                                                         {"2023-12-31", "00:00:00"},
                                                         {"2024-03-01", "23:59:59.999"},
                                                         {"garbage", "12:00"},
                                                         {"", ""},
                                                         {"24-1-1", "7"}};
  AlibiRecord record = Record();
  for (const auto& [date, time] : moments) {
    record.date = date;
    record.time = time;
    AppendRecord(table, record, kYesNo, kPolish, decoder_);
    EXPECT_EQ(table.IntegerAt(table.RowCount() - 1, 1),
              LocalMoment::FromDateTime(ScaleDate(date), ScaleTimeOfDay(time)))
        << date << ' ' << time;
  }
  record.date = nullptr;
  record.time = nullptr;
  AppendRecord(table, record, kYesNo, kPolish, decoder_);
  EXPECT_EQ(table.IntegerAt(table.RowCount() - 1, 1), LocalMoment::FromDateTime(QDate(1970, 1, 1), QTime(0, 0)));
}

TEST_F(AppendRecordTest, TextsOutsideASCIIAreConvertedAndCut) {
  AlibiRecord record = Record();
  record.userId = "";
  record.productId = "M\xB9ka \xBFytnia typ 720";  // Windows-1250, whatever the system's encoding
  AppendRecord(table, record, kYesNo, kPolish, decoder_);
  EXPECT_EQ(table.TextAt(0, 3), "");
  EXPECT_EQ(table.TextAt(0, 4), "M\xc4\x85ka \xc5\xbcytnia typ ");
}

TEST_F(AppendRecordTest, UnreadableTimeDropsTheRow) {
  AlibiRecord record = Record();
  record.time = "99:99";
  EXPECT_THROW(AppendRecord(table, record, kYesNo, kPolish, decoder_), std::invalid_argument);
  AppendRecord(table, Record(), kYesNo, kPolish, decoder_);
  EXPECT_EQ(table.RowCount(), 1u);
}

TEST_F(AppendRecordTest, NarrowTableTakesNoRecord) {
  table.DefineColumns(BuildColumns("REC_ID;TIME\r\n", kPolishTitles));
  EXPECT_THROW(AppendRecord(table, Record(), kYesNo, kPolish, decoder_), std::logic_error);
  EXPECT_EQ(table.RowCount(), 0u);
}

TEST_F(AppendRecordTest, ColumnsInAnotherOrderReadTheValuesText) {
  // Positions stay fixed: the net lands in a text column, the product in a mass column.
  table.DefineColumns(BuildColumns("REC_ID;TIME;NUM;USER_ID;NET;PROD_ID;GROSS;TARE;UNIT;STB\r\n", kPolishTitles));
  AlibiRecord record = Record();
  record.productId = "2,5";
  AppendRecord(table, record, kYesNo, kPolish, decoder_);
  EXPECT_EQ(table.DoubleAt(0, 4), 2.5);
  EXPECT_EQ(table.TextAt(0, 5), "12,346");

  record.productId = "FLOUR";
  EXPECT_THROW(AppendRecord(table, record, kYesNo, kPolish, decoder_), std::invalid_argument);
  EXPECT_EQ(table.RowCount(), 1u);
}

RecordsFakeScale::Record FakeRecord(std::int64_t number, std::int32_t unit = 4) {
  return {number, "2024-06-28", "10:00:00", "U", "P", static_cast<float>(number), 0, unit};
}

TEST(RecordFillerTest, StoresTheLastRecordReceivedFirst) {
  RecordsFakeScale scale({FakeRecord(3), FakeRecord(2), FakeRecord(1)});
  RecordTable table;
  table.DefineColumns(BuildColumns(kHeader, kPolishTitles));
  RecordFiller filler(scale, table, 3, kYesNo, kPolish, "auto");
  EXPECT_EQ(filler.Fraction(), 0);
  EXPECT_FALSE(filler.FillSome(2));
  EXPECT_DOUBLE_EQ(filler.Fraction(), 2.0 / 3);
  EXPECT_TRUE(filler.FillSome(2));
  EXPECT_EQ(filler.Fraction(), 1);
  ASSERT_EQ(table.RowCount(), 3u);
  EXPECT_EQ(table.IntegerAt(0, 0), 1);
  EXPECT_EQ(table.IntegerAt(2, 0), 3);
  EXPECT_EQ(filler.Unreadable(), 0);
}

TEST(RecordFillerTest, UnreadableRecordsAreCountedAndTheOthersKept) {
  // Record 4 cannot be parsed, and the count announces one record more than arrived.
  // Record 2's time is no time of day.
  RecordsFakeScale::Record badTime = FakeRecord(2);
  badTime.time = "77:00";
  RecordsFakeScale scale({FakeRecord(5), FakeRecord(4, -1), FakeRecord(3), badTime, FakeRecord(1)});
  RecordTable table;
  table.DefineColumns(BuildColumns(kHeader, kPolishTitles));
  RecordFiller filler(scale, table, 6, kYesNo, kPolish, "auto");
  EXPECT_TRUE(filler.FillSome(100));
  EXPECT_EQ(filler.Unreadable(), 3);
  EXPECT_FALSE(filler.LastError().empty());
  ASSERT_EQ(table.RowCount(), 3u);
  EXPECT_EQ(table.IntegerAt(0, 0), 1);
  EXPECT_EQ(table.IntegerAt(1, 0), 3);
  EXPECT_EQ(table.IntegerAt(2, 0), 5);
}

TEST(RecordFillerTest, NothingAnnouncedNothingFetched) {
  RecordsFakeScale scale({FakeRecord(1)});
  RecordTable table;
  table.DefineColumns(BuildColumns(kHeader, kPolishTitles));
  RecordFiller filler(scale, table, 0, kYesNo, kPolish, "auto");
  EXPECT_TRUE(filler.Done());
  EXPECT_TRUE(filler.FillSome(10));
  EXPECT_EQ(scale.fetched, 0);
  EXPECT_EQ(filler.Fraction(), 0);
}

}  // namespace
