#ifndef ZEFO_MANAGER_RECORD_TABLE_H
#define ZEFO_MANAGER_RECORD_TABLE_H

#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "filter_condition.h"
#include "record_columns.h"
#include "record_sort.h"
#include "text_cell.h"
#include "text_codes.h"

// The in-memory table behind the record grid: typed columns defined at run
// time, rows appended one by one, and a filter expression that decides which
// rows are visible. Built for a million rows: cells live column by column in
// plain vectors, text cells as UTF-8 in one arena per column.

// A wall-clock moment without a zone, as the scale and the user see it:
// milliseconds counted from the start of Julian day 0.
namespace LocalMoment {
constexpr std::int64_t kMsecsPerDay = 86'400'000;
std::int64_t FromDateTime(QDate date, QTime time);
constexpr std::int64_t FromDayAndMsecs(std::int64_t julianDay, int msecsOfDay) {
  return julianDay * kMsecsPerDay + msecsOfDay;
}
QDate DateOf(std::int64_t moment);
QTime TimeOf(std::int64_t moment);
}  // namespace LocalMoment

// A value on its way into a cell. It carries its own type; a column of
// another type reads the value's text form in its own type instead.
struct CellValue {
  enum class Kind : std::uint8_t { Integer, Real, Moment, Text };
  Kind kind = Kind::Text;
  std::int64_t integer = 0;  // Integer, and Moment (see LocalMoment)
  double real = 0;
  int decimals = 0;       // digits after the separator in a Real's text form
  std::string_view utf8;  // Text

  static CellValue Integer(std::int64_t value) { return {Kind::Integer, value, 0, 0, {}}; }
  static CellValue Real(double value, int decimals) { return {Kind::Real, 0, value, decimals, {}}; }
  static CellValue Moment(std::int64_t moment) { return {Kind::Moment, moment, 0, 0, {}}; }
  static CellValue Text(std::string_view utf8Text) { return {Kind::Text, 0, 0, 0, utf8Text}; }
};

class RecordTable {
 public:
  static constexpr std::int64_t kNullInteger = std::numeric_limits<std::int64_t>::min();

  // Replaces the columns; drops every row and the filter. The table stays
  // inactive until Activate.
  void DefineColumns(std::vector<ColumnDef> columns);
  void Activate() { active_ = true; }
  bool Active() const { return active_; }

  const std::vector<ColumnDef>& Columns() const { return columns_; }
  int ColumnCount() const { return static_cast<int>(columns_.size()); }
  // The index of the column with exactly this name, or -1.
  int ColumnIndex(const QString& name) const;
  // Renames a column; its cells stay as they are.
  void RenameColumn(int column, const QString& name);
  // In a text column, every cell equal to a pair's first text takes the
  // pair's second text; other cells stay as they are.
  void ReplaceTexts(int column, const std::vector<std::pair<std::string, std::string>>& replacements);

  std::size_t RowCount() const { return rowCount_; }
  void Reserve(std::size_t rows);

  // Row building: BeginRow, SetCell for any columns, then PostRow stores the
  // row (unset cells stay empty) or CancelRow drops it. SetCell throws
  // std::invalid_argument when the column cannot read the value, leaving the
  // row open for CancelRow.
  void BeginRow();
  void SetCell(int column, const CellValue& value, const QLocale& locale);
  void PostRow();
  void CancelRow();
  // A whole row at once, the same as BeginRow, SetCell for each of `cells`
  // from column 0 on, and PostRow (CancelRow when a cell throws). Cells of
  // their column's own kind (ASCII text for a text column) go straight to
  // their columns in one pass.
  void AppendRow(std::span<const CellValue> cells, const QLocale& locale);

  // Cells. Empty integer and date-time cells hold kNullInteger, empty
  // floating-point cells NaN.
  std::int64_t IntegerAt(std::size_t row, int column) const { return columnData_[Index(column)].integers[row]; }
  double DoubleAt(std::size_t row, int column) const { return columnData_[Index(column)].doubles[row]; }
  std::string_view TextAt(std::size_t row, int column) const;
  const std::vector<double>& Doubles(int column) const { return columnData_[Index(column)].doubles; }
  const std::vector<std::int64_t>& Integers(int column) const { return columnData_[Index(column)].integers; }

  // A text column's cells as codes, one per row: equal texts (byte for
  // byte) share a code, made when the row is stored, so grouping rows
  // never reads text. Null for a column of another type, and for one whose
  // texts hardly repeat (a column of serial numbers): one with more than
  // kFewTexts different texts that outnumber half its rows, or with more
  // than codes reach.
  using TextCode = std::uint16_t;
  static constexpr std::uint32_t kMostCodes = std::numeric_limits<TextCode>::max() + 1U;
  static constexpr std::uint32_t kFewTexts = 4096;
  const std::vector<TextCode>* Codes(int column) const;
  // The codes in use in a coded column, from 0 on, and the text of each.
  std::uint32_t CodeCount(int column) const { return columnData_[Index(column)].codeTexts.Count(); }
  std::string_view CodeText(int column, TextCode code) const { return columnData_[Index(column)].codeTexts.Text(code); }

  // The filter: an expression text and a switch. Rows appended or a changed
  // filter become visible at the next Refilter. A filter that cannot be
  // read lets no row pass; FilterError then tells why.
  void SetFilter(const QString& expression, bool filtered, const QLocale& locale);
  // A filter the user's input could not express: no row passes, and
  // FilterError tells why.
  void SetFilterPassingNothing(const QString& why);
  void Refilter();
  const QString& Filter() const { return filter_; }
  bool Filtered() const { return filtered_; }
  const QString& FilterError() const { return filterError_; }
  // Rows that pass the filter, in the row order.
  const std::vector<std::uint32_t>& VisibleRows() const { return visible_; }
  // Whether VisibleRows is every row in table order (0, 1, 2, ...) as of
  // the last Refilter: a pass over the rows in view may then skip the list.
  bool EveryRowInTableOrder() const { return everyRowInTableOrder_; }

  // The row order of VisibleRows from the next Refilter on: by one column
  // (see SortedRows), or back to table order with SortOrder::Listing. New
  // columns end the sort.
  void SortBy(int column, SortOrder order);
  int SortColumn() const { return sortColumn_; }
  SortOrder Order() const { return sortOrder_; }
  std::size_t PassingCount() const { return visible_.size(); }

 private:
  // A text column keeps its rows' texts as codes while its texts repeat,
  // which costs two bytes a row, and as the bytes themselves once they
  // hardly do.
  struct ColumnData {
    std::vector<std::int64_t> integers;   // Int64, DateTime
    std::vector<double> doubles;          // Double
    bool coded = true;                    // Text16: codes and codeTexts hold every row
    std::vector<TextCode> codes;          // Text16, coded: the code of each row's text
    TextCodes codeTexts;                  // Text16, coded: code to text and back
    std::string textBytes;                // Text16: the cells' UTF-8, back to back; coded: the open row's only
    std::vector<std::uint32_t> textEnds;  // Text16, not coded: where each cell ends in textBytes
  };
  // The row being built: one slot per column. A text cell's bytes go
  // straight to the end of its column's textBytes, from textStart on, and
  // are cut off again when the row is dropped.
  struct PendingCell {
    bool set = false;
    std::int64_t integer = kNullInteger;
    double real = 0;
    std::size_t textStart = 0;
  };

  std::size_t Index(int column) const { return static_cast<std::size_t>(column); }
  // Puts a text cell's bytes in place of what the open row holds there.
  void SetText(std::size_t column, std::string_view utf8);
  // Stores the open row's text of a text column, as a code while the
  // column is coded.
  void PostText(ColumnData& data);
  // Stores a row's text as a code and returns true while a coded column
  // stays worth coding; otherwise turns the column into bytes, this text
  // last, and returns false.
  bool PostCode(ColumnData& data, std::string_view text);
  // Whether a coded column stays coded with this many different texts.
  bool WorthCoding(std::uint32_t texts) const;
  // Turns a coded column's rows into bytes, followed by the new row's text.
  void StopCoding(ColumnData& data, std::string_view text) const;
  // Throws std::length_error when a text column's bytes cannot grow by `bytes`.
  void CheckTextRoom(std::size_t column, std::size_t bytes) const;

  std::vector<ColumnDef> columns_;
  std::vector<ColumnData> columnData_;
  std::vector<PendingCell> pending_;
  bool rowOpen_ = false;
  std::size_t rowCount_ = 0;
  std::size_t reservedRows_ = 0;
  bool active_ = false;

  QString filter_;
  bool filtered_ = false;
  QString filterError_;
  std::vector<FilterCondition> filterConditions_;
  std::vector<std::uint32_t> visible_;
  bool everyRowInTableOrder_ = false;
  int sortColumn_ = -1;
  SortOrder sortOrder_ = SortOrder::Listing;
  // Every row in the sort's order, once sorted; empty until then and after
  // anything that changes the order.
  std::vector<std::uint32_t> sorted_;
};

// A text cut to the cells' size, as UTF-8. A surrogate pair is never split.
std::string CutToTextCell(QStringView text);
std::string CutToTextCell(std::string_view utf8);

#endif
