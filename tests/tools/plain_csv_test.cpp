#include <gtest/gtest.h>
#include <unistd.h>

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cli_errors.h"
#include "record_csv.h"
#include "record_formats.h"

namespace zefocli {
void PrintTo(Language language, std::ostream* out) { *out << (language == Language::Polish ? "Polish" : "English"); }
}  // namespace zefocli

// The tool's CSV without Qt (the Windows build's) against the manager's own
// export through its record table: the same bytes for every header shape,
// locale and record the scale can send.
namespace {

const std::vector<AlibiRecord> kRecords = {
    {7, "2024-06-28", "16:45:07", 12, "ADMIN", "Łódź 7", 12.3456f, 13.5f, 1.1544f, 4, 3, true},
    {8, "2024-06-29", "", 0, "", "B1047", 0.0f, 1e20f, -0.5f, 0, 1, false},
    {9, "99-12-31", "23:59:59.250", 123456, "użytkownik-z-długą-nazwą", "produkt😀😀😀😀😀😀😀😀", 1.5f, 2.5f, 1.0f, 3, 0,
     true},
    {10, "2000-01-01", "12:00", -4, "x", "y", NAN, INFINITY, -0.0f, 99, -2, false},
    {11, "2024-02-30", "7:5:3", 2147483647, "\t;\"", "", 0.125f, 1234567.0f, 99999.99f, 2, 2, true},
    {12, "2024-06-28", "25:00:00", 1, "unreadable", "time", 1, 1, 0, 4, 0, true},
    // Windows-1250 for "Łódź" and "Mąka"; texts a spreadsheet runs, and line ends.
    {13, "2024-06-28", "10:00:00", 2, "\xa3\xf3\x64\x9f", "M\xb9ka", 1, 1, 0, 4, 0, true},
    {14, "2024-06-28", "10:00:01", -3, "=1+1\r\nx", "@SUM(1)", -2, 1, 0, 4, 0, true},
};

AlibiRecord RecordAt(std::int64_t index) { return kRecords.at(static_cast<std::size_t>(index - 1)); }

struct HeaderCase {
  const char* name;
  const char* header;
};

void PrintTo(const HeaderCase& header, std::ostream* out) { *out << header.name; }

const HeaderCase kHeaders[] = {
    {"AsTheScaleSendsIt", "REC_ID;TIME;NUM;USER_ID;PROD_ID;NET;GROSS;TARE;UNIT;STB\r\n"},
    {"ExtraColumnsAfterTheRecord", "REC_ID;TIME;NUM;USER_ID;PROD_ID;NET;GROSS;TARE;UNIT;STB;Notes\t \r\n"},
    {"StabilityAmongOtherTextAtTheEnd", "REC_ID;TIME;NUM;USER_ID;PROD_ID;NET;GROSS;TARE;UNIT;stb extra\xC2\xA0\r\n"},
    {"NumbersAndMomentsInTextColumns", "UNIT;NUM;USER_ID;PROD_ID;STB;NET;GROSS;TARE;UNIT;STB\r\n"},
    {"EveryValueAsText", "NUM;NUM;NUM;NUM;NUM;NUM;NUM;NUM;NUM;NUM"},
    {"UnknownTagsLeftOut", "REC_ID;WEIGHT;TIME;NUM;USER_ID;PROD_ID;NET;GROSS;TARE;UNIT;;STB"},
};

struct LocaleCase {
  const char* name;
  QLocale locale;
};

void PrintTo(const LocaleCase& locale, std::ostream* out) { *out << locale.name; }

const LocaleCase kLocales[] = {
    {"Polish", QLocale(QLocale::Polish, QLocale::Poland)},
    {"AmericanEnglish", QLocale(QLocale::English, QLocale::UnitedStates)},
    {"German", QLocale(QLocale::German, QLocale::Germany)},
    {"EgyptianArabic", QLocale(QLocale::Arabic, QLocale::Egypt)},
    {"Korean", QLocale(QLocale::Korean, QLocale::SouthKorea)},
};

class PlainCsv : public ::testing::TestWithParam<std::tuple<HeaderCase, LocaleCase, zefocli::Language>> {
 protected:
  void SetUp() override { std::filesystem::create_directories(folder_); }
  void TearDown() override {
    QLocale::setDefault(QLocale::c());
    std::filesystem::remove_all(folder_);
  }

  std::string Path(const char* name) const { return (folder_ / name).string(); }

  static std::string Contents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
  }

 private:
  const std::filesystem::path folder_ =
      std::filesystem::temp_directory_path() / ("zefo-plain-csv-" + std::to_string(::getpid()));
};

TEST_P(PlainCsv, WritesTheManagersBytes) {
  const auto& [header, locale, language] = GetParam();
  QLocale::setDefault(locale.locale);
  // Both paths create nothing themselves: the tool hands them a file it made.
  std::ofstream(Path("table.csv")).flush();
  std::ofstream(Path("plain.csv")).flush();
  const auto stored = static_cast<std::int64_t>(kRecords.size());
  const zefocli::RecordsWritten table =
      zefocli::WriteCsv(RecordAt, stored, header.header, {zefocli::RecordFormat::Csv, language}, Path("table.csv"));
  const auto& words = language == zefocli::Language::Polish ? PolishRecordWords() : EnglishRecordWords();
  const zefocli::RecordsWritten plain = zefocli::WritePlainCsv(
      RecordAt, stored, header.header, words, CellFormatsOf(locale.locale), "auto", {}, Path("plain.csv"));
  const std::string written = Contents(Path("plain.csv"));
  EXPECT_EQ(written, Contents(Path("table.csv")));
  // Line ends inside a text are quoted: every line is a record's.
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1 + plain.written + 1);
  EXPECT_EQ(plain.written, table.written);
  EXPECT_EQ(plain.unreadable, table.unreadable);
  EXPECT_EQ(plain.lastError, table.lastError);
  EXPECT_EQ(plain.unreadable, 1);
}

INSTANTIATE_TEST_SUITE_P(HeadersLocalesLanguages, PlainCsv,
                         ::testing::Combine(::testing::ValuesIn(kHeaders), ::testing::ValuesIn(kLocales),
                                            ::testing::Values(zefocli::Language::Polish, zefocli::Language::English)),
                         [](const auto& test) {
                           return std::string(std::get<0>(test.param).name) + "_" + std::get<1>(test.param).name +
                                  (std::get<2>(test.param) == zefocli::Language::Polish ? "_InPolish" : "_InEnglish");
                         });

// What the CSV holds of the scale's texts, with and without the marks for
// spreadsheets: read in the encoding chosen, quoted where a value holds the
// separator, a quote or a line end, and the same from both writers.
struct TextRulesCase {
  const char* name;
  zefocli::RecordExport how;
  std::vector<std::string> expected;  // pieces the file holds
  std::vector<std::string> absent;    // pieces it must not hold
};

void PrintTo(const TextRulesCase& rules, std::ostream* out) { *out << rules.name; }

const TextRulesCase kTextRules[] = {
    {"AsTheyAre",
     {zefocli::RecordFormat::Csv, zefocli::Language::English},
     {";\xc5\x81\xc3\xb3\x64\xc5\xba;M\xc4\x85ka;", ";\"=1+1\r\nx\";@SUM(1);", ";\"\t;\"\"\";", ";-3;"},
     {"\xef\xbb\xbf", "'"}},
    {"ForExcelSpreadsheetSafe",
     {zefocli::RecordFormat::Csv, zefocli::Language::English, "auto", true, true},
     {"\xef\xbb\xbfRecID;", ";\"'=1+1\r\nx\";'@SUM(1);", ";\"'\t;\"\"\";", ";'-3;", ";-2;"},
     {}},
    {"ReadAsUtf8",
     {zefocli::RecordFormat::Csv, zefocli::Language::English, "utf-8"},
     {";\xef\xbf\xbd\xef\xbf\xbd\x64\xef\xbf\xbd;M\xef\xbf\xbdka;"},
     {"\xb9"}},
};

class CsvTextRules : public ::testing::TestWithParam<TextRulesCase> {};

TEST_P(CsvTextRules, HoldTheTextsAsTheUserAsked) {
  const TextRulesCase& rules = GetParam();
  const auto folder = std::filesystem::temp_directory_path();
  const std::string tablePath = (folder / ("zefo-rules-table-" + std::to_string(::getpid()))).string();
  const std::string plainPath = (folder / ("zefo-rules-plain-" + std::to_string(::getpid()))).string();
  const auto stored = static_cast<std::int64_t>(kRecords.size());
  const char* header = "REC_ID;TIME;NUM;USER_ID;PROD_ID;NET;GROSS;TARE;UNIT;STB\r\n";
  const QLocale locale(QLocale::English, QLocale::UnitedStates);
  QLocale::setDefault(locale);
  std::ofstream(tablePath).flush();
  std::ofstream(plainPath).flush();
  zefocli::WriteCsv(RecordAt, stored, header, rules.how, tablePath);
  zefocli::WritePlainCsv(RecordAt, stored, header, EnglishRecordWords(), CellFormatsOf(locale), rules.how.encoding,
                         {rules.how.spreadsheetSafe, rules.how.forExcel}, plainPath);
  QLocale::setDefault(QLocale::c());
  std::ifstream tableFile(tablePath, std::ios::binary);
  const std::string table{std::istreambuf_iterator<char>(tableFile), {}};
  std::ifstream plainFile(plainPath, std::ios::binary);
  const std::string plain{std::istreambuf_iterator<char>(plainFile), {}};
  std::filesystem::remove(tablePath);
  std::filesystem::remove(plainPath);
  for (const std::string& piece : rules.expected) EXPECT_NE(table.find(piece), std::string::npos) << piece;
  for (const std::string& piece : rules.absent) EXPECT_EQ(table.find(piece), std::string::npos) << piece;
  EXPECT_EQ(table.rfind("\xef\xbb\xbf", 0) == 0, rules.how.forExcel);
  EXPECT_EQ(plain, table);
}

INSTANTIATE_TEST_SUITE_P(Rules, CsvTextRules, ::testing::ValuesIn(kTextRules),
                         [](const auto& test) { return std::string(test.param.name); });

// Headers the plain writer cannot follow say so, as the table's does.
TEST(PlainCsvRefuses, AHeaderWithTooFewColumnsAsTheTableDoes) {
  const std::string header = "REC_ID;TIME;NUM\r\n";
  const auto path = (std::filesystem::temp_directory_path() / "zefo-plain-csv-few.csv").string();
  std::string tableError;
  std::string plainError;
  try {
    zefocli::WriteCsv(RecordAt, 1, header, {zefocli::RecordFormat::Csv, zefocli::Language::English}, path);
  } catch (const zefocli::FailedError& error) {
    tableError = error.what();
  }
  try {
    zefocli::WritePlainCsv(RecordAt, 1, header, EnglishRecordWords(), CellFormats{}, "auto", {}, path);
  } catch (const zefocli::FailedError& error) {
    plainError = error.what();
  }
  std::filesystem::remove(path);
  EXPECT_FALSE(tableError.empty());
  EXPECT_EQ(plainError, tableError);
}

TEST(PlainCsvRefuses, AColumnThatWouldReadAValueAsAnotherTypeAndNamesTheWayOut) {
  const auto path = (std::filesystem::temp_directory_path() / "zefo-plain-csv-types.csv").string();
  try {
    zefocli::WritePlainCsv(RecordAt, 1, "REC_ID;NET;NUM;USER_ID;PROD_ID;NET;GROSS;TARE;UNIT;STB", EnglishRecordWords(),
                           CellFormats{}, "auto", {}, path);
    ADD_FAILURE() << "a date in the net column was written";
  } catch (const zefocli::FailedError& error) {
    EXPECT_NE(std::string(error.what()).find("Net"), std::string::npos) << error.what();
    EXPECT_NE(std::string(error.what()).find("--format jsonl or tsv"), std::string::npos) << error.what();
  }
  std::filesystem::remove(path);
}

}  // namespace
