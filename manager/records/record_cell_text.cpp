#include "record_cell_text.h"

#include <cmath>
#include <cstring>

#include "csv_sheet.h"
#include "number_text.h"
#include "record_formats.h"
#include "record_table.h"

namespace {

// A string with the sheet's way of writing in place.
class StringOut {
 public:
  explicit StringOut(std::string& out) : out_(out) {}
  char* Room(std::size_t bytes) {
    const std::size_t start = out_.size();
    out_.resize(start + bytes);
    return out_.data() + start;
  }
  void Advance(char* end) { out_.resize(static_cast<std::size_t>(end - out_.data())); }
  void Append(std::string_view bytes) { out_ += bytes; }

 private:
  std::string& out_;
};

// Most cells take at most this many bytes: a line has room for that many
// per cell, and only a longer cell asks the sheet for more.
constexpr std::size_t kCellRoom = 64;

// A line of the sheet with room for every cell of kCellRoom and its ';',
// and the CR LF: its end stays in a register, not in the sheet.
class LineOut {
 public:
  LineOut(CsvSheet& sheet, std::size_t lineRoom) : sheet_(sheet), lineRoom_(lineRoom), at_(sheet.Room(lineRoom)) {}

  char* Room(std::size_t bytes) {
    if (bytes > kCellRoom) [[unlikely]] {
      // Room for the cell and for the rest of the line after it.
      sheet_.Advance(at_);
      at_ = sheet_.Room(bytes + lineRoom_);
    }
    return at_;
  }
  void Advance(char* end) { at_ = end; }
  void Append(std::string_view bytes) { at_ = PutBytes(Room(bytes.size()), bytes); }
  void EndValue() { *at_++ = ';'; }
  void EndLine() {
    std::memcpy(at_, "\r\n", 2);
    sheet_.Advance(at_ + 2);
    sheet_.EndLineWritten();
  }

 private:
  CsvSheet& sheet_;
  std::size_t lineRoom_;
  char* at_;
};

}  // namespace

ColumnCells::ColumnCells(const RecordTable& table, int column, MomentTexts& moments, bool manyRows,
                         const CsvTextRules* csv)
    : table_(&table), column_(column), moments_(&moments), separator_(moments.Formats().decimalSeparator), csv_(csv) {
  switch (table.Columns()[static_cast<std::size_t>(column)].type) {
    case ColumnType::Int64:
      kind_ = Kind::Integer;
      integers_ = table.Integers(column).data();
      return;
    case ColumnType::DateTime:
      kind_ = Kind::Moment;
      integers_ = table.Integers(column).data();
      return;
    case ColumnType::Double:
      kind_ = Kind::Real;
      doubles_ = table.Doubles(column).data();
      return;
    case ColumnType::Text16:
      kind_ = Kind::Text;
      if (const auto* codes = table.Codes(column); manyRows && codes != nullptr) {
        codes_ = codes->data();
        codeTexts_.reserve(table.CodeCount(column));
        for (std::uint32_t code = 0; code < table.CodeCount(column); ++code) {
          codeTexts_.push_back(table.CodeText(column, static_cast<RecordTable::TextCode>(code)));
        }
        // Each code's text is made the CSV's once, not each time it is written.
        if (csv_ != nullptr) {
          csvCodeTexts_.reserve(codeTexts_.size());
          for (std::string_view& text : codeTexts_) {
            if (!CsvTextNeedsChange(text, *csv_)) continue;
            text = csvCodeTexts_.emplace_back(CsvText(text, *csv_));
          }
        }
        kind_ = Kind::CodedShortText;
        for (const std::string_view text : codeTexts_) {
          if (text.size() > sizeof ShortText::bytes) kind_ = Kind::CodedText;
        }
        if (kind_ == Kind::CodedShortText) {
          shortTexts_.resize(codeTexts_.size());
          for (std::size_t code = 0; code < codeTexts_.size(); ++code) {
            std::memcpy(shortTexts_[code].bytes, codeTexts_[code].data(), codeTexts_[code].size());
            shortTexts_[code].size = static_cast<std::uint8_t>(codeTexts_[code].size());
          }
          codeTexts_.clear();
        }
      }
      return;
  }
}

template <class Out>
void ColumnCells::WriteTo(Out& out, std::size_t row) {
  switch (kind_) {
    case Kind::Integer: {
      const std::int64_t value = integers_[row];
      if (value == RecordTable::kNullInteger) return;
      out.Advance(WriteInteger(out.Room(kMostIntegerBytes), value));
      return;
    }
    case Kind::Moment: {
      const std::int64_t value = integers_[row];
      if (value == RecordTable::kNullInteger) return;
      const MomentTexts::Parts parts = moments_->PartsOf(value);
      char* at = PutBytes(out.Room(parts.date.size() + 1 + parts.time.size()), parts.date);
      if (parts.withTime) {
        *at++ = ' ';
        at = PutBytes(at, parts.time);
      }
      out.Advance(at);
      return;
    }
    case Kind::Real: {
      const double value = doubles_[row];
      if (std::isnan(value)) return;
      out.Advance(WriteGeneral(out.Room(kMostGeneralBytes + separator_.size()), value, separator_));
      return;
    }
    case Kind::CodedText:
      out.Append(codeTexts_[codes_[row]]);
      return;
    case Kind::CodedShortText: {
      const ShortText& text = shortTexts_[codes_[row]];
      char* const at = out.Room(sizeof text);
      std::memcpy(at, &text, sizeof text);
      out.Advance(at + text.size);
      return;
    }
    case Kind::Text: {
      const std::string_view text = table_->TextAt(row, column_);
      if (csv_ != nullptr && CsvTextNeedsChange(text, *csv_)) [[unlikely]] {
        csvText_ = CsvText(text, *csv_);
        out.Append(csvText_);
        return;
      }
      out.Append(text);
      return;
    }
  }
}

void ColumnCells::Prefetch(std::size_t row) const {
  if (integers_[row] != RecordTable::kNullInteger) moments_->Prefetch(integers_[row]);
}

void ColumnCells::Append(std::string& out, std::size_t row) {
  StringOut text(out);
  WriteTo(text, row);
}

CsvLines::CsvLines(const RecordTable& table, const std::vector<int>& columns, MomentTexts& moments,
                   const CsvTextRules& rules)
    : rules_(std::make_unique<CsvTextRules>(rules)) {
  static_assert(kMostIntegerBytes <= kCellRoom && sizeof(ColumnCells::ShortText) <= kCellRoom);
  cells_.reserve(columns.size());
  for (const int column : columns) cells_.emplace_back(table, column, moments, true, rules_.get());
  for (const ColumnCells& cell : cells_) {
    if (cell.Prefetches()) prefetching_.push_back(&cell);
  }
}

void CsvLines::Write(CsvSheet& sheet, const std::vector<std::uint32_t>& rows) {
  const std::size_t lineRoom = cells_.size() * (kCellRoom + 1) + 2;
  constexpr std::size_t kPrefetchRows = 8;
  for (std::size_t index = 0; index < rows.size(); ++index) {
    const std::uint32_t row = rows[index];
    if (index + kPrefetchRows < rows.size()) {
      for (const ColumnCells* cell : prefetching_) cell->Prefetch(rows[index + kPrefetchRows]);
    }
    LineOut line(sheet, lineRoom);
    for (ColumnCells& cell : cells_) {
      cell.WriteTo(line, row);
      line.EndValue();
    }
    line.EndLine();
  }
}

CellTextWriter::CellTextWriter(const QLocale& locale) : moments_(CellFormatsOf(locale)) {}

void CellTextWriter::Append(std::string& out, const RecordTable& table, std::size_t row, int column) {
  ColumnCells(table, column, moments_, false).Append(out, row);
}

QString CellTextWriter::Text(const RecordTable& table, std::size_t row, int column) {
  std::string text;
  Append(text, table, row, column);
  return QString::fromStdString(text);
}
