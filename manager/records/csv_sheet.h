#ifndef ZEFO_MANAGER_CSV_SHEET_H
#define ZEFO_MANAGER_CSV_SHEET_H

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Copies bytes to `at` and returns their end. Most cells hold a few bytes:
// up to sixteen are copied without a call.
inline char* PutBytes(char* at, std::string_view bytes) {
  const char* from = bytes.data();
  const std::size_t size = bytes.size();
  if (size > 16) {
    std::memcpy(at, from, size);
  } else if (size >= 8) {
    std::uint64_t head = 0;
    std::uint64_t tail = 0;
    std::memcpy(&head, from, 8);
    std::memcpy(&tail, from + size - 8, 8);
    std::memcpy(at, &head, 8);
    std::memcpy(at + size - 8, &tail, 8);
  } else if (size >= 4) {
    std::uint32_t head = 0;
    std::uint32_t tail = 0;
    std::memcpy(&head, from, 4);
    std::memcpy(&tail, from + size - 4, 4);
    std::memcpy(at, &head, 4);
    std::memcpy(at + size - 4, &tail, 4);
  } else if (size > 0) {
    at[0] = from[0];
    at[size / 2] = from[size / 2];
    at[size - 1] = from[size - 1];
  }
  return at + size;
}

// Whether a spreadsheet would take the text as a formula (or, for a tab or
// CR, skip to one): it begins with '=', '+', '-', '@', a tab or a CR.
bool LooksLikeFormula(std::string_view text);

// How the CSV file writes a text value (a title or a text cell).
struct CsvTextRules {
  // Texts that look like a formula begin with ', the spreadsheets' own mark
  // of a text: for files opened in a spreadsheet, not for other programs,
  // which then read the ' too.
  bool spreadsheetSafe = false;
  // A UTF-8 byte-order mark first, by which Excel knows the file is UTF-8.
  bool byteOrderMark = false;
};

// Whether the text is written otherwise than as it is: it holds the
// separator, a quote or a line end, which would cut its line or its value
// (it is then quoted as RFC 4180 says, its quotes doubled), or looks like a
// formula where the rules ask for that.
bool CsvTextNeedsChange(std::string_view text, const CsvTextRules& rules);
// The text as CsvSheet::AppendText writes it.
std::string CsvText(std::string_view text, const CsvTextRules& rules);

// The layout of the record grid's CSV file: UTF-8 without a byte-order mark
// (unless the rules ask for one);
// a title line, then one line per row; ";" after every value, the last one
// of a line included; CR LF after every line; a text quoted only where
// CsvTextNeedsChange says (numbers and dates never are). Values are written
// straight into one large buffer, which goes to a sink of the caller's a
// megabyte at a time.
class CsvSheet {
 public:
  // Takes the next bytes of the file; throws when it cannot.
  using Sink = std::function<void(std::string_view bytes)>;

  explicit CsvSheet(Sink sink, const CsvTextRules& rules = {});

  void AppendTitleLine(const std::vector<std::string>& titles);
  const CsvTextRules& Rules() const { return rules_; }

  // Where the next value's bytes go, with room for `bytes` of them; Advance
  // to the end of what was written there.
  char* Room(std::size_t bytes) {
    if (static_cast<std::size_t>(end_ - at_) < bytes) MakeRoom(bytes);
    return at_;
  }
  void Advance(char* end) { at_ = end; }
  void Append(std::string_view bytes) { at_ = PutBytes(Room(bytes.size()), bytes); }
  // A text value: written as CsvText says.
  void AppendText(std::string_view text) {
    if (CsvTextNeedsChange(text, rules_)) [[unlikely]] {
      Append(CsvText(text, rules_));
      return;
    }
    Append(text);
  }

  void EndValue() {
    *Room(1) = ';';
    ++at_;
  }
  void EndLine() {
    std::memcpy(Room(2), "\r\n", 2);
    at_ += 2;
    EndLineWritten();
  }
  // After a line's CR LF written in the room given.
  void EndLineWritten() {
    if (at_ >= flushAt_) Flush();
  }
  // Hands what is buffered to the sink.
  void Flush();

 private:
  void MakeRoom(std::size_t bytes);

  Sink sink_;
  CsvTextRules rules_;
  std::size_t capacity_ = 0;
  std::unique_ptr<char[]> buffer_;
  char* at_ = nullptr;
  char* flushAt_ = nullptr;
  char* end_ = nullptr;
};

#endif
