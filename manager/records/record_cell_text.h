#ifndef ZEFO_MANAGER_RECORD_CELL_TEXT_H
#define ZEFO_MANAGER_RECORD_CELL_TEXT_H

#include <QLocale>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "moment_text.h"

class CsvSheet;
struct CsvTextRules;
class RecordTable;

// Cells in their text form, as the grid shows them and the export writes
// them: whole numbers in decimal; a date-time as the short date, a blank
// and the long time (no time at exactly midnight); floating-point numbers
// in general form with up to 15 significant digits and the user's decimal
// separator; texts as they are; empty cells as empty text.

// One column's cells, with the column's type and data looked up once: a
// whole export then reads nothing per cell but the cell itself.
class ColumnCells {
 public:
  // With `manyRows`, the texts of a coded text column are looked up once per
  // code, which pays off over many rows. With `csv`, texts are written as
  // the CSV file writes them (CsvText).
  ColumnCells(const RecordTable& table, int column, MomentTexts& moments, bool manyRows,
              const CsvTextRules* csv = nullptr);

  void Append(std::string& out, std::size_t row);

 private:
  friend class CsvLines;
  enum class Kind : std::uint8_t { Integer, Moment, Real, Text, CodedText, CodedShortText };
  // A short coded text in a slot of fixed size: writing it copies the
  // whole slot, whatever the text's length, without a branch on it.
  struct ShortText {
    char bytes[31];
    std::uint8_t size;
  };

  template <class Out>
  void WriteTo(Out& out, std::size_t row);
  // Whether a later write of the row is worth asking its data for early.
  bool Prefetches() const { return kind_ == Kind::Moment && moments_->CachesSeconds(); }
  void Prefetch(std::size_t row) const;

  const RecordTable* table_;
  int column_;
  MomentTexts* moments_;
  Kind kind_ = Kind::Text;
  const std::int64_t* integers_ = nullptr;
  const double* doubles_ = nullptr;
  std::string_view separator_;
  const std::uint16_t* codes_ = nullptr;
  std::vector<std::string_view> codeTexts_;  // CodedText
  std::vector<ShortText> shortTexts_;        // CodedShortText
  const CsvTextRules* csv_ = nullptr;
  std::vector<std::string> csvCodeTexts_;  // the codes' texts as CSV writes them, where that differs
  std::string csvText_;                    // a Text cell's, the last written
};

// Lines of the CSV sheet, one per row, of chosen columns' cells. A line's
// room is asked for once: each cell then writes straight to it.
class CsvLines {
 public:
  // Text cells written as `rules` say (CsvText).
  CsvLines(const RecordTable& table, const std::vector<int>& columns, MomentTexts& moments, const CsvTextRules& rules);
  CsvLines(const CsvLines&) = delete;
  CsvLines& operator=(const CsvLines&) = delete;

  void Write(CsvSheet& sheet, const std::vector<std::uint32_t>& rows);

 private:
  std::unique_ptr<const CsvTextRules> rules_;  // where the cells find it
  std::vector<ColumnCells> cells_;
  std::vector<const ColumnCells*> prefetching_;
};

// Single cells, for the grid.
class CellTextWriter {
 public:
  explicit CellTextWriter(const QLocale& locale);

  void Append(std::string& out, const RecordTable& table, std::size_t row, int column);
  QString Text(const RecordTable& table, std::size_t row, int column);

 private:
  MomentTexts moments_;
};

#endif
