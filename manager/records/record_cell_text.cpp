#include "record_cell_text.h"

#include <charconv>
#include <cmath>

#include "record_formats.h"
#include "record_table.h"

CellTextWriter::CellTextWriter(const QLocale& locale) : moments_(CellFormatsOf(locale)) {}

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
      if (value != RecordTable::kNullInteger) moments_.Append(out, value);
      return;
    }
    case ColumnType::Double: {
      const double value = table.DoubleAt(row, column);
      if (!std::isnan(value)) AppendGeneral(out, value, moments_.Formats().decimalSeparator);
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
