// The rows in view, position by position, for a pass over them: through
// the table's list, or without it where that list is every row in table
// order (a read of 4 bytes a row saved).
#ifndef ZEFO_MANAGER_ROWS_IN_VIEW_H
#define ZEFO_MANAGER_ROWS_IN_VIEW_H

#include <cstddef>
#include <cstdint>
#include <variant>

#include "record_table.h"

struct RowsByList {
  const std::uint32_t* rows;
  std::uint32_t At(std::size_t position) const { return rows[position]; }
};
struct RowsInTableOrder {
  std::uint32_t At(std::size_t position) const { return static_cast<std::uint32_t>(position); }
};
using RowsInView = std::variant<RowsByList, RowsInTableOrder>;

inline RowsInView RowsInViewOf(const RecordTable& table) {
  if (table.EveryRowInTableOrder()) return RowsInTableOrder{};
  return RowsByList{table.VisibleRows().data()};
}

#endif
