#ifndef ZEFO_MANAGER_RECORD_COLUMNS_H
#define ZEFO_MANAGER_RECORD_COLUMNS_H

#include <QString>
#include <cstdint>
#include <vector>

#include "column_type.h"

struct ColumnDef {
  QString name;
  ColumnType type = ColumnType::Text16;
  friend bool operator==(const ColumnDef&, const ColumnDef&) = default;
};

// The position of the column with exactly this name; -1 when there is none.
inline int ColumnIndexIn(const std::vector<ColumnDef>& columns, const QString& name) {
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

#endif
