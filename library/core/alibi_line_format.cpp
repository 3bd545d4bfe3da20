#include "core/alibi_line_format.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <stdexcept>

#include "core/text_numbers.h"
#include "core/unit_codes.h"

namespace zefo {
namespace {

// Every record line has this many fields before its stability field, each
// ended by ';'.
constexpr std::size_t kSeparatedFields = 11;

// The fields before the stability field, and what is left for it. The line
// is scanned once; a field past the last ';' is empty and leaves the rest of
// the line to the stability field.
struct SplitLine {
  std::array<std::string_view, kSeparatedFields> fields{};
  std::string_view rest;
};

// The bytes of `word` that are ';', each marked by its top bit, found for
// eight bytes at once without a carry from one byte into the next.
std::uint64_t SeparatorBytes(std::uint64_t word) {
  constexpr std::uint64_t kLowBits = 0x7F7F7F7F7F7F7F7FULL;
  const std::uint64_t differing = word ^ 0x3B3B3B3B3B3B3B3BULL;
  return ~(((differing & kLowBits) + kLowBits) | differing | kLowBits);
}

SplitLine SplitRecordLine(std::string_view line) {
  SplitLine split;
  std::size_t found = 0;
  std::size_t fieldStart = 0;
  const auto endField = [&](std::size_t separator) {
    split.fields[found++] = line.substr(fieldStart, separator - fieldStart);
    fieldStart = separator + 1;
  };
  std::size_t at = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // The first byte of a word is its lowest: the marks come in line order.
    for (; at + 8 <= line.size() && found < kSeparatedFields; at += 8) {
      std::uint64_t word;
      std::memcpy(&word, line.data() + at, sizeof word);
      for (auto marks = SeparatorBytes(word); marks != 0 && found < kSeparatedFields; marks &= marks - 1) {
        endField(at + static_cast<std::size_t>(std::countr_zero(marks)) / 8);
      }
    }
  }
  for (; at < line.size() && found < kSeparatedFields; ++at) {
    if (line[at] == ';') endField(at);
  }
  split.rest = line.substr(fieldStart);
  return split;
}

// The stability field: a whole number between blanks and control
// characters; a lone digit, as the scale writes it, is read at once.
std::optional<std::int64_t> StabilityOf(std::string_view text) {
  if (text.size() == 1 && text[0] >= '0' && text[0] <= '9') return text[0] - '0';
  return ParseWholeNumber(text);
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
  const SplitLine split = SplitRecordLine(line);
  const auto& fields = split.fields;
  AlibiRecordFields record;
  record.recordNumber = LeadingInteger64(fields[0]);
  record.date = fields[1];
  record.time = fields[2];
  record.number = LeadingInteger(fields[3]);
  record.userId = fields[4];
  record.productId = fields[5];
  record.net = MassOf(fields[6]);
  record.gross = MassOf(fields[7]);
  record.tare = MassOf(fields[8]);
  record.unit = UnitCodeOfText(fields[9]);
  record.decimals = static_cast<std::int16_t>(LeadingInteger(fields[10]));
  const std::string_view rest = split.rest;
  std::size_t begin = 0;
  std::size_t end = rest.size();
  while (begin < end && static_cast<unsigned char>(rest[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(rest[end - 1]) <= ' ') --end;
  const auto stability = StabilityOf(rest.substr(begin, end - begin));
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
