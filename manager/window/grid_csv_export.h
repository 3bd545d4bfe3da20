#ifndef ZEFO_MANAGER_GRID_CSV_EXPORT_H
#define ZEFO_MANAGER_GRID_CSV_EXPORT_H

#include <QString>

#include "csv_sheet.h"

class QTableView;

// Writes the grid's record table as CSV (see Csvexport), columns in the
// order the user sees them, with the grid's own column titles. Throws
// std::runtime_error as Csvexport does, and when the grid shows no records.
void ExportGridToCsv(const QTableView& grid, const QString& fileName, const CsvTextRules& rules = {});

#endif
