#ifndef ZEFO_MANAGER_CSV_SHEET_H
#define ZEFO_MANAGER_CSV_SHEET_H

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The layout of the record grid's CSV file: UTF-8 without a byte-order mark;
// a title line, then one line per row; ";" after every value, the last one
// of a line included; CR LF after every line; no quoting. The bytes go to a
// sink of the caller's a megabyte at a time.
class CsvSheet {
 public:
  // Takes the next bytes of the file; throws when it cannot.
  using Sink = std::function<void(std::string_view bytes)>;

  explicit CsvSheet(Sink sink);

  void AppendTitleLine(const std::vector<std::string>& titles);
  // Where a value's text is appended; EndValue after each value.
  std::string& Text() { return buffer_; }
  void EndValue() { buffer_ += ';'; }
  void EndLine();
  // Hands what is left to the sink.
  void Flush();

 private:
  Sink sink_;
  std::string buffer_;
};

#endif
