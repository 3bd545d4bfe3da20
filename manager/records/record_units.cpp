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
  // A read holds a handful of units over a million rows: a small set.
  std::set<std::string_view> seen;
  for (std::size_t row = 0; row < table.RowCount(); ++row) {
    const std::string_view text = table.TextAt(row, column);
    if (!text.empty()) seen.insert(text);
  }
  for (const std::string_view text : seen) {
    texts.push_back(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  }
  return texts;
}
