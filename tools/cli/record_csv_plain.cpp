#include <charconv>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "cli_errors.h"
#include "csv_sheet.h"
#include "header_columns.h"
#include "moment_text.h"
#include "number_text.h"
#include "output_file.h"
#include "record_csv.h"
#include "scale_record_fields.h"
#include "scale_text_decoder.h"
#include "text_cell.h"

namespace zefocli {
namespace {

// What a record puts in the column at each of its positions.
constexpr ColumnType kPositionTypes[kRecordPositions] = {
    ColumnType::Int64,  ColumnType::DateTime, ColumnType::Text16, ColumnType::Text16, ColumnType::Text16,
    ColumnType::Double, ColumnType::Double,   ColumnType::Double, ColumnType::Text16, ColumnType::Text16};

// One record's line: each position's value in its column's text form, the
// way the manager's table stores it and its export writes it.
class RecordLine {
 public:
  RecordLine(const std::vector<HeaderColumn>& columns, const RecordWords& words, const CellFormats& formats,
             ScaleTextDecoder& decoder)
      : columns_(columns),
        words_(words),
        moments_(formats),
        date_(formats.datePattern),
        time_(formats.timePattern),
        decoder_(decoder) {}

  // Throws std::invalid_argument, writing nothing, for a time that is none.
  void Append(CsvSheet& sheet, const AlibiRecord& record) {
    const std::int64_t moment = ScaleJulianDay(record.date == nullptr ? "" : record.date) * 86'400'000 +
                                ScaleMsecsOfDay(record.time == nullptr ? "" : record.time);
    const auto mass = [&record](float value) { return RoundToDecimals(value, record.decimals); };
    for (std::size_t column = 0; column < columns_.size(); ++column) {
      switch (column) {
        case 0:
          Number(sheet, column, record.recordNumber);
          break;
        case 1:
          Moment(sheet, column, moment);
          break;
        case 2:
          Text(sheet, std::to_string(record.number));
          break;
        case 3:
          Text(sheet, decoder_.ToUtf8(record.userId));
          break;
        case 4:
          Text(sheet, decoder_.ToUtf8(record.productId));
          break;
        case 5:
          Mass(sheet, column, mass(record.net), record.decimals);
          break;
        case 6:
          Mass(sheet, column, mass(record.gross), record.decimals);
          break;
        case 7:
          Mass(sheet, column, mass(record.tare), record.decimals);
          break;
        case 8:
          Text(sheet, UnitName(record.unit));
          break;
        case 9:
          Text(sheet, record.stable ? words_.yes : words_.no);
          break;
        default:
          break;  // columns beyond a record's stay empty
      }
      sheet.EndValue();
    }
    sheet.EndLine();
  }

 private:
  bool InTextColumn(std::size_t column) const { return columns_[column].type == ColumnType::Text16; }

  static void Text(CsvSheet& sheet, std::string_view utf8) { sheet.AppendText(CutUtf8ToTextCell(utf8)); }

  void Number(CsvSheet& sheet, std::size_t column, std::int64_t value) {
    char text[24];
    const std::string_view digits(text,
                                  static_cast<std::size_t>(std::to_chars(text, text + sizeof text, value).ptr - text));
    if (InTextColumn(column)) {
      sheet.AppendText(CutUtf8ToTextCell(digits));
    } else {
      sheet.Append(digits);
    }
  }

  void Moment(CsvSheet& sheet, std::size_t column, std::int64_t moment) {
    scratch_.clear();
    if (!InTextColumn(column)) {
      moments_.Append(scratch_, moment);
      sheet.Append(scratch_);
      return;
    }
    // As text a moment always has its time, midnight too.
    const std::int64_t day = moment / 86'400'000;
    date_.Append(scratch_, CivilDateOfJulianDay(day), {}, moments_.Formats());
    scratch_ += ' ';
    time_.Append(scratch_, {}, TimeOfDayOfMsecs(static_cast<int>(moment - day * 86'400'000)), moments_.Formats());
    sheet.AppendText(CutUtf8ToTextCell(scratch_));
  }

  void Mass(CsvSheet& sheet, std::size_t column, double value, int decimals) {
    const std::string& separator = moments_.Formats().decimalSeparator;
    if (InTextColumn(column)) {
      scratch_.clear();
      AppendFixed(scratch_, value, decimals, separator);
      sheet.AppendText(CutUtf8ToTextCell(scratch_));
    } else if (!std::isnan(value)) {
      sheet.Advance(WriteGeneral(sheet.Room(kMostGeneralBytes + separator.size()), value, separator));
    }
  }

  const std::vector<HeaderColumn>& columns_;
  const RecordWords& words_;
  MomentTexts moments_;
  MomentPattern date_;
  MomentPattern time_;
  ScaleTextDecoder& decoder_;
  std::string scratch_;
};

}  // namespace

RecordsWritten WritePlainCsv(const RecordAt& recordAt, std::int64_t stored, const std::string& columnHeader,
                             const RecordWords& words, const CellFormats& formats, const std::string& encoding,
                             const CsvTextRules& rules, const std::string& path) {
  ScaleTextDecoder decoder(encoding);
  const std::string header = decoder.ToUtf8(columnHeader);
  const std::vector<HeaderColumn> columns = ColumnsOfHeader(header, words.titles);
  if (stored > 0 && columns.size() < kRecordPositions) {
    throw FailedError("the listing's column header gives " + std::to_string(columns.size()) +
                      " columns, too few for a record: " + header);
  }
  for (std::size_t position = 0; position < kRecordPositions && position < columns.size(); ++position) {
    if (columns[position].type != ColumnType::Text16 && columns[position].type != kPositionTypes[position]) {
      throw FailedError("the listing's column header puts column " + columns[position].name + " where a record's " +
                        std::to_string(position + 1) +
                        ". value goes; this build cannot convert it: use --format jsonl or tsv");
    }
  }
  BufferedFile file(path);
  CsvSheet sheet(
      [&file](std::string_view bytes) {
        file.Buffer().append(bytes);
        file.MaybeFlush();
      },
      rules);
  std::vector<std::string> titles;
  for (const HeaderColumn& column : columns) titles.push_back(column.name);
  sheet.AppendTitleLine(titles);
  RecordLine line(columns, words, formats, decoder);
  const RecordsWritten result =
      ForEachRecord(recordAt, stored, [&](const AlibiRecord& record) { line.Append(sheet, record); });
  sheet.Flush();
  file.Close();
  return result;
}

}  // namespace zefocli
