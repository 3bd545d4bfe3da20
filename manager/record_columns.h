#ifndef ZEFO_MANAGER_RECORD_COLUMNS_H
#define ZEFO_MANAGER_RECORD_COLUMNS_H

#include <QString>
#include <cstdint>

// The column types of the record table.
enum class ColumnType : std::uint8_t { Int64, DateTime, Double, Text16 };

struct ColumnDef {
  QString name;
  ColumnType type = ColumnType::Text16;
  friend bool operator==(const ColumnDef&, const ColumnDef&) = default;
};

#endif
