#include "csv_sheet.h"

#include <utility>

namespace {
constexpr std::size_t kFlushBytes = 1 << 20;
}

CsvSheet::CsvSheet(Sink sink) : sink_(std::move(sink)) { buffer_.reserve(kFlushBytes + 4096); }

void CsvSheet::AppendTitleLine(const std::vector<std::string>& titles) {
  for (const std::string& title : titles) {
    buffer_ += title;
    EndValue();
  }
  EndLine();
}

void CsvSheet::EndLine() {
  buffer_ += "\r\n";
  if (buffer_.size() >= kFlushBytes) Flush();
}

void CsvSheet::Flush() {
  if (!buffer_.empty()) sink_(buffer_);
  buffer_.clear();
}
