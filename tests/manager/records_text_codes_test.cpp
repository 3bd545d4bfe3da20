// The record table's codes for text cells: equal texts share a code,
// different texts never do, and the codes follow every change of a cell.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "record_statistics.h"
#include "record_table.h"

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

}  // namespace
