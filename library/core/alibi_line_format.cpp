#include "core/alibi_line_format.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <optional>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/text_numbers.h"
#include "core/unit_codes.h"

namespace zefo {
namespace {

// The first ';' from `at` on; null when there is none. Fields are short: a
// call to the library's search costs more than the search itself here.
const char* SeparatorFrom(const char* at, const char* end) {
#if defined(__SSE2__)
  constexpr std::ptrdiff_t kChunk = 16;
  for (; end - at >= kChunk; at += kChunk) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const auto marks = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(';'))));
    if (marks != 0) return at + std::countr_zero(marks);
  }
#endif
  for (; at != end; ++at) {
    if (*at == ';') return at;
  }
  return nullptr;
}

// Reads a record line's fields from the left, one after another, each ended
// by ';'. Once no ';' is left, every further field is empty and the rest of
// the line is left to the stability field. A number field is read in the
// same pass that finds its end; only a field out of the usual form is
// looked at a second time.
class FieldCursor {
 public:
  explicit FieldCursor(std::string_view line) : at_(line.data()), end_(line.data() + line.size()) {}

  // The next field, its ';' passed.
  std::string_view Next() {
    const char* const separator = SeparatorFrom(at_, end_);
    if (separator == nullptr) return {at_, 0};
    const std::string_view field(at_, static_cast<std::size_t>(separator - at_));
    at_ = separator + 1;
    return field;
  }

  // Where the next field starts, and where the line ends.
  const char* At() const { return at_; }
  const char* End() const { return end_; }
  // Passes the next field when what was read of it ends at `next` right
  // before its ';': the field held nothing else. False, with nothing
  // passed, otherwise (also for a null `next`: nothing was read).
  bool PassFieldEndingAt(const char* next) {
    if (next == nullptr || next == end_ || *next != ';') return false;
    at_ = next + 1;
    return true;
  }

  std::string_view Rest() const { return {at_, static_cast<std::size_t>(end_ - at_)}; }

 private:
  const char* at_;
  const char* end_;
};

// The stability field: a whole number between blanks and control
// characters; a lone digit, as the scale writes it, is read at once (no
// optional on that way: its store and reload stalled the loop).
bool StableOf(std::string_view rest, std::int64_t recordNumber) {
  std::size_t begin = 0;
  std::size_t end = rest.size();
  while (begin < end && static_cast<unsigned char>(rest[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(rest[end - 1]) <= ' ') --end;
  const std::string_view text = rest.substr(begin, end - begin);
  if (text.size() == 1 && text[0] >= '0' && text[0] <= '9') return text[0] != '0';
  const auto value = ParseWholeNumber(text);
  if (!value) {
    throw std::invalid_argument("record " + std::to_string(recordNumber) + ": stability field '" + std::string(text) +
                                "' is not a whole number");
  }
  return *value != 0;
}

// What a quick reading took from a field: the value, and where the reading
// stopped; a null `next` when there was nothing of its form. Pointers are
// passed and returned by value: one written through a reference is stored
// and reloaded at every byte, since the bytes read might alias it.
template <typename Value>
struct QuickRead {
  Value value;
  const char* next;
};

// A count as the scale writes it, one to nine plain digits (below 2^32
// whatever they are), read from `at` on.
QuickRead<std::uint32_t> FewDigitsAt(const char* at, const char* end) {
  constexpr std::ptrdiff_t kMostDigits = 9;
  const char* const first = at;
  const char* const last = end - at > kMostDigits ? at + kMostDigits : end;
  std::uint32_t value = 0;
  for (std::uint32_t digit;
       at != last && (digit = static_cast<std::uint32_t>(static_cast<unsigned char>(*at)) - '0') <= 9; ++at) {
    value = value * 10 + digit;
  }
  return {value, at == first ? nullptr : at};
}

// A count field that holds only a few digits is read in the pass that finds
// its end; anything else (blanks, a sign, text after the digits, more
// digits) by the general conversion.
std::int64_t RecordNumberFrom(FieldCursor& fields) {
  const auto few = FewDigitsAt(fields.At(), fields.End());
  if (fields.PassFieldEndingAt(few.next)) return std::int64_t{few.value};
  return LeadingInteger64(fields.Next());
}

std::int32_t SmallIntegerFrom(FieldCursor& fields) {
  const auto few = FewDigitsAt(fields.At(), fields.End());
  if (fields.PassFieldEndingAt(few.next)) return static_cast<std::int32_t>(few.value);
  return LeadingInteger(fields.Next());
}

// The usual mass, at most seven digits with a point, read from `at` on:
// seven digits stay below 2^24, so the digits and the power of ten are
// exact floats and their quotient is correctly rounded, as the general
// conversion's result is. Nothing read for no digits or more than seven.
QuickRead<float> PlainDecimalAt(const char* at, const char* end) {
  constexpr std::size_t kMostDigits = 7;
  static constexpr std::array<float, kMostDigits + 1> kPowersOfTen = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f};
  std::uint32_t mantissa = 0;  // wraps only past kMostDigits, which is refused
  const auto readDigits = [&mantissa, end](const char* from) {
    for (std::uint32_t digit;
         from != end && (digit = static_cast<std::uint32_t>(static_cast<unsigned char>(*from)) - '0') <= 9; ++from) {
      mantissa = mantissa * 10 + digit;
    }
    return from;
  };
  const char* const whole = at;
  at = readDigits(at);
  const auto wholeDigits = static_cast<std::size_t>(at - whole);
  std::size_t fractionDigits = 0;
  if (at != end && *at == '.') {
    const char* const fraction = at + 1;
    at = readDigits(fraction);
    fractionDigits = static_cast<std::size_t>(at - fraction);
  }
  const std::size_t digits = wholeDigits + fractionDigits;
  if (digits == 0 || digits > kMostDigits) return {0, nullptr};
  return {static_cast<float>(mantissa) / kPowersOfTen[fractionDigits], at};
}

// A sign at `at`: true for '-'; `at` moves past it.
bool NegativeSignAt(const char*& at, const char* end) {
  if (at == end || (*at != '+' && *at != '-')) return false;
  return *at++ == '-';
}

// Any mass field: blanks, a sign, then the usual digits, or else the
// longest number the general conversion takes; 0 when it holds no number.
float MassOf(std::string_view field) {
  const char* at = field.data();
  const char* const end = at + field.size();
  while (at != end && (*at == ' ' || *at == '\t')) ++at;
  const bool negative = NegativeSignAt(at, end);
  float value = 0;
  const auto plain = PlainDecimalAt(at, end);
  if (plain.next != nullptr && (plain.next == end || (*plain.next != 'e' && *plain.next != 'E'))) {
    value = plain.value;
  } else {
    const auto result = std::from_chars(at, end, value);
    if (result.ec != std::errc() && result.ec != std::errc::result_out_of_range) return 0;
  }
  return negative ? -value : value;
}

// A mass field that holds only a sign and the usual digits is read in the
// pass that finds its end.
float MassFrom(FieldCursor& fields) {
  const char* at = fields.At();
  const bool negative = NegativeSignAt(at, fields.End());
  const auto plain = PlainDecimalAt(at, fields.End());
  if (fields.PassFieldEndingAt(plain.next)) return negative ? -plain.value : plain.value;
  return MassOf(fields.Next());
}

std::string_view WithoutLineEnd(std::string_view line) {
  const auto end = line.find("\r\n");
  return end == std::string_view::npos ? line : line.substr(0, end);
}

}  // namespace

AlibiRecordFields ParseAlibiRecordLine(std::string_view line) {
  FieldCursor fields(line);
  AlibiRecordFields record;
  record.recordNumber = RecordNumberFrom(fields);
  record.date = fields.Next();
  record.time = fields.Next();
  record.number = SmallIntegerFrom(fields);
  record.userId = fields.Next();
  record.productId = fields.Next();
  record.net = MassFrom(fields);
  record.gross = MassFrom(fields);
  record.tare = MassFrom(fields);
  record.unit = UnitCodeOfText(fields.Next());
  record.decimals = static_cast<std::int16_t>(SmallIntegerFrom(fields));
  record.stable = StableOf(fields.Rest(), record.recordNumber);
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
