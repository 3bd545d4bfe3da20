/*
 * Tests a table of typed columns, filled row by row with BeginRow, SetCell and then PostRow or
 * CancelRow, or in one call with AppendRow, converting each value to its column's type under a
 * given locale. Filters and sorts set on the table reach VisibleRows, PassingCount and
 * EveryRowInTableOrder only at the next Refilter. Further tests cover the number writers, which
 * must match printf's "%.15g" with any decimal separator and fit the room they promise. They also
 * cover LocalMoment's round trip between dates and integers and the cut of text cells to sixteen
 * characters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "number_text.h"
#include "record_formats.h"
#include "record_table.h"
#include "scale_record_fields.h"

namespace {

// Every SetCell, AppendRow and SetFilter here takes this locale; its decimal comma is why "1,25"
// reads as 1.25 and why Real(12.346, 3) turns into the text "12,346".
const QLocale kPolish(QLocale::Polish, QLocale::Poland);

// Fixture columns by index: 0 is Id (Int64), 1 is When (DateTime), 2 is Mass (Double) and 3 is
// Name (Text16), the index every SetCell below uses.
class RecordTableTest : public ::testing::Test {
 protected:
  RecordTableTest() {
    table.DefineColumns({{"Id", ColumnType::Int64},
                         {"When", ColumnType::DateTime},
                         {"Mass", ColumnType::Double},
                         {"Name", ColumnType::Text16}});
    // DefineColumns leaves the table inactive, as NewColumnsDropRowsAndFilter checks, so the
    // fixture activates it after defining the columns.
    table.Activate();
  }

  // Sets only the Name cell, so the other three cells of the row stay unset, which
  // UnsetCellsStayEmpty reads back as nulls.
  void AppendTextRow(std::string_view name) {
    table.BeginRow();
    table.SetCell(3, CellValue::Text(name), kPolish);
    table.PostRow();
  }

  RecordTable table;
};

TEST_F(RecordTableTest, TypedCellsReadBackAsStored) {
  const std::int64_t moment = LocalMoment::FromDateTime(QDate(2024, 6, 28), QTime(16, 45, 7));
  table.BeginRow();
  // Minus nine billion lies outside 32-bit range, so reading it back proves the Int64 column keeps
  // all 64 bits.
  table.SetCell(0, CellValue::Integer(-9'000'000'000), kPolish);
  // A DateTime cell holds the integer from LocalMoment, so IntegerAt returns it and DateOf and
  // TimeOf decode it again.
  table.SetCell(1, CellValue::Moment(moment), kPolish);
  table.SetCell(2, CellValue::Real(12.346, 3), kPolish);
  table.SetCell(3, CellValue::Text("FLOUR25"), kPolish);
  table.PostRow();

  ASSERT_EQ(table.RowCount(), 1u);
  EXPECT_EQ(table.IntegerAt(0, 0), -9'000'000'000);
  EXPECT_EQ(LocalMoment::DateOf(table.IntegerAt(0, 1)), QDate(2024, 6, 28));
  EXPECT_EQ(LocalMoment::TimeOf(table.IntegerAt(0, 1)), QTime(16, 45, 7));
  EXPECT_DOUBLE_EQ(table.DoubleAt(0, 2), 12.346);
  EXPECT_EQ(table.TextAt(0, 3), "FLOUR25");
}

TEST_F(RecordTableTest, UnsetCellsStayEmpty) {
  AppendTextRow("only text");
  // Unset Int64 and DateTime cells both read kNullInteger; an unset Double reads NaN, which only
  // isnan can detect because NaN compares unequal to itself.
  EXPECT_EQ(table.IntegerAt(0, 0), RecordTable::kNullInteger);
  EXPECT_EQ(table.IntegerAt(0, 1), RecordTable::kNullInteger);
  EXPECT_TRUE(std::isnan(table.DoubleAt(0, 2)));
}

TEST_F(RecordTableTest, TextCellsOfManyRowsKeepTheirOwnText) {
  // Empty names sit between non-empty ones and one name is exactly sixteen characters, the most a
  // Text16 cell keeps, so each row's text must come back without bleeding into its neighbours.
  const char* names[] = {"", "a", "sixteen chars!!!", "", "z"};
  for (const char* name : names) AppendTextRow(name);
  ASSERT_EQ(table.RowCount(), std::size(names));
  for (std::size_t row = 0; row < std::size(names); ++row) EXPECT_EQ(table.TextAt(row, 3), names[row]) << row;
}

struct CutCase {
  const char* name;
  const char* input;     // UTF-8
  const char* expected;  // UTF-8
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const CutCase& c, std::ostream* out) { *out << c.name; }

class TextCellCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(TextCellCut, KeepsAtMostSixteenCharacters) {
  EXPECT_EQ(CutToTextCell(std::string_view(GetParam().input)), GetParam().expected);
}

// The last argument names each instance after its case, so the names must be valid gtest
// identifiers. The Polish input is eighteen two-byte letters and keeps its first sixteen, ending
// at "Ó". The emoji is one four-byte character that would be the sixteenth, and the expected text
// keeps only the fifteen letters before it.
INSTANTIATE_TEST_SUITE_P(
    Texts, TextCellCut,
    ::testing::Values(CutCase{"Empty", "", ""}, CutCase{"SixteenLetters", "ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP"},
                      CutCase{"TwentyLetters", "ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOP"},
                      // Sixteen characters, not sixteen bytes.
                      CutCase{"PolishLetters", "ąęśćżźółńĄĘŚĆŻŹÓŁŃ", "ąęśćżźółńĄĘŚĆŻŹÓ"},
                      // A character outside the basic plane is not split in half.
                      CutCase{"CharacterOutsideTheBasicPlane", "ABCDEFGHIJKLMNO\xF0\x9F\x98\x80X", "ABCDEFGHIJKLMNO"}),
    [](const ::testing::TestParamInfo<CutCase>& c) { return std::string(c.param.name); });

// One value set into a column, often of another type than the value's own, and the text expected
// when the column is read back.
struct ConversionCase {
  const char* name;
  int column;
  CellValue value;
  const char* expectedText;  // read back through the column's own type
};

void PrintTo(const ConversionCase& c, std::ostream* out) { *out << c.name; }

class CellConversion : public ::testing::TestWithParam<ConversionCase> {
 protected:
  // Turns row 0's cell into text according to the column's type. Double goes through
  // std::to_string, hence six decimals such as "1.250000", and DateTime is written as an ISO date.
  static std::string ReadBack(const RecordTable& table, int column) {
    switch (table.Columns()[static_cast<std::size_t>(column)].type) {
      case ColumnType::Int64:
        return std::to_string(table.IntegerAt(0, column));
      case ColumnType::Double:
        return std::to_string(table.DoubleAt(0, column));
      case ColumnType::DateTime:
        return QDateTime(LocalMoment::DateOf(table.IntegerAt(0, column)),
                         LocalMoment::TimeOf(table.IntegerAt(0, column)))
            .toString(Qt::ISODate)
            .toStdString();
      case ColumnType::Text16:
        return std::string(table.TextAt(0, column));
    }
    // Reached only if the column type holds none of the four enumerators handled above.
    return {};
  }
};

TEST_P(CellConversion, ColumnReadsTheValuesTextInItsOwnType) {
  RecordTable table;
  table.DefineColumns({{"Id", ColumnType::Int64},
                       {"When", ColumnType::DateTime},
                       {"Mass", ColumnType::Double},
                       {"Name", ColumnType::Text16}});
  table.BeginRow();
  table.SetCell(GetParam().column, GetParam().value, kPolish);
  table.PostRow();
  EXPECT_EQ(ReadBack(table, GetParam().column), GetParam().expectedText);
}

// The Real into Text case shows the Polish comma ("12,346"), and Real(12, 0) has no decimals to
// print. Text " 42 " reads as 42, so surrounding spaces are ignored. A moment written as text in
// day.month.year form is cut, and the same form with seconds parses back into a DateTime cell.
INSTANTIATE_TEST_SUITE_P(
    Values, CellConversion,
    ::testing::Values(ConversionCase{"RealIntoText", 3, CellValue::Real(12.346, 3), "12,346"},
                      ConversionCase{"RealWithoutDecimalsIntoText", 3, CellValue::Real(12, 0), "12"},
                      ConversionCase{"IntegerIntoText", 3, CellValue::Integer(-42), "-42"},
                      ConversionCase{"MomentIntoText", 3,
                                     CellValue::Moment(LocalMoment::FromDateTime(QDate(2024, 6, 28), QTime(16, 45, 0))),
                                     "28.06.2024 16:45"},  // cut to sixteen characters
                      ConversionCase{"TextIntoInteger", 0, CellValue::Text(" 42 "), "42"},
                      ConversionCase{"TextIntoReal", 2, CellValue::Text("1,25"), "1.250000"},
                      ConversionCase{"IntegerIntoReal", 2, CellValue::Integer(7), "7.000000"},
                      ConversionCase{"TextIntoMoment", 1, CellValue::Text("28.06.2024 16:45:00"),
                                     "2024-06-28T16:45:00"}),
    [](const auto& testCase) { return testCase.param.name; });

TEST_F(RecordTableTest, ValueItsColumnCannotReadLeavesTheRowToBeDropped) {
  table.BeginRow();
  table.SetCell(3, CellValue::Text("kept?"), kPolish);
  // Text that is no number is refused with invalid_argument, but the row stays open, so the test
  // must still cancel it.
  EXPECT_THROW(table.SetCell(0, CellValue::Text("abc"), kPolish), std::invalid_argument);
  // Only the failing SetCell throws; the row already holds "kept?" in Name.
  EXPECT_THROW(table.SetCell(0, CellValue::Real(1.5, 1), kPolish), std::invalid_argument) << "1,5 is no whole number";
  // Cancelling drops the whole open row, including the "kept?" cell set before the failures, as
  // the single remaining row "next" confirms.
  table.CancelRow();
  AppendTextRow("next");
  ASSERT_EQ(table.RowCount(), 1u);
  EXPECT_EQ(table.TextAt(0, 3), "next");
}

// A row's text goes into its column as it is set: what a row drops or a
// second value replaces must not stay behind in the column.
TEST_F(RecordTableTest, OnlyThePostedTextOfARowStays) {
  AppendTextRow("first");
  table.BeginRow();
  table.SetCell(3, CellValue::Text("a longer text"), kPolish);
  // "a longer text" has thirteen characters and "second" six, so reading row 1 as exactly "second"
  // shows the replaced value leaves no tail.
  table.SetCell(3, CellValue::Text("second"), kPolish);
  table.PostRow();
  table.BeginRow();
  table.SetCell(3, CellValue::Text("dropped"), kPolish);
  table.BeginRow();  // begun again: the open row goes
  table.SetCell(3, CellValue::Text("third"), kPolish);
  table.PostRow();
  table.BeginRow();
  table.SetCell(3, CellValue::Text("cancelled"), kPolish);
  table.CancelRow();
  AppendTextRow("");
  // Four rows are kept: "first", "second", "third" and the empty one; "dropped" and "cancelled"
  // must not appear in any row.
  ASSERT_EQ(table.RowCount(), 4u);
  EXPECT_EQ(table.TextAt(0, 3), "first");
  EXPECT_EQ(table.TextAt(1, 3), "second");
  EXPECT_EQ(table.TextAt(2, 3), "third");
  EXPECT_EQ(table.TextAt(3, 3), "");
}

TEST_F(RecordTableTest, EmptyTextEmptiesATypedCell) {
  table.BeginRow();
  // Empty text and text of only spaces store a null rather than throwing, unlike "abc" in an Int64
  // column.
  table.SetCell(2, CellValue::Text(""), kPolish);
  table.SetCell(0, CellValue::Text("  "), kPolish);
  table.PostRow();
  EXPECT_TRUE(std::isnan(table.DoubleAt(0, 2)));
  EXPECT_EQ(table.IntegerAt(0, 0), RecordTable::kNullInteger);
}

TEST_F(RecordTableTest, CellsNeedAnOpenRowAndAnExistingColumn) {
  // Without an open row, both SetCell and PostRow throw logic_error.
  EXPECT_THROW(table.SetCell(0, CellValue::Integer(1), kPolish), std::logic_error);
  EXPECT_THROW(table.PostRow(), std::logic_error);
  table.BeginRow();
  // The fixture has four columns, so 4 is one past the last and -1 is below the first; both are
  // out_of_range.
  EXPECT_THROW(table.SetCell(4, CellValue::Integer(1), kPolish), std::out_of_range);
  EXPECT_THROW(table.SetCell(-1, CellValue::Integer(1), kPolish), std::out_of_range);
}

TEST_F(RecordTableTest, AppendedRowsBecomeVisibleAtTheNextRefilter) {
  AppendTextRow("a");
  table.Refilter();
  AppendTextRow("b");
  // Row "b" was appended after the last Refilter, so it is not yet counted as passing.
  EXPECT_EQ(table.PassingCount(), 1u);
  table.Refilter();
  // After Refilter both rows pass, and VisibleRows lists their row indices in table order.
  EXPECT_EQ(table.VisibleRows(), (std::vector<std::uint32_t>{0, 1}));
}

// Passes over the rows in view skip the list of them while it is every
// row in table order; a sort or a filter that leaves rows out must end that.
TEST_F(RecordTableTest, TellsWhetherTheRowsInViewAreEveryRowInTableOrder) {
  // Masses 3, 1 and 2 make the ascending sort by mass give rows 1, 2, 0, which is not table order.
  for (const double mass : {3.0, 1.0, 2.0}) {
    table.BeginRow();
    table.SetCell(2, CellValue::Real(mass, 1), kPolish);
    table.PostRow();
  }
  struct Step {
    const char* name;
    QString filter;
    int sortColumn;
    SortOrder order;
    bool refilter;
    bool everyRowInTableOrder;
  };
  // "Mass>=1,0" lets all three rows pass and keeps table order, while "Mass>=2,0" passes only rows
  // 0 and 2, so the flag turns false. A sort or a return to listing without Refilter leaves the
  // flag as the last Refilter set it.
  const Step steps[] = {
      {"as listed", "", -1, SortOrder::Listing, true, true},
      {"a filter every row passes", "Mass>=1,0", -1, SortOrder::Listing, true, true},
      {"a filter some rows pass", "Mass>=2,0", -1, SortOrder::Listing, true, false},
      {"no filter again", "", -1, SortOrder::Listing, true, true},
      {"sorted, not yet shown", "", 2, SortOrder::Ascending, false, true},
      {"sorted by mass", "", 2, SortOrder::Ascending, true, false},
      {"back to listing, not yet shown", "", -1, SortOrder::Listing, false, false},
      {"back to listing", "", -1, SortOrder::Listing, true, true},
  };
  for (const Step& step : steps) {
    // The filter is switched on only when its text is non-empty; column -1 with Listing means no
    // sort.
    table.SetFilter(step.filter, !step.filter.isEmpty(), kPolish);
    table.SortBy(step.sortColumn, step.order);
    if (step.refilter) table.Refilter();
    EXPECT_EQ(table.EveryRowInTableOrder(), step.everyRowInTableOrder) << step.name;
    // Whenever the flag is true, VisibleRows must be exactly 0, 1, 2 in order.
    if (!table.EveryRowInTableOrder()) continue;
    for (std::uint32_t position = 0; position < table.VisibleRows().size(); ++position) {
      EXPECT_EQ(table.VisibleRows()[position], position) << step.name;
    }
  }
}

TEST_F(RecordTableTest, NewColumnsDropRowsAndFilter) {
  AppendTextRow("a");
  table.SetFilter("Name like '%a%'", true, kPolish);
  table.Refilter();
  // Defining new columns drops the rows, the active state and the filter, and forgets the old
  // column names.
  table.DefineColumns({{"Other", ColumnType::Text16}});
  EXPECT_EQ(table.RowCount(), 0u);
  EXPECT_FALSE(table.Active());
  EXPECT_FALSE(table.Filtered());
  EXPECT_TRUE(table.Filter().isEmpty());
  EXPECT_EQ(table.PassingCount(), 0u);
  // ColumnIndex answers -1 for a name the current columns do not have.
  EXPECT_EQ(table.ColumnIndex("Other"), 0);
  EXPECT_EQ(table.ColumnIndex("Name"), -1);
}

TEST_F(RecordTableTest, FilterThatCannotBeReadLetsNoRowPassAndSaysWhy) {
  AppendTextRow("a");
  // The test expects this expression to be unreadable as a filter: with the filter switched on, no
  // row passes and FilterError holds a message.
  table.SetFilter("Name = 'a'", true, kPolish);
  table.Refilter();
  EXPECT_EQ(table.PassingCount(), 0u);
  EXPECT_FALSE(table.FilterError().isEmpty());

  // The same text switched off lets every row pass and clears the error.
  table.SetFilter("Name = 'a'", false, kPolish);
  table.Refilter();
  EXPECT_EQ(table.PassingCount(), 1u) << "a filter that is switched off does not count";
  EXPECT_TRUE(table.FilterError().isEmpty());
}

TEST(NumberTextTest, GeneralFormIsFifteenSignificantDigitsWithTheUsersSeparator) {
  const double values[] = {
      0,       -0.5,       1.5,     12.346,    600,         1e20,   1e15, 1e14 + 0.5,           0.0001,
      0.00001, 123456.789, 1.0 / 3, 0.1 + 0.2, -99999.9999, 1e-300, 5e-5, 123456789012345678.0, 999999999999999.0,
      2.5e-7};
  // A comma, and a separator of two bytes (the Arabic one).
  for (const std::string separator : {",", "\u066B"}) {
    for (const double value : values) {
      char expected[64];
      // The expected text is "%.15g" with its first '.' replaced by the separator; for example
      // 12.346 becomes "12,346", while 1e20 prints as "1e+20", which has no point and stays as it
      // is.
      std::snprintf(expected, sizeof expected, "%.15g", value);
      std::string withSeparator = expected;
      if (const auto point = withSeparator.find('.'); point != std::string::npos) {
        withSeparator.replace(point, 1, separator);
      }
      std::string written = "before ";
      // AppendGeneral adds to the end of the string, so the leading "before " must survive.
      AppendGeneral(written, value, separator);
      EXPECT_EQ(written, "before " + withSeparator) << expected;
    }
  }
}

// Masses as the table holds them, rounded to their record's decimals, are
// laid out from their digits at six decimals; the edges of that way (the
// most whole digits and decimals it takes, every count of whole digits, the
// smallest magnitude, halves, zero) must print as the general form does,
// with any separator, and stay within the room the caller gives.
TEST(NumberTextTest, MassesOfEveryDecimalCountPrintAsTheGeneralForm) {
  std::uint32_t seed = 12345;
  // A linear congruential step, wrapping modulo 2^32 from a fixed seed, so every run checks the
  // same masses.
  const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  std::vector<double> values = {999999999.0, 999999999.999999, 1e9,       1e9 + 0.5,  0.0001,   0.00015, 0.0000999999,
                                123456.5,    -0.000125,        8388607.5, 0.1 + 0.2,  1e-4 / 3, 0.0,     -0.0,
                                0.000001,    -0.100001,        7.000010,  123.450600, 0.5,      -3e-4,   5e-5,
                                42.0000005};
  // Each power of ten from 1 to 1e9, with its neighbours and its negation, covers every count of
  // whole digits.
  for (double power = 1; power <= 1e9; power *= 10) {
    for (const double value : {power, power - 1, power + 1, power - 0.5, power + 0.25, power - 0.000001}) {
      values.push_back(value);
      values.push_back(-value);
    }
  }
  for (int decimals = 0; decimals <= 7; ++decimals) {
    for (int i = 0; i < 5000; ++i) {
      // Gives float masses from -10000 to 9999.999 in steps of 0.001, which are rounded to each
      // decimal count before being stored as doubles.
      const float mass = static_cast<float>(next() % 20'000'000) / 1000.0f - 10'000.0f;
      values.push_back(RoundToDecimals(mass, decimals));
    }
  }
  for (const std::string separator : {".", ",", "\u066B"}) {
    // Exactly the promised room and no more, so the buffer ends right where a write would overrun
    // it.
    const std::size_t room = kMostGeneralBytes + separator.size();
    const auto text = std::make_unique<char[]>(room);  // exactly the room promised
    for (const double value : values) {
      char general[64];
      std::snprintf(general, sizeof general, "%.15g", value);
      std::string expected = general;
      if (const auto point = expected.find('.'); point != std::string::npos) expected.replace(point, 1, separator);
      std::string appended;
      AppendGeneral(appended, value, separator);
      ASSERT_EQ(appended, expected) << "value " << general;
      // WriteGeneral returns the position just past its last byte, and the length written is the
      // distance from the buffer's start.
      const std::string_view written(text.get(),
                                     static_cast<std::size_t>(WriteGeneral(text.get(), value, separator) - text.get()));
      ASSERT_EQ(written, expected) << "value " << general;
    }
  }
}

// Record numbers and other whole cells: digit pairs below a billion, any
// other way above and below zero; the room promised is enough for all.
TEST(NumberTextTest, WholeNumbersPrintAsTheirDecimalDigits) {
  // The int64 minimum has no positive counterpart in int64, so it is an edge for any way that
  // works on the magnitude.
  std::vector<std::int64_t> values = {0,
                                      -1,
                                      999'999'999,
                                      -999'999'999,
                                      std::numeric_limits<std::int64_t>::max(),
                                      std::numeric_limits<std::int64_t>::min()};
  // Powers of ten up to 1e10, with neighbours and halfway values, cross the billion boundary
  // between the two ways of writing.
  for (std::int64_t power = 10; power <= 10'000'000'000; power *= 10) {
    for (const std::int64_t value : {power - 1, power, power + 1, power + power / 2}) values.push_back(value);
  }
  // The buffer is exactly kMostIntegerBytes long, and every value, the minimum included, must fit
  // in it.
  const auto text = std::make_unique<char[]>(kMostIntegerBytes);
  for (const std::int64_t value : values) {
    const std::string_view written(text.get(), static_cast<std::size_t>(WriteInteger(text.get(), value) - text.get()));
    EXPECT_EQ(written, std::to_string(value));
  }
}

TEST(LocalMomentTest, RoundTripsAroundTheEpochsOfDays) {
  // From the far past to a leap day with milliseconds; each moment must give back the same date
  // and time.
  const std::pair<QDate, QTime> moments[] = {{QDate(1970, 1, 1), QTime(0, 0)},
                                             {QDate(2024, 2, 29), QTime(23, 59, 59, 999)},
                                             {QDate(1, 1, 1), QTime(12, 0)},
                                             {QDate(-4713, 1, 1), QTime(0, 0, 1)}};
  for (const auto& [date, time] : moments) {
    const std::int64_t moment = LocalMoment::FromDateTime(date, time);
    EXPECT_EQ(LocalMoment::DateOf(moment), date) << date.toString().toStdString();
    EXPECT_EQ(LocalMoment::TimeOf(moment), time) << date.toString().toStdString();
  }
  // The last second of a day must be less than the next midnight, so moments compare in time order
  // as plain integers.
  EXPECT_LT(LocalMoment::FromDateTime(QDate(2024, 6, 28), QTime(23, 59, 59)),
            LocalMoment::FromDateTime(QDate(2024, 6, 29), QTime(0, 0)));
}

// Rows stored whole store what the same cells set one by one store: cells
// of their column's own kind, and cells that take the long way (another
// kind, non-ASCII or overlong text, fewer cells than columns) mixed row by
// row, with a column of serial numbers that gives up its codes on the way.
TEST(AppendRowTest, StoresWhatCellsSetOneByOneStore) {
  const std::vector<ColumnDef> columns = {{"Id", ColumnType::Int64},
                                          {"When", ColumnType::DateTime},
                                          {"Mass", ColumnType::Double},
                                          {"Product", ColumnType::Text16},
                                          {"Serial", ColumnType::Text16}};
  RecordTable whole;
  RecordTable oneByOne;
  for (RecordTable* table : {&whole, &oneByOne}) {
    table->DefineColumns(columns);
    // Both tables are filled with identical cells, one through AppendRow and one cell by cell, and
    // must end up equal.
    table->Reserve(3000);
  }
  const char* const products[] = {
      "FLOUR25", "", "Zażółć gęślą", "PRODUCT-NAME-LONGER-THAN-16", "P", "ZAŻÓŁĆ-GĘŚLĄ-JAŹŃ-ŻÓŁW"};
  int dropped = 0;
  for (int row = 0; row < 6000; ++row) {
    // 7919 shares no factor with 100000 and rows stay below 100000, so all 6000 serials are
    // distinct.
    const std::string serial = "SN" + std::to_string(row * 7919 % 100'000);
    std::vector<CellValue> cells = {CellValue::Integer(row), CellValue::Moment(row * 61'000LL),
                                    CellValue::Real(row * 0.125, 3), CellValue::Text(products[row % 6]),
                                    CellValue::Text(serial)};
    // " 42 " and "12,5" convert and a Real goes into Product as text, but "no mass" throws. For
    // example, row 1 is dropped (1 % 29 == 1), while row 30 also meets that rule yet keeps only
    // two cells (30 % 5 == 0) and is stored.
    if (row % 17 == 0) cells[0] = CellValue::Text(" 42 ");
    if (row % 19 == 3) cells[2] = CellValue::Text("12,5");
    if (row % 23 == 4) cells[3] = CellValue::Real(-0.5, 2);
    if (row % 29 == 1) cells[2] = CellValue::Text("no mass");
    if (row % 5 == 0) cells.resize(2);
    bool threw = false;
    try {
      // Whether AppendRow throws is recorded so that the cell-by-cell path can be checked to fail
      // on exactly the same rows.
      whole.AppendRow(cells, kPolish);
    } catch (const std::invalid_argument&) {
      threw = true;
      ++dropped;
    }
    oneByOne.BeginRow();
    try {
      for (std::size_t column = 0; column < cells.size(); ++column) {
        oneByOne.SetCell(static_cast<int>(column), cells[column], kPolish);
      }
      oneByOne.PostRow();
      ASSERT_FALSE(threw) << "row " << row;
    } catch (const std::invalid_argument&) {
      // Cancelling drops the failed row so the next BeginRow starts clean.
      oneByOne.CancelRow();
      ASSERT_TRUE(threw) << "row " << row;
    }
  }
  EXPECT_GT(dropped, 0);
  ASSERT_EQ(whole.RowCount(), oneByOne.RowCount());
  // With so many distinct serials, column 4 keeps no codes, while Product's codes must match
  // between the two tables.
  EXPECT_EQ(whole.Codes(4), nullptr) << "the serial numbers must have given up their codes";
  ASSERT_NE(whole.Codes(3), nullptr);
  EXPECT_EQ(*whole.Codes(3), *oneByOne.Codes(3));
  EXPECT_EQ(whole.CodeCount(3), oneByOne.CodeCount(3));
  for (std::size_t row = 0; row < whole.RowCount(); ++row) {
    ASSERT_EQ(whole.IntegerAt(row, 0), oneByOne.IntegerAt(row, 0)) << "row " << row;
    ASSERT_EQ(whole.IntegerAt(row, 1), oneByOne.IntegerAt(row, 1)) << "row " << row;
    const double mass = whole.DoubleAt(row, 2);
    // Rows cut to two cells have a null mass, and NaN equals nothing, so both being NaN counts as
    // a match.
    ASSERT_TRUE(mass == oneByOne.DoubleAt(row, 2) || (std::isnan(mass) && std::isnan(oneByOne.DoubleAt(row, 2))))
        << "row " << row;
    ASSERT_EQ(whole.TextAt(row, 3), oneByOne.TextAt(row, 3)) << "row " << row;
    ASSERT_EQ(whole.TextAt(row, 4), oneByOne.TextAt(row, 4)) << "row " << row;
  }
}

TEST(AppendRowTest, ARowThatCannotBeStoredLeavesNoTrace) {
  RecordTable table;
  table.DefineColumns({{"Mass", ColumnType::Double}, {"Name", ColumnType::Text16}});
  table.AppendRow(std::vector{CellValue::Real(1.5, 1), CellValue::Text("FLOUR")}, kPolish);
  // A cell that cannot be read makes AppendRow throw invalid_argument, and three cells for two
  // columns throws out_of_range; neither adds a row.
  EXPECT_THROW(table.AppendRow(std::vector{CellValue::Text("heavy"), CellValue::Text("SUGAR")}, kPolish),
               std::invalid_argument);
  EXPECT_THROW(table.AppendRow(std::vector{CellValue::Real(1, 0), CellValue::Text("X"), CellValue::Text("Y")}, kPolish),
               std::out_of_range);
  // A single cell for two columns is allowed, and the missing Name cell reads as empty text.
  table.AppendRow(std::vector{CellValue::Real(2.5, 1)}, kPolish);
  ASSERT_EQ(table.RowCount(), 2u);
  EXPECT_EQ(table.TextAt(0, 1), "FLOUR");
  EXPECT_EQ(table.TextAt(1, 1), "");
  // The expected count of 2 means the texts of the dropped rows, "SUGAR", "X" and "Y", left no
  // code behind.
  EXPECT_EQ(table.CodeCount(1), 2u) << "no code for a dropped row's text";
}

}  // namespace
