#include "record_sort.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string_view>

#include "record_table.h"

namespace {

// A cell's sort key with its row: one contiguous array to sort, rather than
// row numbers that send every comparison into the columns.
// Sixteen bytes for a number key: a million rows sort in 16 MB.
template <typename Key>
struct Keyed {
  Key key;
  std::uint32_t row;
  bool empty;
};

template <typename Key, typename KeyOf>
std::vector<std::uint32_t> SortByKey(std::uint32_t rowCount, SortOrder order, KeyOf keyOf) {
  std::vector<Keyed<Key>> keyed(rowCount);
  for (std::uint32_t row = 0; row < rowCount; ++row) keyed[row] = keyOf(row);
  const bool ascending = order == SortOrder::Ascending;
  std::sort(keyed.begin(), keyed.end(), [ascending](const Keyed<Key>& a, const Keyed<Key>& b) {
    if (a.empty != b.empty) return ascending ? a.empty : b.empty;
    if (!a.empty && a.key != b.key) return ascending ? a.key < b.key : b.key < a.key;
    return a.row < b.row;
  });
  std::vector<std::uint32_t> rows(rowCount);
  for (std::uint32_t i = 0; i < rowCount; ++i) rows[i] = keyed[i].row;
  return rows;
}

// The place of each code's text among the texts of a coded column, in byte order.
std::vector<std::uint32_t> TextRanks(const RecordTable& table, int column) {
  std::vector<std::uint32_t> byText(table.CodeCount(column));
  std::iota(byText.begin(), byText.end(), 0u);
  const auto text = [&](std::uint32_t code) {
    return table.CodeText(column, static_cast<RecordTable::TextCode>(code));
  };
  std::sort(byText.begin(), byText.end(), [&](std::uint32_t a, std::uint32_t b) { return text(a) < text(b); });
  std::vector<std::uint32_t> rank(byText.size());
  for (std::uint32_t place = 0; place < byText.size(); ++place) rank[byText[place]] = place;
  return rank;
}

}  // namespace

std::vector<std::uint32_t> SortedRows(const RecordTable& table, int column, SortOrder order) {
  const auto rowCount = static_cast<std::uint32_t>(table.RowCount());
  if (order == SortOrder::Listing || column < 0 || column >= table.ColumnCount()) {
    std::vector<std::uint32_t> rows(rowCount);
    std::iota(rows.begin(), rows.end(), 0u);
    return rows;
  }
  switch (table.Columns()[static_cast<std::size_t>(column)].type) {
    case ColumnType::Int64:
    case ColumnType::DateTime:
      return SortByKey<std::int64_t>(rowCount, order, [&](std::uint32_t row) {
        const std::int64_t value = table.IntegerAt(row, column);
        return Keyed<std::int64_t>{value, row, value == RecordTable::kNullInteger};
      });
    case ColumnType::Double:
      return SortByKey<double>(rowCount, order, [&](std::uint32_t row) {
        const double value = table.DoubleAt(row, column);
        return Keyed<double>{value, row, std::isnan(value)};
      });
    case ColumnType::Text16:
      break;
  }
  // UTF-8 in byte order is code point order.
  if (const std::vector<RecordTable::TextCode>* codes = table.Codes(column)) {
    // Each different text is compared once; the rows sort by its rank.
    const std::vector<std::uint32_t> rank = TextRanks(table, column);
    return SortByKey<std::uint32_t>(rowCount, order, [&](std::uint32_t row) {
      const RecordTable::TextCode code = (*codes)[row];
      return Keyed<std::uint32_t>{rank[code], row, table.CodeText(column, code).empty()};
    });
  }
  return SortByKey<std::string_view>(rowCount, order, [&](std::uint32_t row) {
    const std::string_view text = table.TextAt(row, column);
    return Keyed<std::string_view>{text, row, text.empty()};
  });
}

SortOrder NextSortOrder(int sortedColumn, SortOrder order, int clickedColumn) {
  if (clickedColumn != sortedColumn) return SortOrder::Ascending;
  switch (order) {
    case SortOrder::Ascending:
      return SortOrder::Descending;
    case SortOrder::Descending:
      return SortOrder::Listing;
    case SortOrder::Listing:
      break;
  }
  return SortOrder::Ascending;
}
