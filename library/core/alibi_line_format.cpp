#include "core/alibi_line_format.h"

#include <charconv>
#include <stdexcept>

#include "core/text_numbers.h"
#include "core/unit_codes.h"

namespace zefo {
namespace {

// Cuts the text before the next ';' off `rest`; without a ';' the field is
// empty and `rest` stays for the fields after it.
std::string_view NextField(std::string_view& rest) {
  const auto separator = rest.find(';');
  if (separator == std::string_view::npos) return {};
  const auto field = rest.substr(0, separator);
  rest.remove_prefix(separator + 1);
  return field;
}

// A mass as the scale writes it; 0 when the field holds no number.
float MassOf(std::string_view field) {
  while (!field.empty() && (field.front() == ' ' || field.front() == '\t')) field.remove_prefix(1);
  bool negative = false;
  if (!field.empty() && (field.front() == '+' || field.front() == '-')) {
    negative = field.front() == '-';
    field.remove_prefix(1);
  }
  float value = 0;
  const auto result = std::from_chars(field.data(), field.data() + field.size(), value);
  if (result.ec != std::errc() && result.ec != std::errc::result_out_of_range) return 0;
  return negative ? -value : value;
}

std::string_view WithoutLineEnd(std::string_view line) {
  const auto end = line.find("\r\n");
  return end == std::string_view::npos ? line : line.substr(0, end);
}

}  // namespace

AlibiRecordFields ParseAlibiRecordLine(std::string_view line) {
  AlibiRecordFields record;
  std::string_view rest = line;
  record.recordNumber = LeadingInteger64(NextField(rest));
  record.date = NextField(rest);
  record.time = NextField(rest);
  record.number = LeadingInteger(NextField(rest));
  record.userId = NextField(rest);
  record.productId = NextField(rest);
  record.net = MassOf(NextField(rest));
  record.gross = MassOf(NextField(rest));
  record.tare = MassOf(NextField(rest));
  record.unit = UnitCodeOfText(NextField(rest));
  record.decimals = static_cast<std::int16_t>(LeadingInteger(NextField(rest)));
  std::size_t begin = 0;
  std::size_t end = rest.size();
  while (begin < end && static_cast<unsigned char>(rest[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(rest[end - 1]) <= ' ') --end;
  const auto stability = ParseWholeNumber(rest.substr(begin, end - begin));
  if (!stability) {
    throw std::invalid_argument("record " + std::to_string(record.recordNumber) + ": stability field '" +
                                std::string(rest.substr(begin, end - begin)) + "' is not a whole number");
  }
  record.stable = *stability != 0;
  return record;
}

std::optional<std::int64_t> RecordNumberOfLine(std::string_view line) {
  const auto separator = line.find(';');
  return ParseWholeNumber(line.substr(0, separator == std::string_view::npos ? line.size() : separator));
}

std::string HeaderLineValue(std::string_view line) {
  const auto body = WithoutLineEnd(line);
  const auto colon = body.find(':');
  return std::string(colon == std::string_view::npos ? body : body.substr(colon + 1));
}

bool IsAlibiEndLine(std::string_view line) { return ContainsIgnoringCase(line, "Malibiprn"); }

}  // namespace zefo
