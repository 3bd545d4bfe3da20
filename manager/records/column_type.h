#ifndef ZEFO_MANAGER_COLUMN_TYPE_H
#define ZEFO_MANAGER_COLUMN_TYPE_H

#include <cstdint>

// The column types of the record table.
enum class ColumnType : std::uint8_t { Int64, DateTime, Double, Text16 };

#endif
