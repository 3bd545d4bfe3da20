#include "record_output.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <vector>

#include "cli_errors.h"
#include "csv_sheet.h"
#include "moment_text.h"
#include "number_text.h"
#include "output_file.h"
#include "record_csv.h"
#include "scale_record_fields.h"
#include "scale_text_decoder.h"

namespace zefocli {
namespace {

constexpr const char* kFieldNames[] = {"record", "dateTime", "number", "userId",   "productId", "net",
                                       "gross",  "tare",     "unit",   "decimals", "stable"};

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

// Throws std::invalid_argument, as the manager's table does, for a time
// text whose digits form no time of day.
RecordTexts TextsOf(const AlibiRecord& record, ScaleTextDecoder& decoder) {
  const CivilDate date = CivilDateOfJulianDay(ScaleJulianDay(record.date == nullptr ? "" : record.date));
  const TimeOfDay time = TimeOfDayOfMsecs(ScaleMsecsOfDay(record.time == nullptr ? "" : record.time));
  char moment[40];
  const int length = std::snprintf(moment, sizeof moment, "%04d-%02d-%02dT%02d:%02d:%02d", date.year, date.month,
                                   date.day, time.hour, time.minute, time.second);
  RecordTexts texts;
  texts.dateTime.assign(moment, static_cast<std::size_t>(length));
  if (time.msec != 0) {
    std::snprintf(moment, sizeof moment, ".%03d", time.msec);
    texts.dateTime += moment;
  }
  texts.record = std::to_string(record.recordNumber);
  texts.number = std::to_string(record.number);
  texts.userId = decoder.ToUtf8(record.userId);
  texts.productId = decoder.ToUtf8(record.productId);
  texts.net = Mass(record.net, record.decimals);
  texts.gross = Mass(record.gross, record.decimals);
  texts.tare = Mass(record.tare, record.decimals);
  texts.unit = UnitName(record.unit);
  texts.decimals = std::to_string(record.decimals);
  texts.stable = record.stable;
  return texts;
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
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
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

namespace {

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
void AppendTsvField(std::string& out, std::string_view text, bool last = false) {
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

void AppendTsvLine(std::string& out, const RecordTexts& texts, bool spreadsheetSafe) {
  // The texts the scale sent, and the unit, may begin like a formula; the
  // numbers and the date are this program's own.
  std::string safe;
  const auto text = [&](const std::string& value) {
    if (!spreadsheetSafe || !LooksLikeFormula(value)) return AppendTsvField(out, value);
    safe = "'" + value;
    AppendTsvField(out, safe);
  };
  AppendTsvField(out, texts.record);
  AppendTsvField(out, texts.dateTime);
  text(texts.number);
  text(texts.userId);
  text(texts.productId);
  AppendTsvField(out, texts.net);
  AppendTsvField(out, texts.gross);
  AppendTsvField(out, texts.tare);
  text(texts.unit);
  AppendTsvField(out, texts.decimals);
  AppendTsvField(out, texts.stable ? "true" : "false", true);
}

RecordsWritten WriteFieldLines(const RecordAt& recordAt, std::int64_t stored, const RecordExport& how,
                               const std::string& path) {
  ScaleTextDecoder decoder(how.encoding);
  BufferedFile file(path);
  std::string& out = file.Buffer();
  if (how.format == RecordFormat::Tsv) {
    for (const char* name : kFieldNames) AppendTsvField(out, name, name == kFieldNames[10]);
  }
  const RecordsWritten result = ForEachRecord(recordAt, stored, [&](const AlibiRecord& record) {
    const RecordTexts texts = TextsOf(record, decoder);
    how.format == RecordFormat::Jsonl ? AppendJsonLine(out, texts) : AppendTsvLine(out, texts, how.spreadsheetSafe);
    file.MaybeFlush();
  });
  file.Close();
  return result;
}

}  // namespace

RecordsWritten ForEachRecord(const RecordAt& recordAt, std::int64_t stored,
                             const std::function<void(const AlibiRecord& record)>& write) {
  RecordsWritten result;
  for (std::int64_t index = stored; index >= 1; --index) {
    try {
      write(recordAt(index));
      ++result.written;
    } catch (const std::invalid_argument& error) {
      ++result.unreadable;
      result.lastError = error.what();
    } catch (const std::out_of_range& error) {
      ++result.unreadable;
      result.lastError = error.what();
    }
  }
  return result;
}

RecordsWritten WriteRecords(const RecordAt& recordAt, std::int64_t stored, const std::string& columnHeader,
                            const RecordExport& how, const std::string& path) {
  if (how.format == RecordFormat::Csv) return WriteCsv(recordAt, stored, columnHeader, how, path);
  return WriteFieldLines(recordAt, stored, how, path);
}

RecordsWritten WriteRecords(CZEFOScaleInterface& scale, std::int64_t stored, const std::string& columnHeader,
                            const RecordExport& how, const std::string& path) {
  return WriteRecords([&scale](std::int64_t index) { return scale.GetAlibiRecord(index); }, stored, columnHeader, how,
                      path);
}

}  // namespace zefocli
