#include "core/alibi_record_in_place.h"

#include <string_view>

#include "core/alibi_line_format.h"

namespace zefo {
namespace {

// The text viewed inside `line`, ended by a zero byte in place of the byte
// after it: a separator, or the string's own closing zero at the end.
const char* TerminatedText(std::string& line, std::string_view text) {
  if (text.empty()) return "";
  const auto end = static_cast<std::size_t>(text.data() - line.data()) + text.size();
  line[end] = '\0';
  return text.data();
}

}  // namespace

AlibiRecord AlibiRecordInPlace(std::string& line) {
  // Every number is read before any byte of the line changes.
  const auto fields = ParseAlibiRecordLine(line);
  AlibiRecord record{};
  record.recordNumber = fields.recordNumber;
  record.number = fields.number;
  record.net = fields.net;
  record.gross = fields.gross;
  record.tare = fields.tare;
  record.unit = fields.unit;
  record.decimals = fields.decimals;
  record.stable = fields.stable;
  record.date = TerminatedText(line, fields.date);
  record.time = TerminatedText(line, fields.time);
  record.userId = TerminatedText(line, fields.userId);
  record.productId = TerminatedText(line, fields.productId);
  return record;
}

}  // namespace zefo
