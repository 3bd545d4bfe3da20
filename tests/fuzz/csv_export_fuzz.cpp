#include <unistd.h>

#include <QFile>
#include <QLocale>
#include <QStringList>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "csvexport.h"
#include "fuzz_input.h"
#include "record_reading.h"
#include "record_table.h"

// The CSV file of records whose product and user texts come from the
// scale, whatever they hold: one line per row, each line's values each
// followed by ';'.
namespace {

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "broken: %s\n", what);
  std::abort();
}

const ColumnTitles kTitles = {"Data_Czas", "Netto", "Brutto", "Tara", "Numer", "Uzytkownik", "Produkt", "Jedn", "Stab"};
const char* const kHeader = "REC_ID;TIME;NUM;USER_ID;PROD_ID;NET;GROSS;TARE;UNIT;STB\r\n";

char csvPath[] = "/tmp/zefo-fuzz-csvXXXXXX";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const int fd = mkstemp(csvPath);
  if (fd < 0) return 1;
  close(fd);
  std::atexit([] { unlink(csvPath); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zefo::fuzzing::FuzzInput input(data, size);
  static const QLocale kLocales[] = {QLocale::c(), QLocale(QLocale::Polish, QLocale::Poland)};
  const QLocale& locale = kLocales[input.Byte() % 2];
  const std::uint8_t decimals = input.Byte();
  const std::uint8_t choices = input.Byte();
  static const char* const kEncodings[] = {"auto", "windows-1250", "utf-8"};
  ScaleTextDecoder decoder(kEncodings[choices % 3]);
  const CsvTextRules rules{(choices & 4) != 0, (choices & 8) != 0};

  RecordTable table;
  table.DefineColumns(BuildColumns(kHeader, kTitles));
  table.Activate();
  const int columnCount = table.ColumnCount();
  for (int record = 1; record <= 4; ++record) {
    const std::string user(input.Field());
    const std::string product(input.Field());
    const std::string date(input.Field());
    const std::string time(input.Field());
    AlibiRecord alibi{};
    alibi.recordNumber = record;
    alibi.date = date.c_str();
    alibi.time = time.c_str();
    alibi.number = record * 7;
    alibi.userId = user.c_str();
    alibi.productId = product.c_str();
    alibi.net = static_cast<float>(record) / 3;
    alibi.gross = 1e30f;
    alibi.tare = -0.0f;
    alibi.unit = record;
    alibi.decimals = static_cast<std::int16_t>(decimals % 20 - 5);
    alibi.stable = (record & 1) != 0;
    try {
      AppendRecord(table, alibi, {"yes", "no"}, locale, decoder);
    } catch (const std::invalid_argument&) {
      // a date or time that is none: the row is dropped
    }
  }
  table.Refilter();

  std::vector<int> columns;
  QStringList titles;
  for (int column = 0; column < columnCount; ++column) {
    columns.push_back(column);
    titles << table.Columns()[static_cast<std::size_t>(column)].name;
  }
  Csvexport::ExportTableToCsv(table, columns, titles, QString::fromLocal8Bit(csvPath), locale, rules);

  QFile file(QString::fromLocal8Bit(csvPath));
  Require(file.open(QIODevice::ReadOnly), "the file is there");
  const QByteArray bytes = file.readAll();
  Require(bytes.endsWith(";\r\n"), "the last line is whole");
  Require(static_cast<std::size_t>(bytes.count("\r\n")) >= table.PassingCount() + 1, "a line per row");
  // Line ends inside a value are quoted: outside quotes, one per line.
  std::size_t lines = 0;
  bool quoted = false;
  for (qsizetype at = 0; at < bytes.size(); ++at) {
    if (bytes[at] == '"') quoted = !quoted;
    if (!quoted && bytes[at] == '\n') ++lines;
    Require(quoted || bytes[at] != '\r' || (at + 1 < bytes.size() && bytes[at + 1] == '\n'), "no bare CR");
  }
  Require(!quoted && lines == table.PassingCount() + 1, "a line per row, whatever the texts hold");
  return 0;
}
