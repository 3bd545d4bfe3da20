#ifndef ZEFO_MANAGER_ROWS_AS_TEXT_H
#define ZEFO_MANAGER_ROWS_AS_TEXT_H

#include <QString>
#include <vector>

class QAbstractItemModel;

// Rows of a table as tab-separated text, the way spreadsheets take it from
// the clipboard: the column titles, then one line per row in the order
// given, every line ending in a line break. A tab or line break inside a
// cell becomes a blank, so that every row stays one line of its cells.
QString TabSeparatedRows(const QAbstractItemModel& model, const std::vector<int>& rows);

#endif
