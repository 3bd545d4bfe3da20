#ifndef ZEFO_MANAGER_RECORD_READING_H
#define ZEFO_MANAGER_RECORD_READING_H

#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "header_columns.h"
#include "record_columns.h"
#include "record_table.h"
#include "scale_record_fields.h"
#include "scale_text_decoder.h"
#include "zefoscale.h"

// Turning what the library hands over after an alibi read into the record
// table: the columns from the listing's column header line, and one row
// per record. None of it needs a window.

// The progress bar's position for a fraction of the work: the whole part
// of 100 times it, kept within 0 to 100.
int ProgressPercent(double fraction);

// The unit code's text ("kg", ...); empty for a code without one.
QString UnitText(int unitCode);

// A record's date text read as year-month-day; 1 January 1970 when it
// cannot be read.
QDate ScaleDate(std::string_view text);
// That date in the user's short date format.
QString ScaleDateToText(std::string_view text, const QLocale& locale);
// The time of day of a record's time text: midnight when it holds nothing;
// throws std::invalid_argument when its digits do not form a time.
QTime ScaleTimeOfDay(std::string_view text);

// The column names in the language in use.
struct ColumnTitles {
  QString dateTime, net, gross, tare, number, userId, productId, unit, stability;
};

// The columns that the listing's column header line asks for: one per known
// tag before each ';', then the stability column and a column named by what
// is left of the last tag.
std::vector<ColumnDef> BuildColumns(const QString& headerLine, const ColumnTitles& titles);

// The stability cell's texts for a stable and an unstable record.
struct StabilityTexts {
  std::string yes;
  std::string no;
};

// Appends one record as a row. Throws std::invalid_argument, with the row
// dropped, when a cell cannot take its value, and std::logic_error for a
// table with fewer than ten columns. `lastCell`, when given, goes into the
// table's last column: one of the caller's own after the record's. The
// record's texts are read through `decoder`.
void AppendRecord(RecordTable& table, const AlibiRecord& record, const StabilityTexts& stability, const QLocale& locale,
                  ScaleTextDecoder& decoder, const std::optional<CellValue>& lastCell = std::nullopt);

// Fetches the records of a finished read from the library into the table,
// from the last line received to the first, some at a time so that the
// caller can keep its window alive in between. A record that cannot be
// read is counted and skipped; the others are stored, their texts read in
// `encoding` (ScaleTextDecoder; UnknownEncoding for one this system lacks).
class RecordFiller {
 public:
  RecordFiller(CZEFOScaleInterface& scale, RecordTable& table, std::int64_t expected, StabilityTexts stability,
               const QLocale& locale, const std::string& encoding);

  // Stores up to `count` more records; true once every record is handled.
  bool FillSome(std::int64_t count);
  bool Done() const { return next_ < 1; }
  // The share of the records handled so far, from 0 towards 1.
  double Fraction() const;
  std::int64_t Unreadable() const { return unreadable_; }
  // What the last unreadable record's error said.
  const std::string& LastError() const { return lastError_; }
  // The stability texts for the records still to come (a language switch).
  void UseStabilityTexts(StabilityTexts stability) { stability_ = std::move(stability); }

 private:
  CZEFOScaleInterface& scale_;
  RecordTable& table_;
  std::int64_t expected_;
  std::int64_t next_;
  StabilityTexts stability_;
  QLocale locale_;
  std::int64_t unreadable_ = 0;
  std::string lastError_;
  ScaleDayReader days_;
  ScaleTextDecoder decoder_;
};

#endif
