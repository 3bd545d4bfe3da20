// Moving a read record table to another language without reading it again.
#ifndef ZEFO_MANAGER_RECORD_RELABEL_H
#define ZEFO_MANAGER_RECORD_RELABEL_H

#include "record_reading.h"

class RecordTable;

// Column names that are titles of the old language take the new language's
// titles, and the stability cells (position 9) take the new texts. Every
// other name and cell stays as read; the filter is left to the caller, whose
// expression names columns.
void RelabelRecordTable(RecordTable& table, const ColumnTitles& from, const ColumnTitles& to,
                        const StabilityTexts& fromStability, const StabilityTexts& toStability);

// A column the window adds after the record's own (the archive view's
// conflict column): its title and the mark its cells hold.
struct TailColumnTexts {
  QString title;
  std::string mark;
};

// When the table's last column, beyond the record's, has the old language's
// title, it takes the new title and its marks the new mark. Any other table
// stays as it is.
void RelabelTailColumn(RecordTable& table, const TailColumnTexts& from, const TailColumnTexts& to);

#endif
