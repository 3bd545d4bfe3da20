#ifndef ZEFO_MANAGER_HEADER_COLUMNS_H
#define ZEFO_MANAGER_HEADER_COLUMNS_H

#include <string>
#include <string_view>
#include <vector>

#include "column_type.h"

// Cells every record sets, by position: record number, date and time,
// number, user ID, product ID, net, gross, tare, unit, stability.
constexpr int kRecordPositions = 10;

// The column names in the language in use, as UTF-8.
struct RecordTitles {
  std::string dateTime, net, gross, tare, number, userId, productId, unit, stability;
};

struct HeaderColumn {
  std::string name;
  ColumnType type = ColumnType::Text16;
};

// The columns that the listing's column header line (UTF-8) asks for: one
// per known tag before each ';', then the stability column and a column
// named by what is left of the last tag.
std::vector<HeaderColumn> ColumnsOfHeader(std::string_view headerLine, const RecordTitles& titles);

#endif
