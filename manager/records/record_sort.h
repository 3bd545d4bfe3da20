#ifndef ZEFO_MANAGER_RECORD_SORT_H
#define ZEFO_MANAGER_RECORD_SORT_H

#include <cstdint>
#include <vector>

class RecordTable;

// How the record table orders its rows: as listed, or by one column.
enum class SortOrder : std::uint8_t { Listing, Ascending, Descending };

// Every row of the table in the column's order. Empty cells come before
// every value when ascending and after them when descending; rows with
// equal cells keep their listing order either way. Texts compare by code
// point. Listing gives the rows as they are.
std::vector<std::uint32_t> SortedRows(const RecordTable& table, int column, SortOrder order);

// The order after a click on a column's title: a new column starts
// ascending; the sorted column goes on to descending, then back to the
// listing's order.
SortOrder NextSortOrder(int sortedColumn, SortOrder order, int clickedColumn);

#endif
