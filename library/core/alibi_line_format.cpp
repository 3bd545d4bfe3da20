#include "core/alibi_line_format.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/text_numbers.h"
#include "core/unit_codes.h"

namespace zefo {
namespace {

// Every record line has this many fields before its stability field, each
// ended by ';'.
constexpr std::size_t kSeparatedFields = 11;

// Where one field lies in its line. Left unset until the line is scanned:
// zeroing eleven views first costs more than the scan finds.
struct FieldPlace {
  std::size_t start;
  std::size_t size;
};

// The fields before the stability field, and what is left for it. The line
// is scanned once; a field past the last ';' is empty and leaves the rest of
// the line to the stability field.
class SplitLine {
 public:
  explicit SplitLine(std::string_view line);

  std::string_view Field(std::size_t index) const { return {data_ + places_[index].start, places_[index].size}; }
  std::string_view Rest() const { return rest_; }

 private:
  const char* data_;
  std::array<FieldPlace, kSeparatedFields> places_;
  std::string_view rest_;
};

#if defined(__SSE2__)

// Bit i set where byte `at` + i of the line is ';', for the 16 bytes from
// `at` on, or as many of them as the line holds. A line's last bytes are
// read as the 16 that end the line, so nothing past its end is touched.
std::uint32_t SeparatorChunk(std::string_view line, std::size_t at) {
  const auto marks = [](const char* from) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(';'))));
  };
  constexpr std::size_t kChunk = 16;
  const std::size_t left = line.size() - at;
  if (left >= kChunk) return marks(line.data() + at);
  if (line.size() >= kChunk) return marks(line.data() + line.size() - kChunk) >> (kChunk - left);
  std::uint32_t mask = 0;
  for (std::size_t i = 0; i < left; ++i) mask |= std::uint32_t{line[at + i] == ';'} << i;
  return mask;
}

// Bit i set where byte `at` + i of the line is ';', for up to 64 bytes:
// sixteen bytes are compared at once, so the fields are then found by one
// loop over set bits, without a branch per byte.
std::uint64_t SeparatorMask(std::string_view line, std::size_t at) {
  std::uint64_t mask = 0;
  for (std::size_t chunk = 0; chunk < 64 && at + chunk < line.size(); chunk += 16) {
    mask |= std::uint64_t{SeparatorChunk(line, at + chunk)} << chunk;
  }
  return mask;
}

#else

// Bit i set where byte `at` + i of the line is ';', for up to 64 bytes.
std::uint64_t SeparatorMask(std::string_view line, std::size_t at) {
  std::uint64_t mask = 0;
  const std::size_t end = std::min(line.size(), at + 64);
  for (std::size_t i = at; i < end; ++i) mask |= std::uint64_t{line[i] == ';'} << (i - at);
  return mask;
}

#endif

SplitLine::SplitLine(std::string_view line) : data_(line.data()) {
  constexpr std::size_t kBlock = 64;  // bytes per separator mask
  std::size_t found = 0;
  std::size_t fieldStart = 0;
  for (std::size_t block = 0; block < line.size() && found < kSeparatedFields; block += kBlock) {
    for (auto mask = SeparatorMask(line, block); mask != 0 && found < kSeparatedFields; mask &= mask - 1) {
      const std::size_t separator = block + static_cast<std::size_t>(std::countr_zero(mask));
      places_[found++] = {fieldStart, separator - fieldStart};
      fieldStart = separator + 1;
    }
  }
  rest_ = line.substr(fieldStart);
  while (found < kSeparatedFields) places_[found++] = {0, 0};
}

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

// A count as the scale writes it, a few plain digits, read at once. Empty
// for anything else (blanks, a sign, text after the digits, more digits),
// which the general conversion reads.
inline std::optional<std::uint32_t> FewDigitsOf(std::string_view field) {
  constexpr std::size_t kMostDigits = 9;  // below 2^32 whatever they are
  if (field.empty() || field.size() > kMostDigits) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : field) {
    const auto digit = static_cast<std::uint32_t>(static_cast<unsigned char>(c)) - '0';
    if (digit > 9) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::int64_t RecordNumberOf(std::string_view field) {
  const auto few = FewDigitsOf(field);
  return few ? std::int64_t{*few} : LeadingInteger64(field);
}

std::int32_t SmallIntegerOf(std::string_view field) {
  const auto few = FewDigitsOf(field);
  return few ? static_cast<std::int32_t>(*few) : LeadingInteger(field);
}

// The usual mass, at most seven digits with a point and nothing of an
// exponent, read at once: seven digits stay below 2^24, so the digits and
// the power of ten are exact floats and their quotient is correctly
// rounded, as the general conversion's result is. Empty for anything else.
std::optional<float> PlainDecimalOf(std::string_view text) {
  constexpr std::size_t kMostDigits = 7;
  static constexpr std::array<float, kMostDigits + 1> kPowersOfTen = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f};
  const char* at = text.data();
  const char* const end = at + text.size();
  std::uint32_t mantissa = 0;  // wraps only past kMostDigits, which is refused
  const auto readDigits = [&] {
    const char* const first = at;
    for (std::uint32_t digit;
         at != end && (digit = static_cast<std::uint32_t>(static_cast<unsigned char>(*at)) - '0') <= 9; ++at) {
      mantissa = mantissa * 10 + digit;
    }
    return static_cast<std::size_t>(at - first);
  };
  const std::size_t wholeDigits = readDigits();
  std::size_t fractionDigits = 0;
  if (at != end && *at == '.') {
    ++at;
    fractionDigits = readDigits();
  }
  const std::size_t digits = wholeDigits + fractionDigits;
  if (digits == 0 || digits > kMostDigits || (at != end && (*at == 'e' || *at == 'E'))) return std::nullopt;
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
  const SplitLine split(line);
  AlibiRecordFields record;
  record.recordNumber = RecordNumberOf(split.Field(0));
  record.date = split.Field(1);
  record.time = split.Field(2);
  record.number = SmallIntegerOf(split.Field(3));
  record.userId = split.Field(4);
  record.productId = split.Field(5);
  record.net = MassOf(split.Field(6));
  record.gross = MassOf(split.Field(7));
  record.tare = MassOf(split.Field(8));
  record.unit = UnitCodeOfText(split.Field(9));
  record.decimals = static_cast<std::int16_t>(SmallIntegerOf(split.Field(10)));
  record.stable = StableOf(split.Rest(), record.recordNumber);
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
