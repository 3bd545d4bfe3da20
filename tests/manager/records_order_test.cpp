// The record table's row order (sorting by a column), the unit list, rows as
// tab-separated text, and the records of a read that still runs.
#include <gtest/gtest.h>

#include <QStringList>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "arriving_records.h"
#include "record_sort.h"
#include "record_table.h"
#include "record_table_model.h"
#include "record_units.h"
#include "records_fake_scale.h"
#include "rows_as_text.h"

namespace {

const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
// Passed to every SetCell, SetFilter and AppendNew, so number and text conversions do not depend
// on the machine's default locale.
constexpr double kEmpty = std::numeric_limits<double>::quiet_NaN();
// A Row with this id gets neither an Id nor a When cell, so both stay empty; kNoId + 1, used
// below, is an ordinary integer value.
constexpr std::int64_t kNoId = RecordTable::kNullInteger;

struct Row {
  std::int64_t id;
  double mass;
  const char* name;
};

// Ties, empty cells, a capital and a letter beyond ASCII.
const Row kRows[] = {
    {3, 2.5, "b"}, {kNoId, kEmpty, ""}, {1, 2.5, "a"}, {3, -1, "B"}, {2, 10, "ą"},
};

// Column positions in the order TableOf defines them; SetCell, SortBy and SortedRows take these
// indexes.
enum Column { kId, kWhen, kMass, kName };

// Builds an activated four-column table with one posted row per Row, in vector order, so the row
// numbers in each expectation are positions in the given vector.
RecordTable TableOf(const std::vector<Row>& rows) {
  RecordTable table;
  table.DefineColumns({{"Id", ColumnType::Int64},
                       {"When", ColumnType::DateTime},
                       {"Mass", ColumnType::Double},
                       {"Name", ColumnType::Text16}});
  table.Activate();
  for (const Row& row : rows) {
    table.BeginRow();
    if (row.id != kNoId) {
      table.SetCell(kId, CellValue::Integer(row.id), kEnglish);
      // When is a fixed moment plus the id, so sorting by When must give the same order as sorting
      // by Id.
      table.SetCell(kWhen, CellValue::Moment(LocalMoment::FromDateTime(QDate(2024, 1, 1), QTime(0, 0)) + row.id),
                    kEnglish);
    }
    if (!std::isnan(row.mass)) table.SetCell(kMass, CellValue::Real(row.mass, 1), kEnglish);
    // Name is set on every row, even to an empty text.
    table.SetCell(kName, CellValue::Text(row.name), kEnglish);
    table.PostRow();
  }
  return table;
}

RecordTable SampleTable() { return TableOf({std::begin(kRows), std::end(kRows)}); }

struct SortCase {
  const char* name;
  int column;
  SortOrder order;
  std::vector<std::uint32_t> rows;
};

// Lets gtest print the case's name instead of its raw bytes in failure messages.
void PrintTo(const SortCase& c, std::ostream* out) { *out << c.name; }

class SortedRowsTest : public ::testing::TestWithParam<SortCase> {};

TEST_P(SortedRowsTest, OrdersEveryRow) {
  const SortCase& c = GetParam();
  // A fresh table for each case, so no sort state carries from one case to the next.
  EXPECT_EQ(SortedRows(SampleTable(), c.column, c.order), c.rows);
}

// Empty cells first when ascending, last when descending; equal cells keep
// the listing's order both ways.
INSTANTIATE_TEST_SUITE_P(
    Columns, SortedRowsTest,
    ::testing::Values(SortCase{"Listing", kMass, SortOrder::Listing, {0, 1, 2, 3, 4}},
                      SortCase{"IntegerAscending", kId, SortOrder::Ascending, {1, 2, 4, 0, 3}},
                      SortCase{"IntegerDescending", kId, SortOrder::Descending, {0, 3, 4, 2, 1}},
                      SortCase{"MomentAscending", kWhen, SortOrder::Ascending, {1, 2, 4, 0, 3}},
                      SortCase{"RealAscending", kMass, SortOrder::Ascending, {1, 3, 0, 2, 4}},
                      SortCase{"RealDescending", kMass, SortOrder::Descending, {4, 0, 2, 3, 1}},
                      SortCase{"TextAscendingByCodePoint", kName, SortOrder::Ascending, {1, 3, 2, 0, 4}},
                      SortCase{"TextDescending", kName, SortOrder::Descending, {4, 0, 2, 3, 1}},
                      SortCase{"NoSuchColumn", 9, SortOrder::Ascending, {0, 1, 2, 3, 4}}),
    [](const ::testing::TestParamInfo<SortCase>& c) { return std::string(c.param.name); });

// Values at the ends of their types, both zeros and both infinities.
TEST(SortedRowsExtremes, NumbersOfEverySignAndSizeInOrder) {
  const double infinity = std::numeric_limits<double>::infinity();
  const std::vector<Row> rows = {
      {0, 1.0, ""},    {-1, -0.0, ""},        {std::numeric_limits<std::int64_t>::max() / 2, -infinity, ""},
      {1, 0.0, ""},    {kNoId, infinity, ""}, {kNoId + 1, -1e300, ""},
      {2, kEmpty, ""}, {-2, 5e-324, ""},      {3, -5e-324, ""}};
  const RecordTable table = TableOf(rows);
  // Traced: empty (6), -inf (2), -1e300 (5), -5e-324 (8), -0.0 (1), 0.0 (3), 5e-324 (7), 1.0 (0),
  // inf (4); -0.0 and 0.0 compare equal, so rows 1 and 3 keep listing order here and in the
  // descending line.
  EXPECT_EQ(SortedRows(table, kMass, SortOrder::Ascending), (std::vector<std::uint32_t>{6, 2, 5, 8, 1, 3, 7, 0, 4}));
  EXPECT_EQ(SortedRows(table, kMass, SortOrder::Descending), (std::vector<std::uint32_t>{4, 0, 7, 1, 3, 8, 5, 2, 6}));
  // Row 4 has no id and comes first; row 5 (kNoId + 1) holds a real value and sorts below -2, and
  // row 2 (max / 2) comes last.
  EXPECT_EQ(SortedRows(table, kId, SortOrder::Ascending), (std::vector<std::uint32_t>{4, 5, 7, 1, 0, 3, 6, 8, 2}));
}

TEST(SortedTable, FilterKeepsTheSortOrder) {
  RecordTable table = SampleTable();
  table.SortBy(kMass, SortOrder::Descending);
  // Row 1, with an empty Id, fails Id>=2, and so does row 2 (id 1); the three rows left keep the
  // Mass descending order 10, 2.5, -1.
  table.SetFilter("Id>=2", true, kEnglish);
  table.Refilter();
  EXPECT_EQ(table.VisibleRows(), (std::vector<std::uint32_t>{4, 0, 3}));
}

TEST(SortedTable, RowsAppendedJoinTheSortAtTheNextRefilter) {
  RecordTable table = SampleTable();
  table.SortBy(kId, SortOrder::Ascending);
  table.Refilter();
  table.BeginRow();
  table.SetCell(kId, CellValue::Integer(0), kEnglish);
  table.PostRow();
  // PostRow alone leaves the visible rows as the last Refilter made them.
  EXPECT_EQ(table.VisibleRows().size(), 5u) << "not before the next Refilter";
  table.Refilter();
  // The new row 5 holds only an Id of 0, so it lands after the empty row 1 and before id 1 (row
  // 2).
  EXPECT_EQ(table.VisibleRows(), (std::vector<std::uint32_t>{1, 5, 2, 4, 0, 3}));
}

TEST(SortedTable, ListingOrderAndNewColumnsEndTheSort) {
  RecordTable table = SampleTable();
  table.SortBy(kName, SortOrder::Ascending);
  table.Refilter();
  // Listing order gives back the posted order, whatever column is named.
  table.SortBy(kName, SortOrder::Listing);
  table.Refilter();
  EXPECT_EQ(table.VisibleRows(), (std::vector<std::uint32_t>{0, 1, 2, 3, 4}));

  table.SortBy(kName, SortOrder::Descending);
  // Redefining the columns, even with the same ones, clears the sort.
  table.DefineColumns(table.Columns());
  EXPECT_EQ(table.Order(), SortOrder::Listing);
  EXPECT_EQ(table.SortColumn(), -1);
}

TEST(SortedTable, ReplacedTextsAreSortedAnew) {
  RecordTable table = SampleTable();
  table.SortBy(kName, SortOrder::Ascending);
  table.Refilter();
  table.ReplaceTexts(kName, {{"a", "z"}});
  table.Refilter();
  // After "a" becomes "z", row 2 moves between "b" (row 0) and "ą" (row 4), since U+0105 follows
  // 'z' by code point.
  EXPECT_EQ(table.VisibleRows(), (std::vector<std::uint32_t>{1, 3, 0, 2, 4}));
}

struct ClickCase {
  const char* name;
  int sortedColumn;
  SortOrder order;
  int clicked;
  SortOrder next;
};

void PrintTo(const ClickCase& c, std::ostream* out) { *out << c.name; }

class TitleClick : public ::testing::TestWithParam<ClickCase> {};

TEST_P(TitleClick, GoesToTheNextOrder) {
  const ClickCase& c = GetParam();
  // sortedColumn and order describe the table's current sort; -1 means no sort column, as
  // SortColumn reports after DefineColumns.
  EXPECT_EQ(NextSortOrder(c.sortedColumn, c.order, c.clicked), c.next);
}

INSTANTIATE_TEST_SUITE_P(
    Clicks, TitleClick,
    ::testing::Values(ClickCase{"FirstClickAscends", -1, SortOrder::Listing, 2, SortOrder::Ascending},
                      ClickCase{"SecondClickDescends", 2, SortOrder::Ascending, 2, SortOrder::Descending},
                      ClickCase{"ThirdClickGoesBackToListing", 2, SortOrder::Descending, 2, SortOrder::Listing},
                      ClickCase{"AnotherColumnAscends", 2, SortOrder::Descending, 3, SortOrder::Ascending}),
    [](const ::testing::TestParamInfo<ClickCase>& c) { return std::string(c.param.name); });

TEST(DistinctTexts, AreTheUnitsOnceEachWithoutEmpty) {
  const RecordTable table = TableOf({{1, 1, "kg"}, {2, 1, "g"}, {3, 1, ""}, {4, 1, "kg"}, {5, 1, "lb"}});
  // Expected in sorted order, with "kg" once and the empty name of row 3 left out.
  EXPECT_EQ(DistinctTexts(table, kName), (QStringList{"g", "kg", "lb"}));
  EXPECT_EQ(DistinctTexts(table, kMass), QStringList()) << "not a text column";
}

TEST(TabSeparatedRows, HoldsTheTitlesAndTheRowsAsShown) {
  RecordTableModel model;
  model.Reshape([](RecordTable& table) {
    table = TableOf({{1, 2.5, "a\tb"}, {kNoId, kEmpty, "x"}, {3, -1, "c"}});
    // Descending by Id puts the view in table-row order 2, 0, 1, with the empty id last.
    table.SortBy(kId, SortOrder::Descending);
    table.Refilter();
  });
  // View rows 0 and 2: ids 3 and the empty one (last when descending).
  const QString text = TabSeparatedRows(model, {0, 2});
  const QStringList lines = text.split(u'\n');
  ASSERT_EQ(lines.size(), 4) << text.toStdString();
  EXPECT_EQ(lines[0], "Id\tWhen\tMass\tName");
  EXPECT_TRUE(lines[1].startsWith("3\t")) << lines[1].toStdString();
  EXPECT_TRUE(lines[1].endsWith("\tc")) << lines[1].toStdString();
  // The empty-id row prints blank Id, When and Mass cells but still separates them with tabs.
  EXPECT_EQ(lines[2].split(u'\t').size(), 4) << "an empty row keeps its four cells";
  EXPECT_TRUE(lines[2].endsWith("\tx")) << lines[2].toStdString();
  EXPECT_EQ(lines[3], "") << "every line ends in a line break";
  // View row 1 is table row 0, whose name holds a tab; a count of three means only the column
  // separators remain.
  EXPECT_EQ(TabSeparatedRows(model, {1}).split(u'\n')[1].count(u'\t'), 3) << "a tab in a cell becomes a blank";
}

std::vector<RecordsFakeScale::Record> FakeRecords(int count) {
  std::vector<RecordsFakeScale::Record> records;
  for (int i = 1; i <= count; ++i) {
    // Record numbers run from 101 to count + 100 and net equals i; unit 4 is readable, unlike -1
    // in the fake.
    records.push_back({100 + i, "2024-06-28", "12:00:00", "U", "P", static_cast<float>(i), 1, 4});
  }
  return records;
}

std::vector<std::int64_t> RecordNumbers(const RecordTable& table) {
  std::vector<std::int64_t> numbers;
  // Column 0 holds the record number, as the expected values in the tests below show.
  for (std::size_t row = 0; row < table.RowCount(); ++row) numbers.push_back(table.IntegerAt(row, 0));
  return numbers;
}

class ArrivingRecordsTest : public ::testing::Test {
 protected:
  ArrivingRecordsTest() {
    table.DefineColumns(
        BuildColumns(QStringLiteral("REC_ID;TIME;NUM;USER_ID;PROD_ID;NET;GROSS;TARE;UNIT;STB\r\n"),
                     {"Date_Time", "Net", "Gross", "Tare", "Number", "UserID", "ProductID", "Unit", "Stability"}));
    table.Activate();
  }

  std::int64_t AppendNew(std::int64_t limit) { return arriving.AppendNew(table, {"Yes", "No"}, kEnglish, limit); }

  // Declared before arriving, so it is already constructed when arriving's constructor is handed
  // it.
  RecordsFakeScale scale{FakeRecords(5)};
  ArrivingRecords arriving{scale, 5};
  RecordTable table;
};

TEST_F(ArrivingRecordsTest, AppendsWhatArrivedInArrivalOrderEachRecordOnce) {
  // Only records 1 and 2 can be fetched; GetAlibiRecord throws out_of_range for any index above
  // this.
  scale.stored = 2;
  EXPECT_EQ(AppendNew(100), 2);
  EXPECT_EQ(arriving.Received(), 2);
  EXPECT_EQ(AppendNew(100), 0) << "nothing new";
  scale.stored = 5;
  // Three new records are stored, but the limit lets only 103 and 104 in on this call.
  EXPECT_EQ(AppendNew(2), 2) << "no more than the limit";
  // Received reaches 5 though the table holds four rows, so it counts records known to have
  // arrived, not rows appended; the next call appends the remaining 105.
  EXPECT_EQ(arriving.Received(), 5);
  EXPECT_EQ(AppendNew(100), 1);
  EXPECT_EQ(RecordNumbers(table), (std::vector<std::int64_t>{101, 102, 103, 104, 105}));
}

TEST_F(ArrivingRecordsTest, CountsAndSkipsAnUnreadableRecord) {
  std::vector<RecordsFakeScale::Record> records = FakeRecords(3);
  records[1].unit = -1;
  RecordsFakeScale broken(records);
  ArrivingRecords reader(broken, 3);
  // The count includes record 102, which the fake rejects with invalid_argument; it counts as
  // handled but adds no row.
  EXPECT_EQ(reader.AppendNew(table, {"Yes", "No"}, kEnglish, 10), 3);
  EXPECT_EQ(reader.Unreadable(), 1);
  EXPECT_EQ(RecordNumbers(table), (std::vector<std::int64_t>{101, 103}));
}

}  // namespace
