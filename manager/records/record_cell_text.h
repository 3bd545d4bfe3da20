#ifndef ZEFO_MANAGER_RECORD_CELL_TEXT_H
#define ZEFO_MANAGER_RECORD_CELL_TEXT_H

#include <QLocale>
#include <QString>
#include <cstdint>
#include <string>

#include "moment_text.h"

class RecordTable;

// Cells in their text form, as the grid shows them and the export writes
// them: whole numbers in decimal; a date-time as the short date, a blank
// and the long time (no time at exactly midnight); floating-point numbers
// in general form with up to 15 significant digits and the user's decimal
// separator; texts as they are; empty cells as empty text.
class CellTextWriter {
 public:
  explicit CellTextWriter(const QLocale& locale);

  void Append(std::string& out, const RecordTable& table, std::size_t row, int column);
  QString Text(const RecordTable& table, std::size_t row, int column);

 private:
  MomentTexts moments_;
};

#endif
