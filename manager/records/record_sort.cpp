#include "record_sort.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>
#include <string_view>

#include "record_table.h"

namespace {

// A cell's sort key with its row: one contiguous array to sort, rather than
// row numbers that send every comparison into the columns. An empty cell
// has the least key, so it comes first when ascending and last when
// descending.

// A number key, in two halves so that an entry takes twelve bytes: a
// million rows sort in 12 MB.
struct NumberEntry {
  NumberEntry() = default;
  NumberEntry(std::uint64_t key, std::uint32_t ofRow)
      : high(static_cast<std::uint32_t>(key >> 32)), low(static_cast<std::uint32_t>(key)), row(ofRow) {}
  std::uint64_t Key() const { return std::uint64_t{high} << 32 | low; }

  std::uint32_t high = 0;
  std::uint32_t low = 0;
  std::uint32_t row = 0;
};

// The empty text is the least text already.
struct TextEntry {
  TextEntry() = default;
  TextEntry(std::string_view cellText, std::uint32_t ofRow) : text(cellText), row(ofRow) {}
  std::string_view Key() const { return text; }

  std::string_view text;
  std::uint32_t row = 0;
};

template <typename Entry, typename KeyOf>
std::vector<std::uint32_t> SortByKey(std::uint32_t rowCount, SortOrder order, KeyOf keyOf) {
  std::vector<Entry> entries(rowCount);
  for (std::uint32_t row = 0; row < rowCount; ++row) entries[row] = Entry(keyOf(row), row);
  const bool ascending = order == SortOrder::Ascending;
  std::sort(entries.begin(), entries.end(), [ascending](const Entry& a, const Entry& b) {
    const auto aKey = a.Key();
    const auto bKey = b.Key();
    if (aKey != bKey) return ascending ? aKey < bKey : bKey < aKey;
    return a.row < b.row;
  });
  std::vector<std::uint32_t> rows(rowCount);
  for (std::uint32_t i = 0; i < rowCount; ++i) rows[i] = entries[i].row;
  return rows;
}

// Whole numbers in the cells' order, with 0 for an empty cell.
std::uint64_t IntegerKey(std::int64_t value) {
  // The empty cell's value is the least one; it maps to 0.
  return static_cast<std::uint64_t>(value) ^ (std::uint64_t{1} << 63);
}

std::uint64_t RealKey(double value) {
  if (std::isnan(value)) return 0;
  // Adding zero makes a negative zero equal to zero, as it compares.
  const auto bits = std::bit_cast<std::uint64_t>(value + 0.0);
  // Negative values reverse their order; every value stays above 0.
  return bits >> 63 != 0 ? ~bits : bits | std::uint64_t{1} << 63;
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
      return SortByKey<NumberEntry>(rowCount, order,
                                    [&](std::uint32_t row) { return IntegerKey(table.IntegerAt(row, column)); });
    case ColumnType::Double:
      return SortByKey<NumberEntry>(rowCount, order,
                                    [&](std::uint32_t row) { return RealKey(table.DoubleAt(row, column)); });
    case ColumnType::Text16:
      break;
  }
  // UTF-8 in byte order is code point order.
  if (const std::vector<RecordTable::TextCode>* codes = table.Codes(column)) {
    // Each different text is compared once; the rows sort by its rank,
    // and the empty text, the least, has rank 0.
    const std::vector<std::uint32_t> rank = TextRanks(table, column);
    return SortByKey<NumberEntry>(rowCount, order, [&](std::uint32_t row) { return rank[(*codes)[row]]; });
  }
  return SortByKey<TextEntry>(rowCount, order, [&](std::uint32_t row) { return table.TextAt(row, column); });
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
