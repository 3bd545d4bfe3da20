#include "filter_expression.h"

#include <gtest/gtest.h>

#include <string>

#include "record_reading.h"
#include "record_table.h"

namespace {

// The scale's texts read as a read reads them by default.
ScaleTextDecoder autoDecoder;

const QLocale kPolish(QLocale::Polish, QLocale::Poland);
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

const ColumnTitles kPolishTitles{"Data_Czas",      "Netto",       "Brutto",    "Tara",      "Numer",
                                 "ID_uzytkownika", "ID_produktu", "Jednostka", "Stabilnosc"};
const ColumnTitles kEnglishTitles{"Date_Time", "Net",       "Gross", "Tare",     "Number",
                                  "UserID",    "ProductID", "Unit",  "Stability"};
const QString kHeader = "REC_ID;TIME;NUM;USER_ID;PROD_ID;NET;GROSS;TARE;UNIT;STB\r\n";

struct Row {
  std::int64_t id;
  const char* date;
  const char* time;
  float net;
  const char* product;
  const char* user;
};

// Records around a midnight, with texts that look like the grammar.
const Row kRows[] = {
    {1, "2024-06-28", "00:00:00", 1.0f, "FLOUR25", "ADMIN"}, {2, "2024-06-28", "12:30:00", 1.5f, "B1047", "OP7"},
    {3, "2024-06-29", "00:00:00", 2.25f, "O'BRIEN", "QC1"},  {4, "2024-06-29", "00:00:01", 7.0f, "salt and 7", "U7"},
    {5, "2024-06-27", "23:59:59", 0.5f, "100%", "admin"},
};

RecordTable MakeTable(const ColumnTitles& titles, const QLocale& locale) {
  RecordTable table;
  table.DefineColumns(BuildColumns(kHeader, titles));
  table.Activate();
  for (const Row& row : kRows) {
    AlibiRecord record{};
    record.recordNumber = row.id;
    record.date = row.date;
    record.time = row.time;
    record.userId = row.user;
    record.productId = row.product;
    record.net = row.net;
    record.gross = row.net + 10;
    record.decimals = 2;
    AppendRecord(table, record, {"Tak", "Nie"}, locale, autoDecoder);
  }
  return table;
}

std::vector<std::int64_t> PassingIds(const RecordTable& table) {
  std::vector<std::int64_t> ids;
  for (const auto row : table.VisibleRows()) ids.push_back(table.IntegerAt(row, 0));
  return ids;
}

// The test rows in a table of the language's titles, filtered by the expression.
RecordTable Filtered(const ColumnTitles& titles, const QLocale& locale, const char* expression) {
  RecordTable table = MakeTable(titles, locale);
  table.SetFilter(QString::fromUtf8(expression), true, locale);
  table.Refilter();
  return table;
}

struct FilterCase {
  const char* name;
  const char* expression;
  std::vector<std::int64_t> passing;
};

void PrintTo(const FilterCase& c, std::ostream* out) { *out << c.expression; }

class PolishFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(PolishFilter, LetsExactlyTheMatchingRowsPass) {
  const RecordTable table = Filtered(kPolishTitles, kPolish, GetParam().expression);
  EXPECT_TRUE(table.FilterError().isEmpty()) << table.FilterError().toStdString();
  EXPECT_EQ(PassingIds(table), GetParam().passing);
}

INSTANTIATE_TEST_SUITE_P(
    Expressions, PolishFilter,
    ::testing::Values(
        FilterCase{"Empty", "", {1, 2, 3, 4, 5}}, FilterCase{"MassFromIsInclusive", "Netto>=1,500000", {2, 3, 4}},
        FilterCase{"MassToIsInclusive", "Netto<=1,500000", {1, 2, 5}}, FilterCase{"WholeMass", "Netto>=7", {4}},
        FilterCase{"GrossColumn", "Brutto<=11", {1, 5}}, FilterCase{"Contains", "ID_produktu like '%7%'", {2, 4}},
        FilterCase{"ContainsIsCaseSensitive", "ID_uzytkownika like '%admin%'", {5}},
        FilterCase{"MassAndProduct", "Netto>=1,500000 and ID_produktu like '%7%'", {2, 4}},
        FilterCase{"DoubledApostrophe", "ID_produktu like '%O''B%'", {3}},
        FilterCase{"JoinerInsideQuotes", "ID_produktu like '% and %'", {4}},
        FilterCase{"PercentIsLiteral", "ID_produktu like '%0%%'", {5}},
        FilterCase{"DateRangeIncludesBothBounds",
                   "Data_Czas>='28.06.2024 00:00:00' and Data_Czas<='29.06.2024 00:00:00'",
                   {1, 2, 3}},
        FilterCase{"DateFromOnly", "Data_Czas>='29.06.2024 00:00:01'", {4}},
        FilterCase{"RecordRange", "RecID>=2 and RecID<=4", {2, 3, 4}}, FilterCase{"NoRowPasses", "RecID>=6", {}},
        FilterCase{"TextEqualsTheWholeCell", "ID_produktu='FLOUR'", {}},
        FilterCase{"TextEqualsIsCaseSensitive", "ID_uzytkownika='admin'", {5}},
        FilterCase{"TextEqualsWithDoubledApostrophe", "ID_produktu='O''BRIEN'", {3}},
        FilterCase{"AllPieces",
                   "Data_Czas>='28.06.2024 00:00:00' and Data_Czas<='29.06.2024 23:59:59' and "
                   "ID_produktu like '%7%' and ID_uzytkownika like '%7%' and Netto>=1,000000 and "
                   "Netto<=7,000000 and RecID>=1 and RecID<=9",
                   {2, 4}}),
    [](const auto& testCase) { return testCase.param.name; });

class EnglishFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(EnglishFilter, LetsExactlyTheMatchingRowsPass) {
  const RecordTable table = Filtered(kEnglishTitles, kEnglish, GetParam().expression);
  EXPECT_TRUE(table.FilterError().isEmpty()) << table.FilterError().toStdString();
  EXPECT_EQ(PassingIds(table), GetParam().passing);
}

INSTANTIATE_TEST_SUITE_P(
    Expressions, EnglishFilter,
    ::testing::Values(FilterCase{"MassFromIsInclusive", "Net>=1.500000", {2, 3, 4}},
                      FilterCase{"MassToIsInclusive", "Net<=1.500000", {1, 2, 5}},
                      FilterCase{"MassAndDate", "Net>=1.500000 and Date_Time<='6/29/2024 12:00:00 AM'", {2, 3}},
                      FilterCase{"DateRangeIncludesBothBounds",
                                 "Date_Time>='6/28/2024 12:00:00 AM' and Date_Time<='6/29/2024 12:00:00 AM'",
                                 {1, 2, 3}},
                      FilterCase{"AfternoonIsPM", "Date_Time>='6/28/2024 12:30:00 PM'", {2, 3, 4}},
                      FilterCase{"ProductAndUser", "ProductID like '%7%' and UserID like '%U%'", {4}},
                      FilterCase{"RecordRange", "RecID>=2 and RecID<=4", {2, 3, 4}}),
    [](const auto& testCase) { return testCase.param.name; });

struct MalformedCase {
  const char* name;
  const char* expression;
};

void PrintTo(const MalformedCase& c, std::ostream* out) { *out << c.expression; }

class MalformedFilter : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedFilter, IsRejectedAndLetsNoRowPass) {
  const RecordTable table = Filtered(kPolishTitles, kPolish, GetParam().expression);
  EXPECT_FALSE(table.FilterError().isEmpty());
  EXPECT_EQ(table.PassingCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Expressions, MalformedFilter,
    ::testing::Values(
        // The point is not the Polish decimal separator.
        MalformedCase{"MassWithPoint", "Netto>=1.5"}, MalformedCase{"GreaterThan", "Netto>1"},
        MalformedCase{"Equals", "Netto=1"}, MalformedCase{"TextEqualsUnquoted", "ID_produktu=FLOUR25"},
        MalformedCase{"BlanksAroundOperator", "Netto >= 1"}, MalformedCase{"UnknownColumn", "Nieznana>=1"},
        MalformedCase{"ColumnInLowerCase", "netto>=1"}, MalformedCase{"TextColumnCompared", "ID_produktu>=5"},
        MalformedCase{"MassColumnLike", "Netto like '%1%'"},
        MalformedCase{"LikeWithoutPercents", "ID_produktu like 'FLOUR'"},
        MalformedCase{"LikeUnclosed", "ID_produktu like '%FLOUR"},
        MalformedCase{"LoneApostrophe", "ID_produktu like '%O'B%'"}, MalformedCase{"RecordWord", "RecID>=abc"},
        MalformedCase{"RecordFraction", "RecID>=1,5"}, MalformedCase{"RecordTooLarge", "RecID>=99999999999999999999"},
        MalformedCase{"Or", "RecID>=1 or RecID<=2"}, MalformedCase{"TrailingAnd", "RecID>=1 and "},
        MalformedCase{"AndInCapitals", "RecID>=1 AND RecID<=2"}, MalformedCase{"LeadingAnd", " and RecID>=1"},
        MalformedCase{"Semicolon", "RecID>=1; drop"}, MalformedCase{"DateUnquoted", "Data_Czas>=28.06.2024"},
        MalformedCase{"DateOutOfRange", "Data_Czas>='32.13.2024 00:00:00'"},
        MalformedCase{"DateWord", "Data_Czas>='nonsense'"}, MalformedCase{"Parentheses", "(RecID>=1)"}),
    [](const ::testing::TestParamInfo<MalformedCase>& c) { return std::string(c.param.name); });

class EnglishMalformedFilter : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(EnglishMalformedFilter, IsRejectedAndLetsNoRowPass) {
  const RecordTable table = Filtered(kEnglishTitles, kEnglish, GetParam().expression);
  EXPECT_FALSE(table.FilterError().isEmpty());
  EXPECT_EQ(table.PassingCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Expressions, EnglishMalformedFilter,
                         ::testing::Values(MalformedCase{"MassWithComma", "Net>=1,5"},
                                           MalformedCase{"MassWithGroupSeparator", "Net>=1,500.0"},
                                           MalformedCase{"PolishColumnName", "Netto>=1.5"},
                                           MalformedCase{"PolishDate", "Date_Time>='28.06.2024 00:00:00'"},
                                           MalformedCase{"RecordWithGroupSeparator", "RecID>=1,000"}),
                         [](const ::testing::TestParamInfo<MalformedCase>& c) { return std::string(c.param.name); });

TEST(FilterParse, ReadsEachPieceIntoItsCondition) {
  const auto columns = BuildColumns(kHeader, kPolishTitles);
  const auto parsed = ParseFilterExpression("RecID<=-3 and ID_produktu like '%a''b%' and Tara>=0,25", columns, kPolish);
  ASSERT_TRUE(parsed.ok()) << parsed.error.toStdString();
  ASSERT_EQ(parsed.conditions.size(), 3u);
  EXPECT_EQ(parsed.conditions[0].test, FilterCondition::Test::AtMost);
  EXPECT_EQ(parsed.conditions[0].integerBound, -3);
  EXPECT_EQ(parsed.conditions[1].test, FilterCondition::Test::Contains);
  EXPECT_EQ(parsed.conditions[1].text, "a'b");
  EXPECT_EQ(parsed.conditions[2].column, 7);
  EXPECT_DOUBLE_EQ(parsed.conditions[2].realBound, 0.25);
}

TEST(FilterParse, ErrorTellsWhere) {
  const auto parsed = ParseFilterExpression("RecID>=1 and Netto>x", BuildColumns(kHeader, kPolishTitles), kPolish);
  EXPECT_FALSE(parsed.ok());
  EXPECT_TRUE(parsed.error.contains("character 19")) << parsed.error.toStdString();
}

TEST(FilterRows, EmptyCellsMeetNoBound) {
  RecordTable table;
  table.DefineColumns({{"Id", ColumnType::Int64}, {"Mass", ColumnType::Double}, {"When", ColumnType::DateTime}});
  table.BeginRow();
  table.PostRow();
  const char* expressions[] = {"Id>=-9223372036854775808", "Id<=9223372036854775807", "Mass>=-1", "Mass<=1",
                               "When>='1.01.1970 00:00:00'"};
  for (const char* expression : expressions) {
    table.SetFilter(expression, true, kPolish);
    table.Refilter();
    EXPECT_TRUE(table.FilterError().isEmpty()) << expression;
    EXPECT_EQ(table.PassingCount(), 0u) << expression;
  }
}

struct AddConditionCase {
  QString expression;
  bool flag;
  QString expected;
};

TEST(AddConditionTest, JoinsOnlyFlaggedPieces) {
  const AddConditionCase cases[] = {{"", false, ""},
                                    {"", true, "RecID>=1"},
                                    {"Netto>=1,000000", false, "Netto>=1,000000"},
                                    {"Netto>=1,000000", true, "Netto>=1,000000 and RecID>=1"}};
  for (const auto& c : cases) EXPECT_EQ(AddCondition(c.expression, c.flag, "RecID>=1"), c.expected);
}

const FilterColumnNames kPolishNames{"Data_Czas",   "Netto",          "Brutto",   "Tara",
                                     "ID_produktu", "ID_uzytkownika", "Jednostka"};
const FilterColumnNames kEnglishNames{"Date_Time", "Net", "Gross", "Tare", "ProductID", "UserID", "Unit"};

// What the filter is built for: the user's locale and the table's names.
struct FilterLanguage {
  const QLocale& locale;
  const FilterColumnNames& names;
};

const FilterLanguage kInPolish{kPolish, kPolishNames};
const FilterLanguage kInEnglish{kEnglish, kEnglishNames};

struct BuildCase {
  const char* name;
  FilterControls controls;
  const char* expression;
  int unreadableMassBounds;
  const FilterLanguage* language = &kInPolish;
};

void PrintTo(const BuildCase& c, std::ostream* out) { *out << c.name; }

class FilterBuild : public ::testing::TestWithParam<BuildCase> {};

TEST_P(FilterBuild, WritesThePiecesInOrder) {
  const FilterLanguage& language = *GetParam().language;
  const auto built = BuildFilterExpression(GetParam().controls, language.names, language.locale);
  EXPECT_EQ(built.expression.toStdString(), GetParam().expression);
  EXPECT_EQ(built.massFromUnreadable + built.massToUnreadable, GetParam().unreadableMassBounds);
  EXPECT_EQ(built.PassesNothing(), GetParam().unreadableMassBounds > 0);
}

FilterControls With(void (*set)(FilterControls&)) {
  FilterControls controls;
  set(controls);
  return controls;
}

INSTANTIATE_TEST_SUITE_P(
    Controls, FilterBuild,
    ::testing::Values(
        BuildCase{"Nothing", FilterControls{}, "", 0},
        BuildCase{"MassWithPolishComma", With([](FilterControls& c) { c.massFrom = "12,5"; }), "Netto>=12,500000", 0},
        BuildCase{"MassWithPoint", With([](FilterControls& c) { c.massFrom = "12.5"; }), "Netto>=12,500000", 0},
        BuildCase{"MassWithPointAndCommaIsRefused", With([](FilterControls& c) { c.massFrom = "1.500,5"; }), "", 1},
        BuildCase{"MassWithGroupSeparatorIsRefused", With([](FilterControls& c) { c.massFrom = "1\u00a0500"; }), "", 1},
        BuildCase{"MassWithBlankBetweenDigitsIsRefused", With([](FilterControls& c) { c.massFrom = "1 500"; }), "", 1},
        BuildCase{"EnglishMassWithPoint", With([](FilterControls& c) { c.massFrom = "12.5"; }), "Net>=12.500000", 0,
                  &kInEnglish},
        BuildCase{"EnglishMassWithComma", With([](FilterControls& c) { c.massFrom = "12,5"; }), "Net>=12.500000", 0,
                  &kInEnglish},
        BuildCase{"EnglishCommaIsADecimalNotAGroupSeparator", With([](FilterControls& c) { c.massTo = "1,500"; }),
                  "Net<=1.500000", 0, &kInEnglish},
        BuildCase{"EnglishMassWithCommaAndPointIsRefused", With([](FilterControls& c) { c.massTo = "1,500.5"; }), "", 1,
                  &kInEnglish},
        BuildCase{"EnglishMassBeingTypedEndsInThePoint", With([](FilterControls& c) { c.massFrom = "150."; }),
                  "Net>=150.000000", 0, &kInEnglish},
        BuildCase{"EnglishRecordWithGroupSeparatorIsIgnored", With([](FilterControls& c) {
                    c.recordFrom = "1,000";
                    c.recordTo = "2000";
                  }),
                  "RecID<=2000", 0, &kInEnglish},
        BuildCase{"EnglishEverything", With([](FilterControls& c) {
                    c.fromOn = true;
                    c.fromDate = QDate(2024, 6, 28);
                    c.fromTime = QTime(13, 0);
                    c.product = "7";
                    c.massFrom = "1.5";
                    c.unit = "kg";
                    c.recordTo = "9";
                  }),
                  "Date_Time>='6/28/2024 1:00:00 PM' and ProductID like '%7%' and Net>=1.500000 and Unit='kg' and "
                  "RecID<=9",
                  0, &kInEnglish},
        BuildCase{"MassBeingTypedEndsInTheSeparator", With([](FilterControls& c) { c.massFrom = "150,"; }),
                  "Netto>=150,000000", 0},
        BuildCase{"MassWithTwoSeparatorsAtTheEnd", With([](FilterControls& c) { c.massFrom = "150,,"; }), "", 1},
        BuildCase{"OnlyTheUnreadableUpperBoundIsLeftOut", With([](FilterControls& c) {
                    c.massFrom = "150,5";
                    c.massTo = "2x";
                  }),
                  "Netto>=150,500000", 1},
        BuildCase{"NegativeAndWordMasses", With([](FilterControls& c) {
                    c.massFrom = "-1";
                    c.massTo = "abc";
                  }),
                  "", 2},
        BuildCase{"MassGoesToTheChosenColumn", With([](FilterControls& c) {
                    c.massColumn = 2;
                    c.massTo = "3";
                  }),
                  "Tara<=3,000000", 0},
        BuildCase{"NoMassColumnChosen", With([](FilterControls& c) {
                    c.massColumn = -1;
                    c.massFrom = "3";
                  }),
                  "", 0},
        BuildCase{"RecordBounds", With([](FilterControls& c) {
                    c.recordFrom = "5";
                    c.recordTo = "10";
                  }),
                  "RecID>=5 and RecID<=10", 0},
        BuildCase{"RecordBoundsNotAboveZeroAreIgnored", With([](FilterControls& c) {
                    c.recordFrom = "0";
                    c.recordTo = "x";
                  }),
                  "", 0},
        BuildCase{"ApostrophesAreDoubled", With([](FilterControls& c) { c.product = "O'B"; }),
                  "ID_produktu like '%O''B%'", 0},
        BuildCase{"UnitComesBetweenMassAndRecordBounds", With([](FilterControls& c) {
                    c.massFrom = "1";
                    c.unit = "kg";
                    c.recordFrom = "2";
                  }),
                  "Netto>=1,000000 and Jednostka='kg' and RecID>=2", 0},
        BuildCase{"UnitApostropheIsDoubled", With([](FilterControls& c) { c.unit = "o'z"; }), "Jednostka='o''z'", 0},
        BuildCase{"Everything", With([](FilterControls& c) {
                    c.fromOn = true;
                    c.fromDate = QDate(2024, 6, 28);
                    c.fromTime = QTime(0, 0);
                    c.toOn = true;
                    c.toDate = QDate(2024, 6, 29);
                    c.toTime = QTime(8, 5, 9);
                    c.product = "7";
                    c.user = "OP";
                    c.massFrom = "1,5";
                    c.massTo = "2";
                    c.recordFrom = "1";
                    c.recordTo = "9";
                  }),
                  "Data_Czas>='28.06.2024 00:00:00' and Data_Czas<='29.06.2024 08:05:09' and "
                  "ID_produktu like '%7%' and ID_uzytkownika like '%OP%' and Netto>=1,500000 and "
                  "Netto<=2,000000 and RecID>=1 and RecID<=9",
                  0}),
    [](const auto& testCase) { return testCase.param.name; });

TEST(FilterBuildAndParse, WhatTheControlsBuildReadsBack) {
  FilterControls controls;
  controls.fromOn = true;
  controls.fromDate = QDate(2024, 6, 28);
  controls.fromTime = QTime(0, 0);
  controls.toOn = true;
  controls.toDate = QDate(2024, 6, 29);
  controls.toTime = QTime(0, 0);
  controls.product = "O'B";
  controls.massFrom = "0";
  for (const QLocale& locale : {kPolish, kEnglish, QLocale(QLocale::German, QLocale::Germany), QLocale::c()}) {
    const auto built = BuildFilterExpression(controls, kPolishNames, locale);
    const auto parsed = ParseFilterExpression(built.expression, BuildColumns(kHeader, kPolishTitles), locale);
    EXPECT_TRUE(parsed.ok()) << locale.name().toStdString() << ": " << parsed.error.toStdString();
    ASSERT_EQ(parsed.conditions.size(), 4u) << locale.name().toStdString();
    EXPECT_EQ(parsed.conditions[1].integerBound, LocalMoment::FromDateTime(QDate(2024, 6, 29), QTime(0, 0)))
        << "a two-digit year would read back in another century";
  }
}

}  // namespace
