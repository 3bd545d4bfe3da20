#ifndef ZEFO_MANAGER_RECORD_UNITS_H
#define ZEFO_MANAGER_RECORD_UNITS_H

#include <QStringList>

class RecordTable;

// The different texts of a text column (the units of a read), in code point
// order, without the empty one. Empty for a column that is not text.
QStringList DistinctTexts(const RecordTable& table, int column);

#endif
