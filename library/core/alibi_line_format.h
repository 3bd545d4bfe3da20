#ifndef ZEFO_CORE_ALIBI_LINE_FORMAT_H
#define ZEFO_CORE_ALIBI_LINE_FORMAT_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The lines of the scale's alibi listing: five header lines, then one
// record line per request, then a line holding "Malibiprn".
namespace zefo {

// One record line split into its fields. The text fields view the line.
struct AlibiRecordFields {
  std::int64_t recordNumber = 0;
  std::string_view date;
  std::string_view time;
  std::int32_t number = 0;
  std::string_view userId;
  std::string_view productId;
  float net = 0;
  float gross = 0;
  float tare = 0;
  std::int32_t unit = 0;
  std::int16_t decimals = 0;
  bool stable = false;
};

// Splits a record line (with its CR LF) field by field from the left; a
// line with fewer separators gives empty fields and leaves its rest to the
// stability field. Throws std::invalid_argument when the stability field is
// not a whole number.
AlibiRecordFields ParseAlibiRecordLine(std::string_view line);

// The record number of a record line: the text before its first ';' as a
// whole number. Empty when it is not one.
std::optional<std::int64_t> RecordNumberOfLine(std::string_view line);

// The value of a header line: the text between its first ':' and its first
// CR LF, untrimmed; the whole line without its CR LF when it holds no ':'.
std::string HeaderLineValue(std::string_view line);

// True for the line that ends a listing.
bool IsAlibiEndLine(std::string_view line);

}  // namespace zefo

#endif
