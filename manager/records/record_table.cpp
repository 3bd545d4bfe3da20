/*
 * Holds the rows of the record grid column by column and builds the visible row list from a filter
 * and a sort. Rows come in through BeginRow, SetCell and PostRow, or through AppendRow, which
 * skips the pending cells when every value already fits its column. A text column starts out
 * storing a code per row and switches for good to plain UTF-8 bytes with end offsets once
 * WorthCoding fails. SetFilter and SortBy only record settings. Refilter turns them into
 * VisibleRows and keeps the sorted order cached in sorted_ until the row count changes or a sort
 * setting does.
 */
#include "record_table.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "filter_expression.h"
#include "large_pages.h"
#include "record_formats.h"

namespace LocalMoment {

// Day 2 at 1000 ms gives 2 * 86'400'000 + 1000 = 172'801'000.
std::int64_t FromDateTime(QDate date, QTime time) {
  return FromDayAndMsecs(date.toJulianDay(), time.msecsSinceStartOfDay());
}

QDate DateOf(std::int64_t moment) {
  // Rounds toward minus infinity, because plain division truncates: moment -1 gives (-1 -
  // 86'400'000 + 1) / 86'400'000 = -1, the day before day 0.
  const std::int64_t day = moment >= 0 ? moment / kMsecsPerDay : (moment - kMsecsPerDay + 1) / kMsecsPerDay;
  return QDate::fromJulianDay(day);
}

QTime TimeOf(std::int64_t moment) {
  // The remainder of a negative moment is negative, so one day is added: -1 becomes 86'399'999,
  // the last millisecond of the day DateOf gives.
  std::int64_t msecs = moment % kMsecsPerDay;
  if (msecs < 0) msecs += kMsecsPerDay;
  return QTime::fromMSecsSinceStartOfDay(static_cast<int>(msecs));
}

}  // namespace LocalMoment

namespace {

// The value as text, the way a column of another type reads it.
std::string TextForm(const CellValue& value, const QLocale& locale) {
  std::string out;
  switch (value.kind) {
    case CellValue::Kind::Integer: {
      // An int64 has at most 19 digits plus a sign, so to_chars never runs out of these 24
      // characters.
      char text[24];
      out.assign(text, std::to_chars(text, text + sizeof text, value.integer).ptr);
      break;
    }
    case CellValue::Kind::Real:
      AppendFixed(out, value.real, value.decimals, DecimalSeparatorUtf8(locale));
      break;
    case CellValue::Kind::Moment:
      out = UserDateTimeText(LocalMoment::DateOf(value.integer), LocalMoment::TimeOf(value.integer), locale)
                .toStdString();
      break;
    case CellValue::Kind::Text:
      out = value.utf8;
      break;
  }
  return out;
}

// SetCell calls this after a failed parse; the message names both the text and the column.
[[noreturn]] void Unreadable(const ColumnDef& column, const std::string& text) {
  throw std::invalid_argument("'" + text + "' is not a value of column " + column.name.toStdString());
}

// Room for `rows` values, in large pages where the system offers them.
template <typename Values>
void ReserveColumn(Values& values, std::size_t rows) {
  // Only ever grows. PreferLargePages must follow reserve, since reserving moves the buffer.
  if (rows <= values.capacity()) return;
  values.reserve(rows);
  PreferLargePages(values.data(), values.capacity() * sizeof(values[0]));
}

// Room for rows of ASCII cells at their longest: pages never written cost
// no memory, and the text is never copied to grow, which would hold it twice
// and leave up to half of it unused.
void ReserveText(std::string& bytes, std::vector<std::uint32_t>& ends, std::size_t rows) {
  ReserveColumn(ends, rows);
  ReserveColumn(bytes, rows * kTextCellChars);
}

bool IsAscii(std::string_view text) {
  // No early exit: cells are short, and a loop without one runs faster.
  unsigned char bits = 0;
  // Any byte from 0x80 up sets the top bit of the OR. Empty text leaves bits at 0 and counts as
  // ASCII.
  for (const char c : text) bits |= static_cast<unsigned char>(c);
  return bits < 0x80;
}

// Whether a value goes into a column of this type as it is: of the
// column's own kind, and ASCII for a text column.
bool TakesAsItIs(ColumnType type, const CellValue& value) {
  // AppendRow takes its one-pass path only when this holds for every cell.
  switch (type) {
    case ColumnType::Int64:
      return value.kind == CellValue::Kind::Integer;
    case ColumnType::DateTime:
      return value.kind == CellValue::Kind::Moment;
    case ColumnType::Double:
      return value.kind == CellValue::Kind::Real;
    case ColumnType::Text16:
      return value.kind == CellValue::Kind::Text && IsAscii(value.utf8);
  }
  return false;
}

// An ASCII cell's most bytes: one per character.
constexpr std::size_t kTextCellBytes = kTextCellChars;

}  // namespace

std::string CutToTextCell(QStringView text) {
  // Counts UTF-16 units. When the cut falls between a surrogate pair's halves, the high half goes
  // too, so the result is one unit shorter.
  qsizetype length = std::min<qsizetype>(text.size(), kTextCellChars);
  if (length < text.size() && length > 0 && text[length - 1].isHighSurrogate()) --length;
  return text.first(length).toUtf8().toStdString();
}

std::string CutToTextCell(std::string_view utf8) {
  // In ASCII a byte is a character, so cutting bytes gives the same result as cutting characters.
  // Any other text is counted in UTF-16 units through QString.
  if (IsAscii(utf8)) return std::string(utf8.substr(0, kTextCellChars));
  return CutToTextCell(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

void RecordTable::DefineColumns(std::vector<ColumnDef> columns) {
  columns_ = std::move(columns);
  // Every new ColumnData starts coded, so each text column begins with codes again.
  columnData_.assign(columns_.size(), ColumnData{});
  pending_.assign(columns_.size(), PendingCell{});
  rowOpen_ = false;
  rowCount_ = 0;
  reservedRows_ = 0;
  active_ = false;
  filter_.clear();
  filtered_ = false;
  filterError_.clear();
  filterConditions_.clear();
  visible_.clear();
  everyRowInTableOrder_ = false;
  sortColumn_ = -1;
  sortOrder_ = SortOrder::Listing;
  sorted_.clear();
}

int RecordTable::ColumnIndex(const QString& name) const { return ColumnIndexIn(columns_, name); }

void RecordTable::RenameColumn(int column, const QString& name) { columns_.at(Index(column)).name = name; }

void RecordTable::ReplaceTexts(int column, const std::vector<std::pair<std::string, std::string>>& replacements) {
  if (columns_.at(Index(column)).type != ColumnType::Text16) return;
  ColumnData& data = columnData_[Index(column)];
  // When several pairs share a first text, the first of them wins.
  const auto replaced = [&](std::string_view text) {
    for (const auto& [from, to] : replacements) {
      if (text == from) return std::string_view(to);
    }
    return text;
  };
  if (data.coded) {
    // Texts may merge (two old texts become one), so the codes start afresh,
    // still in the order of the rows that first hold them.
    TextCodes renamed;
    // The old code c maps to newCode[c]. Two old texts that become equal therefore get the same
    // new code.
    std::vector<TextCode> newCode(data.codeTexts.Count());
    for (std::uint32_t code = 0; code < newCode.size(); ++code) {
      newCode[code] = static_cast<TextCode>(renamed.CodeOf(replaced(data.codeTexts.Text(code))));
    }
    for (TextCode& code : data.codes) code = newCode[code];
    data.codeTexts = std::move(renamed);
  } else {
    // The bytes are rebuilt row by row, and each row's end is rewritten in place to point into the
    // new bytes.
    std::string bytes;
    bytes.reserve(data.textBytes.size());
    std::uint32_t oldBegin = 0;
    for (std::size_t row = 0; row < rowCount_; ++row) {
      const std::uint32_t oldEnd = data.textEnds[row];
      bytes += replaced(std::string_view(data.textBytes).substr(oldBegin, oldEnd - oldBegin));
      oldBegin = oldEnd;
      data.textEnds[row] = static_cast<std::uint32_t>(bytes.size());
    }
    data.textBytes = std::move(bytes);
  }
  // Only a sort on this column depends on its texts.
  if (column == sortColumn_) sorted_.clear();
}

void RecordTable::Reserve(std::size_t rows) {
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    auto& data = columnData_[i];
    switch (columns_[i].type) {
      case ColumnType::Int64:
      case ColumnType::DateTime:
        ReserveColumn(data.integers, rows);
        break;
      case ColumnType::Double:
        ReserveColumn(data.doubles, rows);
        break;
      case ColumnType::Text16:
        if (data.coded) {
          ReserveColumn(data.codes, rows);
        } else {
          ReserveText(data.textBytes, data.textEnds, rows);
        }
        break;
    }
  }
  // StopCoding later reserves for this many rows, so a column that stops coding midway still gets
  // room for the whole expected load.
  reservedRows_ = std::max(reservedRows_, rows);
}

const std::vector<RecordTable::TextCode>* RecordTable::Codes(int column) const {
  // Null for an index out of range, a column that is not text, or a text column that is stored as
  // bytes.
  if (column < 0 || column >= ColumnCount() || columns_[Index(column)].type != ColumnType::Text16) return nullptr;
  const ColumnData& data = columnData_[Index(column)];
  return data.coded ? &data.codes : nullptr;
}

bool RecordTable::WorthCoding(std::uint32_t texts) const {
  // rowCount_ does not yet count the row being stored. With kFewTexts 4096: 5000 texts stay coded
  // at 10'000 rows (5000 <= 5000) but not at 8000.
  return texts < kMostCodes && (texts <= kFewTexts || texts <= rowCount_ / 2);
}

void RecordTable::StopCoding(ColumnData& data, std::string_view text) const {
  std::string bytes;
  // Reserves at least one more row, for the new text. The new text's end is not pushed here;
  // PostText and AppendRow push it after the call.
  ReserveText(bytes, data.textEnds, std::max(reservedRows_, rowCount_ + 1));
  for (const TextCode code : data.codes) {
    bytes += data.codeTexts.Text(code);
    data.textEnds.push_back(static_cast<std::uint32_t>(bytes.size()));
  }
  // This must come before textBytes is replaced: from PostText, `text` views the old textBytes.
  bytes += text;
  data.textBytes = std::move(bytes);
  data.coded = false;
  // Fresh objects, not clear(): that would keep the capacity.
  data.codes = {};
  data.codeTexts = TextCodes{};
}

bool RecordTable::PostCode(ColumnData& data, std::string_view text) {
  // Count afterwards includes a new text. Since WorthCoding keeps Count below kMostCodes, every
  // kept code fits in a TextCode.
  const std::uint32_t code = data.codeTexts.CodeOf(text);
  if (WorthCoding(data.codeTexts.Count())) {
    data.codes.push_back(static_cast<TextCode>(code));
    return true;
  }
  // codeTexts already holds this text, but StopCoding replaces codeTexts as a whole.
  StopCoding(data, text);
  return false;
}

void RecordTable::PostText(ColumnData& data) {
  // A coded column's textBytes holds the open row's text alone.
  if (data.coded && PostCode(data, data.textBytes)) {
    data.textBytes.clear();
    return;
  }
  // Either the column was never coded, or StopCoding has just left this text at the end of
  // textBytes. In both cases its end is the current size.
  data.textEnds.push_back(static_cast<std::uint32_t>(data.textBytes.size()));
}

std::string_view RecordTable::TextAt(std::size_t row, int column) const {
  const auto& data = columnData_[Index(column)];
  if (data.coded) return data.codeTexts.Text(data.codes[row]);
  // Row 0 starts at 0; every other row starts at the end of the row before it.
  const std::uint32_t begin = row == 0 ? 0 : data.textEnds[row - 1];
  return std::string_view(data.textBytes).substr(begin, data.textEnds[row] - begin);
}

void RecordTable::BeginRow() {
  // Drops any row still open. The recorded textStart lets SetText and CancelRow cut back to the
  // committed bytes.
  CancelRow();
  for (std::size_t i = 0; i < columns_.size(); ++i) pending_[i].textStart = columnData_[i].textBytes.size();
  rowOpen_ = true;
}

void RecordTable::SetText(std::size_t column, std::string_view utf8) {
  std::string& bytes = columnData_[column].textBytes;
  // Cutting back first means setting the same cell twice keeps only the last value.
  bytes.resize(pending_[column].textStart);
  bytes += utf8;
}

void RecordTable::SetCell(int column, const CellValue& value, const QLocale& locale) {
  if (!rowOpen_) throw std::logic_error("no row is being built");
  if (column < 0 || column >= ColumnCount()) {
    throw std::out_of_range("the table has no column " + std::to_string(column));
  }
  const ColumnDef& def = columns_[Index(column)];
  PendingCell& cell = pending_[Index(column)];
  if (def.type == ColumnType::Text16) {
    // A text column takes a value of any kind. A non-text value goes in as its TextForm, cut to
    // the cell size.
    if (value.kind == CellValue::Kind::Text && IsAscii(value.utf8)) {
      SetText(Index(column), value.utf8.substr(0, kTextCellChars));
    } else {
      SetText(
          Index(column),
          CutToTextCell(value.kind == CellValue::Kind::Text ? value.utf8 : std::string_view(TextForm(value, locale))));
    }
    cell.set = true;
    return;
  }
  const bool sameKind = (def.type == ColumnType::Int64 && value.kind == CellValue::Kind::Integer) ||
                        (def.type == ColumnType::DateTime && value.kind == CellValue::Kind::Moment) ||
                        (def.type == ColumnType::Double && value.kind == CellValue::Kind::Real);
  if (sameKind) {
    // Both fields are kept; PostRow picks the one that matches the column type.
    cell.integer = value.integer;
    cell.real = value.real;
    cell.set = true;
    return;
  }
  // Another type: the column reads the value's text; an empty text empties the cell.
  const std::string text = TextForm(value, locale);
  // Whitespace-only text leaves the cell empty without throwing. A Real 2.50 sent to an Int64
  // column reads as "2.50", which toLongLong rejects, so it throws.
  const QString trimmed = QString::fromStdString(text).trimmed();
  cell.set = !trimmed.isEmpty();
  if (!cell.set) return;
  bool ok = false;
  switch (def.type) {
    case ColumnType::Int64:
      cell.integer = locale.toLongLong(trimmed, &ok);
      break;
    case ColumnType::Double:
      cell.real = locale.toDouble(trimmed, &ok);
      break;
    case ColumnType::DateTime:
      if (const auto moment = ParseUserDateTime(trimmed, locale)) {
        cell.integer = LocalMoment::FromDateTime(moment->date(), moment->time());
        ok = true;
      }
      break;
    case ColumnType::Text16:
      break;
  }
  if (!ok) {
    cell.set = false;
    Unreadable(def, text);
  }
}

void RecordTable::CheckTextRoom(std::size_t column, std::size_t bytes) const {
  // textEnds holds uint32 offsets, so a column's bytes may not pass the uint32 maximum.
  if (columns_[column].type == ColumnType::Text16 &&
      columnData_[column].textBytes.size() + bytes > std::numeric_limits<std::uint32_t>::max()) {
    throw std::length_error("the text of column " + columns_[column].name.toStdString() + " is full");
  }
}

void RecordTable::PostRow() {
  if (!rowOpen_) throw std::logic_error("no row is being built");
  // Every column is checked before any is pushed to, so a throw leaves all columns at the same row
  // count. The open row's bytes are already in textBytes, hence the 0.
  for (std::size_t i = 0; i < columns_.size(); ++i) CheckTextRoom(i, 0);
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    auto& data = columnData_[i];
    const PendingCell& cell = pending_[i];
    switch (columns_[i].type) {
      case ColumnType::Int64:
      case ColumnType::DateTime:
        data.integers.push_back(cell.set ? cell.integer : kNullInteger);
        break;
      case ColumnType::Double:
        data.doubles.push_back(cell.set ? cell.real : std::numeric_limits<double>::quiet_NaN());
        break;
      case ColumnType::Text16:
        PostText(data);
        break;
    }
  }
  ++rowCount_;
  // textStart needs no reset here: the next BeginRow sets it again.
  for (auto& cell : pending_) cell.set = false;
  rowOpen_ = false;
}

void RecordTable::CancelRow() {
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    PendingCell& cell = pending_[i];
    // Trimming only while a row is open. Otherwise textStart is stale and would cut committed
    // bytes.
    if (rowOpen_ && columns_[i].type == ColumnType::Text16) columnData_[i].textBytes.resize(cell.textStart);
    cell.set = false;
  }
  rowOpen_ = false;
}

void RecordTable::AppendRow(std::span<const CellValue> cells, const QLocale& locale) {
  // More cells than columns fall through to SetCell, which throws out_of_range and drops the row.
  bool direct = !rowOpen_ && cells.size() <= columns_.size();
  for (std::size_t i = 0; direct && i < cells.size(); ++i) {
    direct = TakesAsItIs(columns_[i].type, cells[i]);
    // Only a text column's bytes can fill up; a coded one keeps none.
    if (direct && !columnData_[i].coded) CheckTextRoom(i, std::min(cells[i].utf8.size(), kTextCellBytes));
  }
  if (!direct) {
    BeginRow();
    try {
      for (std::size_t i = 0; i < cells.size(); ++i) SetCell(static_cast<int>(i), cells[i], locale);
    } catch (...) {
      CancelRow();
      throw;
    }
    PostRow();
    return;
  }
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    auto& data = columnData_[i];
    // Columns past the end of `cells` get empty cells.
    const bool set = i < cells.size();
    switch (columns_[i].type) {
      case ColumnType::Int64:
      case ColumnType::DateTime:
        data.integers.push_back(set ? cells[i].integer : kNullInteger);
        break;
      case ColumnType::Double:
        data.doubles.push_back(set ? cells[i].real : std::numeric_limits<double>::quiet_NaN());
        break;
      case ColumnType::Text16: {
        // An ASCII byte cut matches the character cut in SetCell.
        const std::string_view text = set ? cells[i].utf8.substr(0, kTextCellBytes) : std::string_view();
        if (data.coded) {
          if (PostCode(data, text)) break;
          // The column's bytes now end with the text.
        } else {
          data.textBytes += text;
        }
        data.textEnds.push_back(static_cast<std::uint32_t>(data.textBytes.size()));
        break;
      }
    }
  }
  ++rowCount_;
}

void RecordTable::SetFilter(const QString& expression, bool filtered, const QLocale& locale) {
  filter_ = expression;
  filtered_ = filtered;
  filterConditions_.clear();
  filterError_.clear();
  // Switched off, the table has no conditions and no error, so every row passes.
  if (!filtered_) return;
  // A parse error leaves the conditions empty. Refilter then shows no rows, because filterError_
  // is set.
  auto parsed = ParseFilterExpression(expression, columns_, locale);
  if (parsed.ok()) {
    filterConditions_ = std::move(parsed.conditions);
  } else {
    filterError_ = parsed.error;
  }
}

void RecordTable::SetFilterPassingNothing(const QString& why) {
  filter_.clear();
  filtered_ = true;
  filterConditions_.clear();
  filterError_ = why;
}

void RecordTable::SortBy(int column, SortOrder order) {
  // A column out of range, or SortOrder::Listing, means table order.
  const bool sorting = order != SortOrder::Listing && column >= 0 && column < ColumnCount();
  sortColumn_ = sorting ? column : -1;
  sortOrder_ = sorting ? order : SortOrder::Listing;
  // Cleared so the next Refilter sorts again.
  sorted_.clear();
}

void RecordTable::Refilter() {
  everyRowInTableOrder_ = false;
  // Without a filter there are no conditions and every row passes.
  if (filtered_ && !filterError_.isEmpty()) {
    visible_.clear();
    return;
  }
  visible_ = RowsPassing(*this, filterConditions_);
  if (sortOrder_ == SortOrder::Listing) {
    // The rows passing come in table order.
    everyRowInTableOrder_ = visible_.size() == rowCount_;
    return;
  }
  // Rows appended since the last sort join it.
  if (sorted_.size() != rowCount_) sorted_ = SortedRows(*this, sortColumn_, sortOrder_);
  if (visible_.size() == rowCount_) {
    visible_ = sorted_;
    return;
  }
  // Keeps the sort order while dropping rows that fail the filter. With sorted 3,1,4,0,2 and
  // passing rows {1,2}, the result is 1,2.
  std::vector<bool> passing(rowCount_, false);
  for (const std::uint32_t row : visible_) passing[row] = true;
  visible_.clear();
  for (const std::uint32_t row : sorted_) {
    if (passing[row]) visible_.push_back(row);
  }
}
