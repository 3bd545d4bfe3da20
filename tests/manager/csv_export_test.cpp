#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "csv_sheet.h"
#include "csvexport.h"
#include "grid_csv_export.h"
#include "record_reading.h"
#include "record_table.h"
#include "record_table_model.h"

namespace {

// The scale's texts read as a read reads them by default.
ScaleTextDecoder autoDecoder;

const QLocale kPolish(QLocale::Polish, QLocale::Poland);
const ColumnTitles kPolishTitles{"Data_Czas",      "Netto",       "Brutto",    "Tara",      "Numer",
                                 "ID_uzytkownika", "ID_produktu", "Jednostka", "Stabilnosc"};
const QString kHeader = "REC_ID;TIME;NUM;USER_ID;PROD_ID;NET;GROSS;TARE;UNIT;STB\r\n";
const std::string kTitleLine =
    "RecID;Data_Czas;Numer;ID_uzytkownika;ID_produktu;Netto;Brutto;Tara;Jednostka;Stabilnosc;\r\n";
const std::string kFirstLine = "7;28.06.2024 16:45:07;12;ADMIN;Łódź 7;12,346;13,5;1,154;kg;Tak;\r\n";
const std::string kSecondLine = "8;29.06.2024;0;;B1047;0;1e+20;-0,5;;Nie;\r\n";

class CsvExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    QLocale::setDefault(kPolish);
    model.Reshape([](RecordTable& table) {
      table.DefineColumns(BuildColumns(kHeader, kPolishTitles));
      table.Activate();
    });
    AlibiRecord record{7, "2024-06-28", "16:45:07", 12, "ADMIN", "Łódź 7", 12.3456f, 13.5f, 1.1544f, 4, 3, true};
    AppendRecord(model.TableForAppending(), record, {"Tak", "Nie"}, kPolish, autoDecoder);
    // Midnight shows no time; a huge mass keeps its general form; no unit text.
    record = AlibiRecord{8, "2024-06-29", "", 0, "", "B1047", 0.0f, 1e20f, -0.5f, 0, 0, false};
    record.decimals = 1;
    AppendRecord(model.TableForAppending(), record, {"Tak", "Nie"}, kPolish, autoDecoder);
    SetFilter("");
  }

  void TearDown() override { QLocale::setDefault(QLocale::c()); }

  void SetFilter(const QString& expression) {
    model.Reshape([&](RecordTable& table) {
      table.SetFilter(expression, !expression.isEmpty(), kPolish);
      table.Refilter();
    });
  }

  std::string Export() {
    Csvexport::ExportTableToCsv(model.Table(), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
                                {"RecID", "Data_Czas", "Numer", "ID_uzytkownika", "ID_produktu", "Netto", "Brutto",
                                 "Tara", "Jednostka", "Stabilnosc"},
                                path, kPolish);
    return Contents();
  }

  std::string Contents() const {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll().toStdString();
  }

  QTemporaryDir dir;
  QString path = dir.filePath("export.csv");
  RecordTableModel model;
};

TEST_F(CsvExportTest, WritesTitleAndRowsByteForByte) { EXPECT_EQ(Export(), kTitleLine + kFirstLine + kSecondLine); }

TEST_F(CsvExportTest, WritesOnlyTheRowsThatPassTheFilter) {
  const std::pair<const char*, std::string> cases[] = {
      {"ID_produktu like '%ódź%'", kTitleLine + kFirstLine},
      {"Netto<=0,000000", kTitleLine + kSecondLine},
      {"RecID>=100", kTitleLine},
  };
  for (const auto& [filter, expected] : cases) {
    SetFilter(filter);
    EXPECT_EQ(Export(), expected) << filter;
  }
}

// Several megabytes go through the writer's buffer more than once: every
// line must reach the file once, in order. The expected lines are composed
// here from the values, not by the product's cell formatting.
TEST_F(CsvExportTest, ExportOfSeveralMegabytesKeepsEveryLineOnce) {
  constexpr int kRows = 60000;
  std::vector<std::string> expected = {kTitleLine, kFirstLine, kSecondLine};
  const auto twoDigits = [](int value) { return (value < 10 ? "0" : "") + std::to_string(value); };
  for (int i = 1; i <= kRows; ++i) {
    const int day = 1 + i % 28, month = 1 + i % 12, hour = 1 + i % 23, minute = i % 60, second = i * 7 % 60;
    const std::string date = "2024-" + twoDigits(month) + "-" + twoDigits(day);
    const std::string time = twoDigits(hour) + ":" + twoDigits(minute) + ":" + twoDigits(second);
    const std::string user = "U" + std::to_string(i), product = "P" + std::to_string(i % 97);
    const int whole = i % 1000;
    const AlibiRecord record{
        100 + i, date.c_str(), time.c_str(), i, user.c_str(), product.c_str(), whole + 0.25f, whole + 1.25f, 1.0f, 4,
        2,       i % 2 == 0};
    AppendRecord(model.TableForAppending(), record, {"Tak", "Nie"}, kPolish, autoDecoder);
    // The Polish short date writes the day without a leading zero.
    expected.push_back(std::to_string(100 + i) + ";" + std::to_string(day) + "." + twoDigits(month) + ".2024 " + time +
                       ";" + std::to_string(i) + ";" + user + ";" + product + ";" + std::to_string(whole) + ",25;" +
                       std::to_string(whole + 1) + ",25;1;kg;" + (i % 2 == 0 ? "Tak" : "Nie") + ";\r\n");
  }
  SetFilter("");

  const std::string contents = Export();
  ASSERT_GT(contents.size(), std::size_t{3} << 20);
  std::size_t line = 0;
  std::size_t start = 0;
  for (std::size_t end; (end = contents.find("\r\n", start)) != std::string::npos; start = end + 2, ++line) {
    ASSERT_LT(line, expected.size()) << "more lines than rows";
    ASSERT_EQ(contents.substr(start, end + 2 - start), expected[line]) << "line " << line + 1;
  }
  EXPECT_EQ(start, contents.size()) << "text after the last line end";
  EXPECT_EQ(line, expected.size());
}

TEST_F(CsvExportTest, ReplacesAnExistingFile) {
  {
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(std::string(100000, 'x').c_str());
  }
  SetFilter("RecID>=100");
  EXPECT_EQ(Export(), kTitleLine);
}

TEST_F(CsvExportTest, FileThatCannotBeCreatedIsAnErrorNamingIt) {
  path = dir.filePath("missing/export.csv");
  try {
    Export();
    FAIL() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("missing/export.csv"), std::string::npos) << error.what();
    EXPECT_NE(std::string(error.what()).find("No such file"), std::string::npos) << error.what();
  }
}

TEST_F(CsvExportTest, GridWritesItsColumnsInTheOrderShown) {
  QTableView grid;
  grid.setModel(&model);
  grid.horizontalHeader()->moveSection(0, 9);  // RecID shown last
  ExportGridToCsv(grid, path);
  EXPECT_EQ(Contents(),
            "Data_Czas;Numer;ID_uzytkownika;ID_produktu;Netto;Brutto;Tara;Jednostka;Stabilnosc;RecID;\r\n"
            "28.06.2024 16:45:07;12;ADMIN;Łódź 7;12,346;13,5;1,154;kg;Tak;7;\r\n"
            "29.06.2024;0;;B1047;0;1e+20;-0,5;;Nie;8;\r\n");
}

TEST_F(CsvExportTest, GridShowsTheSameTexts) {
  QTableView grid;
  grid.setModel(&model);
  ASSERT_EQ(model.rowCount(), 2);
  EXPECT_EQ(model.index(0, 1).data().toString(), "28.06.2024 16:45:07");
  EXPECT_EQ(model.index(1, 6).data().toString(), "1e+20");
  EXPECT_EQ(model.headerData(4, Qt::Horizontal).toString(), "ID_produktu");
}

// The user ID column holds more different texts than its codes reach, so
// it no longer has codes: its cells are read row by row instead, and each
// row must still get its own text.
TEST_F(CsvExportTest, ATextColumnWithoutCodesWritesEachRowsOwnText) {
  constexpr int kRows = 70000;
  for (int i = 1; i <= kRows; ++i) {
    const std::string user = "U" + std::to_string(i);
    const AlibiRecord record{100 + i, "2024-06-28", "", i, user.c_str(), "P", 1.0f, 1.0f, 0.0f, 4, 0, true};
    AppendRecord(model.TableForAppending(), record, {"Tak", "Nie"}, kPolish, autoDecoder);
  }
  SetFilter("RecID>=100");
  ASSERT_EQ(model.Table().Codes(3), nullptr) << "the column must have given up its codes";
  ASSERT_NE(model.Table().Codes(4), nullptr) << "the product column keeps its codes";

  const std::string contents = Export();
  std::size_t start = kTitleLine.size();
  for (int i = 1; i <= kRows; ++i) {
    const std::size_t end = contents.find("\r\n", start);
    ASSERT_NE(end, std::string::npos) << "row " << i << " is missing";
    ASSERT_EQ(contents.substr(start, end + 2 - start), std::to_string(100 + i) + ";28.06.2024;" + std::to_string(i) +
                                                           ";U" + std::to_string(i) + ";P;1;1;0;kg;Tak;\r\n");
    start = end + 2;
  }
  EXPECT_EQ(start, contents.size());
}

// Relabelling codes a column afresh: the export writes the new texts, also
// where two old texts became one.
TEST_F(CsvExportTest, WritesTheTextsOfARelabelledColumn) {
  model.Reshape([](RecordTable& table) {
    table.ReplaceTexts(9, {{"Tak", "Yes"}, {"Nie", "Yes"}});
    table.ReplaceTexts(4, {{"B1047", "Łódź 7"}});
  });
  EXPECT_EQ(Export(), kTitleLine + "7;28.06.2024 16:45:07;12;ADMIN;Łódź 7;12,346;13,5;1,154;kg;Yes;\r\n" +
                          "8;29.06.2024;0;;Łódź 7;0;1e+20;-0,5;;Yes;\r\n");
}

// A coded column whose texts all fit a slot of 31 bytes is written slot by
// slot, one with a longer text text by text: each row gets its whole text
// and no byte more, at the edge of a slot too, and a text longer than a
// line's room for a cell (or the whole buffer) gets room of its own.
// The text is made when its case runs: every start of the test program
// makes every case's parameters, for the one case it runs.
struct CodedTextCase {
  const char* name;
  std::string_view piece;
  int times;
  std::string_view tail;
};

std::string Repeated(std::string_view piece, int times) {
  std::string text;
  text.reserve(piece.size() * static_cast<std::size_t>(times));
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

void PrintTo(const CodedTextCase& c, std::ostream* out) { *out << c.name; }
std::string CodedTextCaseName(const ::testing::TestParamInfo<CodedTextCase>& c) { return c.param.name; }

class CodedTextSizes : public CsvExportTest, public ::testing::WithParamInterface<CodedTextCase> {};

TEST_P(CodedTextSizes, EachRowGetsItsWholeText) {
  const std::string text = Repeated(GetParam().piece, GetParam().times) + std::string(GetParam().tail);
  model.Reshape([&](RecordTable& table) { table.ReplaceTexts(4, {{"Łódź 7", text}}); });
  ASSERT_NE(model.Table().Codes(4), nullptr);
  EXPECT_EQ(Export(),
            kTitleLine + "7;28.06.2024 16:45:07;12;ADMIN;" + text + ";12,346;13,5;1,154;kg;Tak;\r\n" + kSecondLine);
}

INSTANTIATE_TEST_SUITE_P(Values, CodedTextSizes,
                         ::testing::Values(CodedTextCase{"Empty", "", 0, ""}, CodedTextCase{"OneByte", "a", 1, ""},
                                           CodedTextCase{"ThirtyOneBytes", "ł", 15, "a"},
                                           CodedTextCase{"ThirtyTwoBytes", "ł", 16, ""},
                                           CodedTextCase{"SixtyFourBytes", "\U0001F600", 16, ""},
                                           CodedTextCase{"SixtyFiveBytes", "\U0001F600", 16, "a"},
                                           CodedTextCase{"LongerThanTheSheetsBuffer", "0123456789", 300'000, ""}),
                         CodedTextCaseName);

// The sheet's own buffer: whatever the values' sizes, the sink gets every
// byte once and in order, in pieces of about a megabyte, never one per line.
struct SheetCase {
  const char* name;
  std::vector<std::size_t> valueBytes;  // of each line's values
  int lines;
};

void PrintTo(const SheetCase& c, std::ostream* out) { *out << c.name; }

class CsvSheetTest : public ::testing::TestWithParam<SheetCase> {};

TEST_P(CsvSheetTest, HandsEveryByteOnceInLargePieces) {
  const SheetCase& sheetCase = GetParam();
  std::string written;
  int pieces = 0;
  CsvSheet sheet([&](std::string_view bytes) {
    EXPECT_FALSE(bytes.empty());
    written += bytes;
    ++pieces;
  });
  std::string expected;
  const std::vector<std::string> titles = {"A", "", std::string(3000, 't')};
  sheet.AppendTitleLine(titles);
  for (const std::string& title : titles) expected += title + ";";
  expected += "\r\n";
  for (int line = 0; line < sheetCase.lines; ++line) {
    for (std::size_t value = 0; value < sheetCase.valueBytes.size(); ++value) {
      const std::string text(sheetCase.valueBytes[value], static_cast<char>('a' + (line + value) % 26));
      sheet.Append(text);
      sheet.EndValue();
      expected += text + ";";
    }
    sheet.EndLine();
    expected += "\r\n";
  }
  sheet.Flush();
  ASSERT_EQ(written.size(), expected.size());
  EXPECT_TRUE(written == expected) << "the bytes differ";
  EXPECT_LE(pieces, static_cast<int>(expected.size() >> 19) + 1);
}

const SheetCase kSheetCases[] = {
    {"NoRows", {}, 0},
    {"EmptyValues", {0, 0, 0}, 200000},
    {"ShortValuesOverSeveralMegabytes", {6, 19, 10, 9, 3}, 100000},
    {"ValuesLongerThanTheBuffer", {5, 3 << 20, 7}, 3},
    {"LinesOfAboutTheBuffersSlack", {40000, 30000}, 40},
};

INSTANTIATE_TEST_SUITE_P(Values, CsvSheetTest, ::testing::ValuesIn(kSheetCases),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST(CsvFileNameTest, AppendsTheExtensionOnlyWhenMissing) {
  const std::pair<const char*, const char*> names[] = {{"report", "report.csv"},
                                                       {"Report.CSV", "Report.CSV"},
                                                       {"old.csv.bak", "old.csv.bak"},
                                                       {"/tmp/a.txt", "/tmp/a.txt.csv"},
                                                       {"/tmp/x.csv/report", "/tmp/x.csv/report"}};
  for (const auto& [chosen, expected] : names) EXPECT_EQ(Csvexport::CsvFileName(chosen), expected) << chosen;
}

}  // namespace
