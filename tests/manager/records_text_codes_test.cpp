// The record table's codes for text cells: equal texts share a code,
// different texts never do, and the codes follow every change of a cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "record_sort.h"
#include "record_statistics.h"
#include "record_table.h"
#include "record_units.h"

namespace {

const QLocale kPolish(QLocale::Polish, QLocale::Poland);

constexpr int kMass = 0;
constexpr int kName = 1;

RecordTable TableOf(const std::vector<std::string>& names) {
  RecordTable table;
  table.DefineColumns({{"Mass", ColumnType::Double}, {"Name", ColumnType::Text16}});
  table.Activate();
  for (const std::string& name : names) {
    table.BeginRow();
    table.SetCell(kMass, CellValue::Real(1, 0), kPolish);
    table.SetCell(kName, CellValue::Text(name), kPolish);
    table.PostRow();
  }
  return table;
}

// Every row's code names its own text, and two rows share a code exactly
// when they hold the same bytes.
void ExpectCodesMatchTexts(const RecordTable& table) {
  const std::vector<RecordTable::TextCode>* codes = table.Codes(kName);
  ASSERT_NE(codes, nullptr);
  ASSERT_EQ(codes->size(), table.RowCount());
  std::map<std::string, RecordTable::TextCode> codeOfText;
  for (std::size_t row = 0; row < table.RowCount(); ++row) {
    const RecordTable::TextCode code = (*codes)[row];
    ASSERT_LT(code, table.CodeCount(kName));
    EXPECT_EQ(table.CodeText(kName, code), table.TextAt(row, kName)) << "row " << row;
    const auto [known, added] = codeOfText.emplace(std::string(table.TextAt(row, kName)), code);
    EXPECT_EQ(known->second, code) << "row " << row << " has a second code for '" << known->first << "'";
  }
  EXPECT_EQ(codeOfText.size(), table.CodeCount(kName)) << "a text with two codes, or a code without a row";
}

struct CodesCase {
  const char* name;
  std::vector<std::string> texts;
  std::vector<RecordTable::TextCode> codes;
};

void PrintTo(const CodesCase& c, std::ostream* out) { *out << c.name; }

class TextCodesTest : public ::testing::TestWithParam<CodesCase> {};

TEST_P(TextCodesTest, EqualTextsShareACodeInOrderOfFirstAppearance) {
  const RecordTable table = TableOf(GetParam().texts);
  ExpectCodesMatchTexts(table);
  EXPECT_EQ(*table.Codes(kName), GetParam().codes);
}

INSTANTIATE_TEST_SUITE_P(
    Cells, TextCodesTest,
    ::testing::Values(
        CodesCase{"RepeatedUnits", {"kg", "g", "kg", "lb", "g"}, {0, 1, 0, 2, 1}},
        CodesCase{"LetterCaseIsADifferentText", {"kg", "KG", "Kg", "kg"}, {0, 1, 2, 0}},
        CodesCase{"TrailingSpaceIsADifferentText", {"kg", "kg ", " kg", "kg"}, {0, 1, 2, 0}},
        CodesCase{"EmptyTextHasACodeToo", {"", "A", ""}, {0, 1, 0}},
        CodesCase{"LongTextsEqualInTheirFirstSixteenCharacters", {"PRODUCT-0123456789", "PRODUCT-0123456788"}, {0, 0}},
        CodesCase{"SameHeadAndTailDifferentMiddle", {"AAAAAAAA1BBBBBBBB", "AAAAAAAA2BBBBBBBB"}, {0, 1}},
        CodesCase{"NonAsciiTexts", {"Żółw", "żółw", "Żółw"}, {0, 1, 0}}),
    [](const ::testing::TestParamInfo<CodesCase>& c) { return std::string(c.param.name); });

TEST(TextCodes, ACellSetTwiceHasTheCodeOfItsLastText) {
  RecordTable table = TableOf({"kg"});
  table.BeginRow();
  table.SetCell(kName, CellValue::Text("lb"), kPolish);
  table.SetCell(kName, CellValue::Text("kg"), kPolish);
  table.PostRow();
  ExpectCodesMatchTexts(table);
  EXPECT_EQ(table.CodeCount(kName), 1u) << "the text set first left a code behind";
}

TEST(TextCodes, ADroppedRowLeavesNoCode) {
  RecordTable table = TableOf({"kg"});
  table.BeginRow();
  table.SetCell(kName, CellValue::Text("lb"), kPolish);
  table.CancelRow();
  table.BeginRow();
  table.SetCell(kName, CellValue::Text("g"), kPolish);
  table.PostRow();
  ExpectCodesMatchTexts(table);
  EXPECT_EQ(table.CodeCount(kName), 2u);
}

TEST(TextCodes, AnUnsetCellHasTheCodeOfTheEmptyText) {
  RecordTable table = TableOf({"kg"});
  table.BeginRow();
  table.PostRow();
  ExpectCodesMatchTexts(table);
  EXPECT_EQ(table.CodeText(kName, (*table.Codes(kName))[1]), "");
}

TEST(TextCodes, ReplacedTextsGetCodesOfTheirNewText) {
  RecordTable table = TableOf({"Tak", "Nie", "Tak", "Yes"});
  table.ReplaceTexts(kName, {{"Tak", "Yes"}, {"Nie", "No"}});
  ExpectCodesMatchTexts(table);
  EXPECT_EQ(table.CodeCount(kName), 2u) << "the old 'Tak' and the 'Yes' already there are one text now";
  table.ReplaceTexts(kName, {{"No", "Yes"}});
  ExpectCodesMatchTexts(table);
  EXPECT_EQ(table.CodeCount(kName), 1u);
}

TEST(TextCodes, NewColumnsStartAfresh) {
  RecordTable table = TableOf({"kg", "g"});
  table.DefineColumns(table.Columns());
  EXPECT_EQ(table.CodeCount(kName), 0u);
  table.BeginRow();
  table.SetCell(kName, CellValue::Text("lb"), kPolish);
  table.PostRow();
  ExpectCodesMatchTexts(table);
  EXPECT_EQ((*table.Codes(kName))[0], 0);
}

TEST(TextCodes, OnlyTextColumnsHaveCodes) {
  const RecordTable table = TableOf({"kg"});
  EXPECT_EQ(table.Codes(kMass), nullptr);
  EXPECT_EQ(table.Codes(-1), nullptr);
  EXPECT_EQ(table.Codes(2), nullptr);
}

// A column of texts that hardly repeat (serial numbers, say) outgrows the
// codes; the statistics then group it by its text all the same.
TEST(TextCodes, AColumnWithMoreTextsThanCodesIsStillGroupedByText) {
  std::vector<std::string> names;
  const std::size_t rows = RecordTable::kMostCodes + 10;
  for (std::size_t at = 0; at < rows; ++at) names.push_back("U" + std::to_string(at % (rows - 2)));
  RecordTable table = TableOf(names);
  EXPECT_EQ(table.Codes(kName), nullptr);
  table.Refilter();
  const RecordStatistics figures = ComputeRecordStatistics(table, {kMass, -1, kName});
  ASSERT_EQ(figures.groups.size(), rows - 2);
  std::int64_t counted = 0;
  for (const GroupStatistics& group : figures.groups) {
    counted += group.mass.count;
    if (group.group == "U0" || group.group == "U1") {
      EXPECT_EQ(group.mass.count, 2) << group.group.toStdString();
    } else {
      EXPECT_EQ(group.mass.count, 1) << group.group.toStdString();
    }
  }
  EXPECT_EQ(counted, static_cast<std::int64_t>(rows));
}

// A column keeps its codes while its texts repeat and gives them up once
// they hardly do; either way every row reads back its own text, also the
// rows stored before the column gave its codes up.
struct SpreadCase {
  const char* name;
  std::function<std::string(std::size_t row)> textOf;
  std::size_t rows;
  bool coded;
};

void PrintTo(const SpreadCase& c, std::ostream* out) { *out << c.name; }

std::size_t Scattered(std::size_t row) { return (row * 2'654'435'761u) >> 7; }

class TextSpreadTest : public ::testing::TestWithParam<SpreadCase> {};

TEST_P(TextSpreadTest, EveryRowKeepsItsText) {
  const SpreadCase& c = GetParam();
  std::vector<std::string> texts;
  for (std::size_t row = 0; row < c.rows; ++row) texts.push_back(c.textOf(row));
  const RecordTable table = TableOf(texts);
  ASSERT_EQ(table.RowCount(), c.rows);
  EXPECT_EQ(table.Codes(kName) != nullptr, c.coded);
  if (c.coded) ExpectCodesMatchTexts(table);
  for (std::size_t row = 0; row < c.rows; ++row) ASSERT_EQ(table.TextAt(row, kName), texts[row]) << "row " << row;
}

INSTANTIATE_TEST_SUITE_P(
    Columns, TextSpreadTest,
    ::testing::Values(
        SpreadCase{"TenUnits", [](std::size_t row) { return "u" + std::to_string(Scattered(row) % 10); }, 20'000, true},
        SpreadCase{"FourThousandUsersScattered",
                   [](std::size_t row) { return "OP" + std::to_string(Scattered(row) % 4001); }, 30'000, true},
        SpreadCase{"EightThousandBatchesInRunsOfFour",
                   [](std::size_t row) { return "BATCH-" + std::to_string(row / 4); }, 32'000, true},
        SpreadCase{"SerialNumbers", [](std::size_t row) { return std::to_string(100'000 + row); }, 20'000, false},
        SpreadCase{"SerialNumbersAfterALongRunOfOneText",
                   [](std::size_t row) { return row < 10'000 ? std::string("N") : "S" + std::to_string(row); }, 30'000,
                   false},
        SpreadCase{"SerialNumbersWithEmptyAndNonAsciiCells",
                   [](std::size_t row) { return row % 7 == 0 ? std::string() : "Żółw-" + std::to_string(row); }, 12'000,
                   false}),
    [](const ::testing::TestParamInfo<SpreadCase>& c) { return std::string(c.param.name); });

// A column of texts that hardly repeat is filtered, sorted, relabelled and
// listed as a coded one is.
class UncodedColumnTest : public ::testing::Test {
 protected:
  UncodedColumnTest() {
    for (std::size_t row = 0; row < 6'000; ++row) texts.push_back("S" + std::to_string(Scattered(row) % 1'000'000));
    texts[17] = "";
    texts[4'000] = "ą";
    texts[5'999] = "Tak";
    texts[30] = "Tak";
    table = TableOf(texts);
  }

  std::vector<std::uint32_t> RowsWhere(const std::function<bool(const std::string&)>& meets) const {
    std::vector<std::uint32_t> rows;
    for (std::uint32_t row = 0; row < texts.size(); ++row) {
      if (meets(texts[row])) rows.push_back(row);
    }
    return rows;
  }

  std::vector<std::string> texts;
  RecordTable table;
};

TEST_F(UncodedColumnTest, FiltersByContainedAndEqualText) {
  ASSERT_EQ(table.Codes(kName), nullptr);
  table.SetFilter("Name like '%12%'", true, kPolish);
  table.Refilter();
  EXPECT_EQ(table.VisibleRows(),
            RowsWhere([](const std::string& text) { return text.find("12") != std::string::npos; }));
  table.SetFilter("Name='Tak'", true, kPolish);
  table.Refilter();
  EXPECT_EQ(table.VisibleRows(), (std::vector<std::uint32_t>{30, 5'999}));
}

TEST_F(UncodedColumnTest, SortsByTextWithEmptyCellsFirst) {
  std::vector<std::uint32_t> expected(texts.size());
  std::iota(expected.begin(), expected.end(), 0u);
  std::stable_sort(expected.begin(), expected.end(), [&](std::uint32_t a, std::uint32_t b) {
    if (texts[a].empty() != texts[b].empty()) return texts[a].empty();
    return texts[a] < texts[b];
  });
  EXPECT_EQ(SortedRows(table, kName, SortOrder::Ascending), expected);
}

TEST_F(UncodedColumnTest, ReplacedTextsChangeOnlyTheirOwnCells) {
  table.ReplaceTexts(kName, {{"Tak", "Yes"}, {"", "-"}});
  for (std::string& text : texts) {
    if (text == "Tak") text = "Yes";
    if (text.empty()) text = "-";
  }
  for (std::size_t row = 0; row < texts.size(); ++row) ASSERT_EQ(table.TextAt(row, kName), texts[row]) << "row " << row;
}

TEST_F(UncodedColumnTest, ListsEachTextOnceWithoutTheEmptyOne) {
  std::set<std::string> distinct(texts.begin(), texts.end());
  distinct.erase("");
  const QStringList listed = DistinctTexts(table, kName);
  ASSERT_EQ(static_cast<std::size_t>(listed.size()), distinct.size());
  EXPECT_EQ(listed.front().toStdString(), *distinct.begin());
  EXPECT_EQ(listed.back(), "ą");
}

TEST_F(UncodedColumnTest, ADroppedRowLeavesNoText) {
  table.BeginRow();
  table.SetCell(kName, CellValue::Text("dropped"), kPolish);
  table.CancelRow();
  table.BeginRow();
  table.SetCell(kName, CellValue::Text("kept"), kPolish);
  table.PostRow();
  EXPECT_EQ(table.TextAt(texts.size(), kName), "kept");
  EXPECT_EQ(table.TextAt(texts.size() - 1, kName), "Tak");
}

}  // namespace
