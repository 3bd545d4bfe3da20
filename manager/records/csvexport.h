#ifndef ZEFO_MANAGER_CSVEXPORT_H
#define ZEFO_MANAGER_CSVEXPORT_H

#include <QLocale>
#include <QString>
#include <QStringList>
#include <vector>

#include "csv_sheet.h"

class RecordTable;

// The CSV file of the record grid: UTF-8, without a byte-order mark unless
// the rules ask for one; a title line with every column's name, then one
// line per row that passes the filter, in table order; ";" after every
// value, the last one of a line included; CR LF after every line; a text
// quoted only where it holds ';', '"', CR or LF (CsvText).
namespace Csvexport {

// Writes the rows of the table that pass its filter, columns given by index
// and title, replacing any file of that name. Throws std::runtime_error
// naming the file with the system's words when it cannot be created or
// written; what was written before stays.
void ExportTableToCsv(const RecordTable& table, const std::vector<int>& columns, const QStringList& titles,
                      const QString& fileName, const QLocale& locale, const CsvTextRules& rules = {});

// The name chosen in the save dialog, with ".csv" appended unless it holds
// ".csv" anywhere, in any letter case.
QString CsvFileName(const QString& chosen);

}  // namespace Csvexport

#endif
