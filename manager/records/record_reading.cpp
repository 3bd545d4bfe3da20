#include "record_reading.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <exception>
#include <optional>
#include <stdexcept>

#include "header_columns.h"
#include "record_formats.h"
#include "record_table.h"

namespace {

// The library's texts are the scale's bytes; the table keeps UTF-8.
std::string_view Utf8Of(const char* text, ScaleTextDecoder& decoder, std::string& converted) {
  return text == nullptr ? std::string_view() : decoder.ToUtf8(text, converted);
}

// AppendRecord, with the dates read through `days`.
void AppendRecordReadingDays(RecordTable& table, const AlibiRecord& record, const StabilityTexts& stability,
                             const QLocale& locale, ScaleTextDecoder& decoder, const std::optional<CellValue>& lastCell,
                             ScaleDayReader& days) {
  if (table.ColumnCount() < kRecordPositions) {
    throw std::logic_error("the table has " + std::to_string(table.ColumnCount()) + " columns, a record needs " +
                           std::to_string(kRecordPositions));
  }
  const int decimals = record.decimals;
  char numberText[16];
  const std::string_view number(
      numberText, static_cast<std::size_t>(
                      std::to_chars(numberText, numberText + sizeof numberText, record.number).ptr - numberText));
  std::string convertedUserId;
  std::string convertedProductId;
  const std::string_view userId = Utf8Of(record.userId, decoder, convertedUserId);
  const std::string_view productId = Utf8Of(record.productId, decoder, convertedProductId);
  const std::array<CellValue, kRecordPositions> cells = {
      CellValue::Integer(record.recordNumber),
      // Day and time as they come: every day read is a valid date, every time one within the day.
      CellValue::Moment(LocalMoment::FromDayAndMsecs(days.JulianDay(record.date == nullptr ? "" : record.date),
                                                     ScaleMsecsOfDay(record.time == nullptr ? "" : record.time))),
      CellValue::Text(number),
      CellValue::Text(userId),
      CellValue::Text(productId),
      CellValue::Real(RoundToDecimals(record.net, decimals), decimals),
      CellValue::Real(RoundToDecimals(record.gross, decimals), decimals),
      CellValue::Real(RoundToDecimals(record.tare, decimals), decimals),
      CellValue::Text(UnitName(record.unit)),
      CellValue::Text(record.stable ? stability.yes : stability.no),
  };
  if (!lastCell) {
    table.AppendRow(cells, locale);
    return;
  }
  table.BeginRow();
  try {
    for (int position = 0; position < kRecordPositions; ++position) {
      table.SetCell(position, cells[static_cast<std::size_t>(position)], locale);
    }
    table.SetCell(table.ColumnCount() - 1, *lastCell, locale);
  } catch (...) {
    table.CancelRow();
    throw;
  }
  table.PostRow();
}

}  // namespace

int ProgressPercent(double fraction) {
  const double percent = 100 * fraction;
  if (!(percent > 0)) return 0;
  return percent >= 100 ? 100 : static_cast<int>(percent);
}

QString UnitText(int unitCode) { return QString::fromLatin1(UnitName(unitCode)); }

QDate ScaleDate(std::string_view text) { return QDate::fromJulianDay(ScaleJulianDay(text)); }

QString ScaleDateToText(std::string_view text, const QLocale& locale) {
  return locale.toString(ScaleDate(text), UserDateFormat(locale));
}

QTime ScaleTimeOfDay(std::string_view text) { return QTime::fromMSecsSinceStartOfDay(ScaleMsecsOfDay(text)); }

std::vector<ColumnDef> BuildColumns(const QString& headerLine, const ColumnTitles& titles) {
  const RecordTitles utf8Titles{
      titles.dateTime.toStdString(),  titles.net.toStdString(),    titles.gross.toStdString(),
      titles.tare.toStdString(),      titles.number.toStdString(), titles.userId.toStdString(),
      titles.productId.toStdString(), titles.unit.toStdString(),   titles.stability.toStdString()};
  std::vector<ColumnDef> columns;
  for (const HeaderColumn& column : ColumnsOfHeader(headerLine.toStdString(), utf8Titles)) {
    columns.push_back({QString::fromStdString(column.name), column.type});
  }
  return columns;
}

void AppendRecord(RecordTable& table, const AlibiRecord& record, const StabilityTexts& stability, const QLocale& locale,
                  ScaleTextDecoder& decoder, const std::optional<CellValue>& lastCell) {
  ScaleDayReader days;
  AppendRecordReadingDays(table, record, stability, locale, decoder, lastCell, days);
}

RecordFiller::RecordFiller(CZEFOScaleInterface& scale, RecordTable& table, std::int64_t expected,
                           StabilityTexts stability, const QLocale& locale, const std::string& encoding)
    : scale_(scale),
      table_(table),
      expected_(expected),
      next_(expected),
      stability_(std::move(stability)),
      locale_(locale),
      decoder_(encoding) {
  if (expected_ > 0) table_.Reserve(table_.RowCount() + static_cast<std::size_t>(expected_));
}

bool RecordFiller::FillSome(std::int64_t count) {
  for (; count > 0 && next_ >= 1; --count, --next_) {
    try {
      AppendRecordReadingDays(table_, scale_.GetAlibiRecord(next_), stability_, locale_, decoder_, std::nullopt, days_);
    } catch (const std::invalid_argument& error) {
      ++unreadable_;
      lastError_ = error.what();
    } catch (const std::out_of_range& error) {
      ++unreadable_;
      lastError_ = error.what();
    }
  }
  return Done();
}

double RecordFiller::Fraction() const {
  if (expected_ <= 0) return 0;
  return static_cast<double>(expected_ - std::max<std::int64_t>(next_, 0)) / static_cast<double>(expected_);
}
