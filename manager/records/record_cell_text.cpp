#include "record_cell_text.h"

#include <charconv>
#include <cmath>

#include "record_formats.h"
#include "record_table.h"

namespace {
constexpr int kSecondsPerDay = 86'400;
}

CellTextWriter::CellTextWriter(const QLocale& locale)
    : locale_(locale),
      dateFormat_(UserDateFormat(locale)),
      timeFormat_(UserTimeFormat(locale)),
      separator_(DecimalSeparatorUtf8(locale)) {}

void CellTextWriter::Append(std::string& out, const RecordTable& table, std::size_t row, int column) {
  switch (table.Columns()[static_cast<std::size_t>(column)].type) {
    case ColumnType::Int64: {
      const std::int64_t value = table.IntegerAt(row, column);
      if (value == RecordTable::kNullInteger) return;
      char text[24];
      out.append(text, std::to_chars(text, text + sizeof text, value).ptr);
      return;
    }
    case ColumnType::DateTime: {
      const std::int64_t value = table.IntegerAt(row, column);
      if (value != RecordTable::kNullInteger) AppendMoment(out, value);
      return;
    }
    case ColumnType::Double: {
      const double value = table.DoubleAt(row, column);
      if (!std::isnan(value)) AppendGeneral(out, value, separator_);
      return;
    }
    case ColumnType::Text16:
      out += table.TextAt(row, column);
      return;
  }
}

QString CellTextWriter::Text(const RecordTable& table, std::size_t row, int column) {
  std::string text;
  Append(text, table, row, column);
  return QString::fromStdString(text);
}

void CellTextWriter::AppendMoment(std::string& out, std::int64_t moment) {
  const QDate date = LocalMoment::DateOf(moment);
  if (date.toJulianDay() != cachedDay_) {
    cachedDay_ = date.toJulianDay();
    cachedDayText_ = locale_.toString(date, dateFormat_).toStdString();
  }
  out += cachedDayText_;
  const QTime time = LocalMoment::TimeOf(moment);
  if (time.msecsSinceStartOfDay() == 0) return;
  out += ' ';
  if (time.msec() != 0) {
    out += locale_.toString(time, timeFormat_).toStdString();
    return;
  }
  if (secondTexts_.empty()) secondTexts_.resize(kSecondsPerDay);
  std::string& text = secondTexts_[static_cast<std::size_t>(time.msecsSinceStartOfDay() / 1000)];
  if (text.empty()) text = locale_.toString(time, timeFormat_).toStdString();
  out += text;
}
