#include "core/alibi_line_format.h"

#include <array>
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

// The usual mass, a few digits with a point and nothing of an exponent,
// read at once: digits and a power of ten that a float holds exactly give a
// correctly rounded quotient. Empty for anything else.
std::optional<float> PlainDecimalOf(std::string_view digits) {
  constexpr std::uint32_t kExactMantissa = 1u << 24;
  constexpr std::array<float, 11> kPowersOfTen = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
  std::uint32_t mantissa = 0;
  std::size_t fractionDigits = 0;
  bool point = false;
  bool anyDigit = false;
  std::size_t at = 0;
  for (; at < digits.size(); ++at) {
    const char c = digits[at];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9') break;
    anyDigit = true;
    mantissa = mantissa * 10 + static_cast<std::uint32_t>(c - '0');
    if (point) ++fractionDigits;
    if (mantissa >= kExactMantissa || fractionDigits >= kPowersOfTen.size()) return std::nullopt;
  }
  if (!anyDigit || (at < digits.size() && (digits[at] == 'e' || digits[at] == 'E'))) return std::nullopt;
  return static_cast<float>(mantissa) / kPowersOfTen[fractionDigits];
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
  if (const auto plain = PlainDecimalOf(field)) {
    value = *plain;
  } else {
    const auto result = std::from_chars(field.data(), field.data() + field.size(), value);
    if (result.ec != std::errc() && result.ec != std::errc::result_out_of_range) return 0;
  }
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
