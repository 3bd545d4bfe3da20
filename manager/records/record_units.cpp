#include "record_units.h"

#include <set>
#include <string_view>

#include "record_table.h"

QStringList DistinctTexts(const RecordTable& table, int column) {
  QStringList texts;
  if (column < 0 || column >= table.ColumnCount() ||
      table.Columns()[static_cast<std::size_t>(column)].type != ColumnType::Text16) {
    return texts;
  }
  // A read holds a handful of units over a million rows: a small set, and
  // in a coded column already at hand, one code per text.
  std::set<std::string_view> seen;
  if (table.Codes(column) != nullptr) {
    for (std::uint32_t code = 0; code < table.CodeCount(column); ++code) {
      seen.insert(table.CodeText(column, static_cast<RecordTable::TextCode>(code)));
    }
  } else {
    for (std::size_t row = 0; row < table.RowCount(); ++row) seen.insert(table.TextAt(row, column));
  }
  seen.erase(std::string_view());
  for (const std::string_view text : seen) {
    texts.push_back(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  }
  return texts;
}
