#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "record_reading.h"
#include "record_relabel.h"
#include "record_table.h"
#include "records_fake_scale.h"

namespace {

// The scale's texts read as a read reads them by default.
ScaleTextDecoder autoDecoder;

const QLocale kPolish(QLocale::Polish, QLocale::Poland);
const ColumnTitles kPolishTitles{"Data_Czas",      "Netto",       "Brutto",    "Tara",      "Numer",
                                 "ID_uzytkownika", "ID_produktu", "Jednostka", "Stabilnosc"};
const ColumnTitles kEnglishTitles{"Date_Time", "Net",       "Gross", "Tare",     "Number",
                                  "UserID",    "ProductID", "Unit",  "Stability"};
const StabilityTexts kPolishYesNo{"Tak", "Nie"};
const StabilityTexts kEnglishYesNo{"Yes", "No"};

// A table read in Polish: the ten columns and a tail column of the scale's
// own, and records whose texts include the stability words themselves.
class RelabelTest : public ::testing::Test {
 protected:
  RelabelTest() {
    table.DefineColumns(
        BuildColumns("REC_ID;TIME;NUM;USER_ID;PROD_ID;NET;GROSS;TARE;UNIT;STB;EXTRA\r\n", kPolishTitles));
    table.Activate();
    RecordsFakeScale scale({{1, "2024-06-27", "23:59:59", "Tak", "Nie", 600, 0, 5},
                            {2, "2024-06-28", "10:00:00", "OP7", "B1047", 0.125f, 3, 3},
                            {3, "2024-06-28", "16:45:07", "ADMIN", "FLOUR25", 12.5f, 2, 4}});
    RecordFiller filler(scale, table, 3, kPolishYesNo, kPolish, "auto");
    filler.FillSome(3);
  }

  std::vector<QString> Names() const {
    std::vector<QString> names;
    for (const ColumnDef& column : table.Columns()) names.push_back(column.name);
    return names;
  }

  std::vector<std::string> Column(int column) const {
    std::vector<std::string> cells;
    for (std::size_t row = 0; row < table.RowCount(); ++row) cells.emplace_back(table.TextAt(row, column));
    return cells;
  }

  RecordTable table;
};

TEST_F(RelabelTest, TitlesAndStabilityTakeTheNewLanguageAndNothingElseChanges) {
  const std::vector<std::string> users = Column(3);
  const std::vector<std::string> products = Column(4);
  const std::vector<std::string> stability = Column(9);
  ASSERT_EQ(stability, (std::vector<std::string>{"Nie", "Tak", "Nie"}));

  RelabelRecordTable(table, kPolishTitles, kEnglishTitles, kPolishYesNo, kEnglishYesNo);

  EXPECT_EQ(Names(), (std::vector<QString>{"RecID", "Date_Time", "Number", "UserID", "ProductID", "Net", "Gross",
                                           "Tare", "Unit", "Stability", "EXTRA"}));
  EXPECT_EQ(Column(9), (std::vector<std::string>{"No", "Yes", "No"}));
  // A user called "Tak" is a user, not a stability text.
  EXPECT_EQ(Column(3), users);
  EXPECT_EQ(Column(4), products);
  ASSERT_EQ(table.RowCount(), 3u);
  EXPECT_EQ(table.IntegerAt(0, 0), 3);
  EXPECT_DOUBLE_EQ(table.DoubleAt(2, 5), 600);
}

TEST_F(RelabelTest, BackAndForthGivesTheTableAsRead) {
  const std::vector<QString> names = Names();
  const std::vector<std::string> stability = Column(9);
  RelabelRecordTable(table, kPolishTitles, kEnglishTitles, kPolishYesNo, kEnglishYesNo);
  RelabelRecordTable(table, kEnglishTitles, kPolishTitles, kEnglishYesNo, kPolishYesNo);
  EXPECT_EQ(Names(), names);
  EXPECT_EQ(Column(9), stability);
}

// A table with a column of the window's own after the record's, as the
// archive view shows it: its title and marks follow the language, a last
// column of the scale's own does not.
struct TailColumnCase {
  const char* name;
  const char* header;    // the listing's column header
  bool windowTail;       // the window's tail column added after the header's
  const char* lastName;  // the last column's name afterwards
  std::vector<std::string> lastCells;
};

void PrintTo(const TailColumnCase& c, std::ostream* out) { *out << c.name; }

const TailColumnTexts kPolishConflict{"Konflikt", "różni się"};
const TailColumnTexts kEnglishConflict{"Conflict", "differs"};

class RelabelTailColumnTest : public ::testing::TestWithParam<TailColumnCase> {};

TEST_P(RelabelTailColumnTest, OnlyTheWindowsOwnColumnFollows) {
  const TailColumnCase& c = GetParam();
  RecordTable table;
  std::vector<ColumnDef> columns = BuildColumns(c.header, kPolishTitles);
  if (c.windowTail) columns.push_back({kPolishConflict.title, ColumnType::Text16});
  table.DefineColumns(std::move(columns));
  table.Activate();
  const AlibiRecord record{1, "2024-06-28", "10:00:00", 1, "U", "P", 1, 1, 0, 4, 2, true};
  for (const bool marked : {false, true}) {
    AppendRecord(table, record, kPolishYesNo, kPolish, autoDecoder,
                 c.windowTail && marked ? std::optional(CellValue::Text(kPolishConflict.mark)) : std::nullopt);
  }
  const int last = table.ColumnCount() - 1;

  RelabelRecordTable(table, kPolishTitles, kEnglishTitles, kPolishYesNo, kEnglishYesNo);
  RelabelTailColumn(table, kPolishConflict, kEnglishConflict);

  EXPECT_EQ(table.Columns()[static_cast<std::size_t>(last)].name, QString::fromUtf8(c.lastName));
  std::vector<std::string> cells;
  for (std::size_t row = 0; row < table.RowCount(); ++row) cells.emplace_back(table.TextAt(row, last));
  EXPECT_EQ(cells, c.lastCells);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, RelabelTailColumnTest,
    ::testing::Values(TailColumnCase{"archive_view_conflict_column",
                                     "REC_ID;TIME;NUM;USER_ID;PROD_ID;NET;GROSS;TARE;UNIT;STB\r\n",
                                     true,
                                     "Conflict",
                                     {"", "differs"}},
                      TailColumnCase{"scale_column_of_its_own",
                                     "REC_ID;TIME;NUM;USER_ID;PROD_ID;NET;GROSS;TARE;UNIT;STB;EXTRA\r\n",
                                     false,
                                     "EXTRA",
                                     {"", ""}},
                      TailColumnCase{"record_columns_only",
                                     "REC_ID;TIME;NUM;USER_ID;PROD_ID;NET;GROSS;TARE;UNIT;STB\r\n",
                                     false,
                                     "Stability",
                                     {"Yes", "Yes"}}),
    [](const ::testing::TestParamInfo<TailColumnCase>& param) { return std::string(param.param.name); });

TEST(RelabelEmptyTableTest, TheStartTableStaysAsItIs) {
  RecordTable table;
  table.DefineColumns({{" ", ColumnType::Text16}});
  RelabelRecordTable(table, kPolishTitles, kEnglishTitles, kPolishYesNo, kEnglishYesNo);
  ASSERT_EQ(table.ColumnCount(), 1);
  EXPECT_EQ(table.Columns()[0].name, " ");
}

}  // namespace
