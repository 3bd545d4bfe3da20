#include "csv_sheet.h"

#include <algorithm>
#include <utility>

namespace {
constexpr std::size_t kFlushBytes = 1 << 20;
// Most lines end before the buffer does: a line is rarely split between two
// writes.
constexpr std::size_t kLineRoom = 1 << 16;
}  // namespace

bool LooksLikeFormula(std::string_view text) {
  return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

bool CsvTextNeedsChange(std::string_view text, const CsvTextRules& rules) {
  return text.find_first_of(";\"\r\n") != std::string_view::npos || (rules.spreadsheetSafe && LooksLikeFormula(text));
}

std::string CsvText(std::string_view text, const CsvTextRules& rules) {
  std::string out;
  if (rules.spreadsheetSafe && LooksLikeFormula(text)) out += '\'';
  out += text;
  if (out.find_first_of(";\"\r\n") == std::string::npos) return out;
  std::string quoted = "\"";
  for (const char c : out) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

CsvSheet::CsvSheet(Sink sink, const CsvTextRules& rules)
    : sink_(std::move(sink)), rules_(rules), capacity_(kFlushBytes + kLineRoom), buffer_(new char[capacity_]) {
  at_ = buffer_.get();
  flushAt_ = at_ + kFlushBytes;
  end_ = at_ + capacity_;
  if (rules_.byteOrderMark) Append("\xEF\xBB\xBF");
}

void CsvSheet::AppendTitleLine(const std::vector<std::string>& titles) {
  for (const std::string& title : titles) {
    AppendText(title);
    EndValue();
  }
  EndLine();
}

void CsvSheet::Flush() {
  char* const begin = buffer_.get();
  if (at_ == begin) return;
  const std::string_view bytes(begin, static_cast<std::size_t>(at_ - begin));
  at_ = begin;
  sink_(bytes);
}

void CsvSheet::MakeRoom(std::size_t bytes) {
  Flush();
  if (bytes <= capacity_) return;
  // A value longer than the whole buffer (a title, a relabelled text).
  capacity_ = bytes;
  buffer_.reset(new char[capacity_]);
  at_ = buffer_.get();
  flushAt_ = at_ + std::min(kFlushBytes, capacity_);
  end_ = at_ + capacity_;
}
