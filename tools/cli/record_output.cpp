#include "record_output.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <cmath>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <vector>

#include "cli_errors.h"
#include "csvexport.h"
#include "output_file.h"
#include "record_formats.h"
#include "record_reading.h"
#include "record_table.h"
#include "ui_texts.h"

namespace zefocli {
namespace {

constexpr const char* kFieldNames[] = {"record", "dateTime", "number", "userId",   "productId", "net",
                                       "gross",  "tare",     "unit",   "decimals", "stable"};

// The library's texts are in the system's 8-bit encoding; files get UTF-8.
std::string Utf8(const char* text) {
  if (text == nullptr) return {};
  for (const char* c = text; *c != '\0'; ++c) {
    if (static_cast<unsigned char>(*c) >= 0x80) return QString::fromLocal8Bit(text).toStdString();
  }
  return text;
}

// A record's fields as text, ready for either format.
struct RecordTexts {
  std::string record, dateTime, number, userId, productId, net, gross, tare, unit, decimals;
  bool stable = false;
};

std::string Mass(float value, int decimals) {
  const double rounded = RoundToDecimals(value, decimals);
  if (!std::isfinite(rounded)) return {};
  std::string text;
  AppendFixed(text, rounded, decimals, ".");
  return text;
}

// The unit's text, made once per code rather than once per record.
const std::string& UnitName(int unitCode) {
  static const auto names = [] {
    std::vector<std::string> texts;
    for (int code = 0; code <= kUnitN; ++code) texts.push_back(UnitText(code).toStdString());
    return texts;
  }();
  static const std::string none;
  return unitCode >= 0 && unitCode <= kUnitN ? names[static_cast<std::size_t>(unitCode)] : none;
}

// Throws std::invalid_argument, as the manager's table does, for a time
// text whose digits form no time of day.
RecordTexts TextsOf(const AlibiRecord& record) {
  const QDate date = ScaleDate(record.date == nullptr ? "" : record.date);
  const QTime time = ScaleTimeOfDay(record.time == nullptr ? "" : record.time);
  char moment[40];
  const int length = std::snprintf(moment, sizeof moment, "%04d-%02d-%02dT%02d:%02d:%02d", date.year(), date.month(),
                                   date.day(), time.hour(), time.minute(), time.second());
  RecordTexts texts;
  texts.dateTime.assign(moment, static_cast<std::size_t>(length));
  if (time.msec() != 0) {
    std::snprintf(moment, sizeof moment, ".%03d", time.msec());
    texts.dateTime += moment;
  }
  texts.record = std::to_string(record.recordNumber);
  texts.number = std::to_string(record.number);
  texts.userId = Utf8(record.userId);
  texts.productId = Utf8(record.productId);
  texts.net = Mass(record.net, record.decimals);
  texts.gross = Mass(record.gross, record.decimals);
  texts.tare = Mass(record.tare, record.decimals);
  texts.unit = UnitName(record.unit);
  texts.decimals = std::to_string(record.decimals);
  texts.stable = record.stable;
  return texts;
}

void AppendJsonString(std::string& out, const std::string& text) {
  out += '"';
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

void AppendJsonLine(std::string& out, const RecordTexts& texts) {
  const auto number = [&out](const char* name, const std::string& value, bool last = false) {
    out += '"';
    out += name;
    out += "\":";
    out += value.empty() ? "null" : value;  // a mass that is no number
    if (!last) out += ',';
  };
  const auto text = [&out](const char* name, const std::string& value) {
    out += '"';
    out += name;
    out += "\":";
    AppendJsonString(out, value);
    out += ',';
  };
  out += '{';
  number(kFieldNames[0], texts.record);
  text(kFieldNames[1], texts.dateTime);
  number(kFieldNames[2], texts.number);
  text(kFieldNames[3], texts.userId);
  text(kFieldNames[4], texts.productId);
  number(kFieldNames[5], texts.net);
  number(kFieldNames[6], texts.gross);
  number(kFieldNames[7], texts.tare);
  text(kFieldNames[8], texts.unit);
  number(kFieldNames[9], texts.decimals);
  number(kFieldNames[10], texts.stable ? "true" : "false", true);
  out += "}\n";
}

// Tab-separated values have no quoting: tabs, line ends and backslashes in
// a text are written as \t, \n, \r and \\ so that no field is cut.
void AppendTsvField(std::string& out, const std::string& text, bool last = false) {
  for (const char c : text) {
    switch (c) {
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        out += c;
    }
  }
  out += last ? '\n' : '\t';
}

void AppendTsvLine(std::string& out, const RecordTexts& texts) {
  for (const std::string* field : {&texts.record, &texts.dateTime, &texts.number, &texts.userId, &texts.productId,
                                   &texts.net, &texts.gross, &texts.tare, &texts.unit, &texts.decimals}) {
    AppendTsvField(out, *field);
  }
  AppendTsvField(out, texts.stable ? "true" : "false", true);
}

RecordsWritten WriteFieldLines(const RecordAt& recordAt, std::int64_t stored, RecordFormat format,
                               const std::string& path) {
  BufferedFile file(path);
  std::string& out = file.Buffer();
  if (format == RecordFormat::Tsv) {
    for (const char* name : kFieldNames) AppendTsvField(out, name, name == kFieldNames[10]);
  }
  RecordsWritten result;
  for (std::int64_t index = stored; index >= 1; --index) {
    try {
      const RecordTexts texts = TextsOf(recordAt(index));
      format == RecordFormat::Jsonl ? AppendJsonLine(out, texts) : AppendTsvLine(out, texts);
      ++result.written;
    } catch (const std::invalid_argument& error) {
      ++result.unreadable;
      result.lastError = error.what();
    } catch (const std::out_of_range& error) {
      ++result.unreadable;
      result.lastError = error.what();
    }
    file.MaybeFlush();
  }
  file.Close();
  return result;
}

RecordsWritten WriteManagerCsv(const RecordAt& recordAt, std::int64_t stored, const std::string& columnHeader,
                               Language language, const std::string& path) {
  UseTexts(language == Language::Polish ? PolishTexts() : EnglishTexts());
  const ColumnTitles titles = {UiText(u"dateTime"), UiText(u"net"),    UiText(u"gross"), UiText(u"tare"), UiText(u"Nr"),
                               UiText(u"userID"),   UiText(u"prodID"), UiText(u"unit"),  UiText(u"stb")};
  const QLocale locale = UserLocale();
  RecordTable table;
  table.DefineColumns(BuildColumns(QString::fromLocal8Bit(columnHeader.c_str()), titles));
  table.Activate();
  if (stored > 0 && table.ColumnCount() < kRecordPositions) {
    throw FailedError("the listing's column header gives " + std::to_string(table.ColumnCount()) +
                      " columns, too few for a record: " + columnHeader);
  }
  const StabilityTexts stability{UiText(u"Y").toStdString(), UiText(u"N").toStdString()};
  RecordsWritten result;
  if (stored > 0) table.Reserve(static_cast<std::size_t>(stored));
  for (std::int64_t index = stored; index >= 1; --index) {
    try {
      AppendRecord(table, recordAt(index), stability, locale);
    } catch (const std::invalid_argument& error) {
      ++result.unreadable;
      result.lastError = error.what();
    } catch (const std::out_of_range& error) {
      ++result.unreadable;
      result.lastError = error.what();
    }
  }
  table.SetFilter(QString(), false, locale);
  table.Refilter();
  std::vector<int> columns;
  QStringList columnTitles;
  for (int column = 0; column < table.ColumnCount(); ++column) {
    columns.push_back(column);
    columnTitles.push_back(table.Columns()[static_cast<std::size_t>(column)].name);
  }
  try {
    Csvexport::ExportTableToCsv(table, columns, columnTitles, QString::fromStdString(path), locale);
  } catch (const std::runtime_error& error) {
    throw FailedError(error.what());
  }
  result.written = static_cast<std::int64_t>(table.RowCount());
  return result;
}

}  // namespace

RecordsWritten WriteRecords(const RecordAt& recordAt, std::int64_t stored, const std::string& columnHeader,
                            RecordFormat format, Language language, const std::string& path) {
  if (format == RecordFormat::Csv) return WriteManagerCsv(recordAt, stored, columnHeader, language, path);
  return WriteFieldLines(recordAt, stored, format, path);
}

RecordsWritten WriteRecords(CZEFOScaleInterface& scale, std::int64_t stored, const std::string& columnHeader,
                            RecordFormat format, Language language, const std::string& path) {
  return WriteRecords([&scale](std::int64_t index) { return scale.GetAlibiRecord(index); }, stored, columnHeader,
                      format, language, path);
}

}  // namespace zefocli
