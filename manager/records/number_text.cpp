#include "number_text.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

#include "digit_pairs.h"

namespace {

void ReplaceDecimalPoint(std::string& out, std::size_t from, std::string_view separator) {
  if (separator == ".") return;
  const auto point = out.find('.', from);
  if (point != std::string::npos) out.replace(point, 1, separator);
}

}  // namespace

void AppendFixed(std::string& out, double value, int decimals, std::string_view separator) {
  char text[400];
  const auto result =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals > 0 ? decimals : 0);
  const auto start = out.size();
  out.append(text, result.ptr);
  ReplaceDecimalPoint(out, start, separator);
}

namespace {

// The sign, digits and power of ten of a number that std::to_chars wrote in
// scientific form.
struct ScientificParts {
  bool negative = false;
  char digits[32];
  std::size_t count = 0;
  int exponent = 0;
};

std::optional<ScientificParts> SplitScientific(std::string_view scientific) {
  const auto e = scientific.find('e');
  if (e == std::string_view::npos) return std::nullopt;
  ScientificParts parts;
  std::string_view mantissa = scientific.substr(0, e);
  parts.negative = !mantissa.empty() && mantissa.front() == '-';
  if (parts.negative) mantissa.remove_prefix(1);
  for (const char c : mantissa) {
    if (c == '.') continue;
    if (parts.count == sizeof parts.digits) return std::nullopt;
    parts.digits[parts.count++] = c;
  }
  std::string_view exponentText = scientific.substr(e + 1);
  if (!exponentText.empty() && exponentText.front() == '+') exponentText.remove_prefix(1);
  std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), parts.exponent);
  return parts;
}

char* Put(char* at, std::string_view bytes) {
  std::memcpy(at, bytes.data(), bytes.size());
  return at + bytes.size();
}

// The decimal separator: mostly one byte, copied without a call.
char* PutSeparator(char* at, std::string_view separator) {
  if (separator.size() == 1) {
    *at = separator.front();
    return at + 1;
  }
  return Put(at, separator);
}

// Room: the digits, a sign, the separator and up to 19 zeros.
char* WritePartsAsFixed(char* at, const ScientificParts& parts, std::string_view separator) {
  if (parts.negative) *at++ = '-';
  const std::string_view all(parts.digits, parts.count);
  if (parts.exponent < 0) {
    *at++ = '0';
    at = Put(at, separator);
    const auto zeros = static_cast<std::size_t>(-parts.exponent - 1);
    std::memset(at, '0', zeros);
    return Put(at + zeros, all);
  }
  const auto whole = static_cast<std::size_t>(parts.exponent) + 1;
  if (parts.count <= whole) {
    at = Put(at, all);
    std::memset(at, '0', whole - parts.count);
    return at + (whole - parts.count);
  }
  at = Put(at, all.substr(0, whole));
  at = Put(at, separator);
  return Put(at, all.substr(whole));
}

void AppendPartsAsFixed(std::string& out, const ScientificParts& parts, std::string_view separator) {
  const std::size_t start = out.size();
  const std::size_t zeros =
      parts.exponent < 0 ? static_cast<std::size_t>(-parts.exponent) : static_cast<std::size_t>(parts.exponent) + 1;
  out.resize(start + 1 + parts.count + separator.size() + zeros);
  out.resize(static_cast<std::size_t>(WritePartsAsFixed(out.data() + start, parts, separator) - out.data()));
}

}  // namespace

bool AppendScientificAsFixed(std::string& out, std::string_view scientific, std::string_view separator) {
  const auto parts = SplitScientific(scientific);
  if (!parts) return false;
  AppendPartsAsFixed(out, *parts, separator);
  return true;
}

namespace {

// Inlined, as is WriteFewDecimals: an export calls them for millions of
// cells.
//
// Writes a whole number below 10^9 without a leading zero, two digits at a
// time from its end. Its digits are counted first, so that how many there
// are costs no branch.
[[gnu::always_inline]] inline char* WriteWhole(char* at, std::uint32_t whole) {
  static constexpr std::uint32_t kPowersOfTen[] = {1,       10,        100,        1'000,       10'000,
                                                   100'000, 1'000'000, 10'000'000, 100'000'000, 1'000'000'000};
  const int roughly = (std::bit_width(whole | 1U) * 1233) >> 12;  // 1233 / 4096: about log10(2)
  const auto length = static_cast<std::size_t>(roughly + (whole >= kPowersOfTen[roughly] ? 1 : 0) + (whole == 0));
  char* const end = at + length;
  char* pair = end;
  while (whole >= 100) {
    pair -= 2;
    std::memcpy(pair, kDigitPairs + 2 * (whole % 100), 2);
    whole /= 100;
  }
  if (whole >= 10) {
    std::memcpy(pair - 2, kDigitPairs + 2 * whole, 2);
  } else {
    pair[-1] = static_cast<char>('0' + whole);
  }
  return end;
}

// A number of at most nine whole digits and at most six decimals, as a
// scale's masses are. With no more than 15 digits in all, the decimals that
// read back as the value are the shortest ones, hence exactly what the
// general form prints. Null, writing nothing, for any other number.
//
// Reading back is monotonic: digits that read back at some count of
// decimals do so, with zeros added, at every larger count. So one trial at
// six decimals settles every such number: its trailing zeros are what it
// has too many.
[[gnu::always_inline]] inline char* WriteFewDecimals(char* at, double value, std::string_view separator) {
  constexpr std::uint64_t kScale = 1'000'000;
  const double magnitude = value < 0 ? -value : value;
  if (magnitude == 0) {  // many a tare; the sign of a negative zero stays
    if (std::signbit(value)) *at++ = '-';
    *at = '0';
    return at + 1;
  }
  if (!(magnitude >= 1e-4 && magnitude < 1e9)) return nullptr;  // NaN too
  // Below 2^50 the product is within an eighth of the digits it stands
  // for, so rounding finds them; the quotient tells whether they read back.
  // Signed conversions: one instruction each way, where unsigned ones branch.
  const auto signedDigits = static_cast<std::int64_t>(magnitude * static_cast<double>(kScale) + 0.5);
  if (static_cast<double>(signedDigits) / static_cast<double>(kScale) != magnitude) return nullptr;
  const auto digits = static_cast<std::uint64_t>(signedDigits);
  if (value < 0) *at++ = '-';
  at = WriteWhole(at, static_cast<std::uint32_t>(digits / kScale));
  const auto fraction = static_cast<std::uint32_t>(digits % kScale);
  if (fraction == 0) return at;
  at = PutSeparator(at, separator);
  // All six decimals; the trailing zeros are the highest of their bytes that
  // hold '0'.
  char six[8] = {};
  std::memcpy(six, kDigitPairs + 2 * (fraction / 10'000), 2);
  std::memcpy(six + 2, kDigitPairs + 2 * (fraction / 100 % 100), 2);
  std::memcpy(six + 4, kDigitPairs + 2 * (fraction % 100), 2);
  // Each decimal's value in a byte, the first one lowest; fraction != 0, so
  // some byte is not zero.
  std::uint64_t values = 0;
  std::memcpy(&values, six, 8);
  if constexpr (std::endian::native == std::endian::big) values = __builtin_bswap64(values);
  values -= 0x0000'3030'3030'3030ULL;
  std::memcpy(at, six, 8);
  return at + 6 - std::countl_zero(values << 16) / 8;
}

// WriteGeneral for the numbers WriteFewDecimals leaves; apart, so that its
// buffers cost the usual numbers nothing.
[[gnu::noinline]] char* WriteAnyGeneral(char* at, double value, std::string_view separator) {
  // The shortest digits that read back as the value are what 15 significant
  // digits print whenever there are no more than 15 of them; laying them out
  // by hand is much quicker than printing with a precision.
  char text[64];
  const char* end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific).ptr;
  const auto parts = SplitScientific(std::string_view(text, static_cast<std::size_t>(end - text)));
  if (!parts || parts->count > 15 || parts->exponent < -4 || parts->exponent >= 15) {
    const std::string_view general(
        text, static_cast<std::size_t>(
                  std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15).ptr - text));
    const auto point = general.find('.');
    if (point == std::string_view::npos) return Put(at, general);
    at = Put(at, general.substr(0, point));
    at = Put(at, separator);
    return Put(at, general.substr(point + 1));
  }
  return WritePartsAsFixed(at, *parts, separator);
}

}  // namespace

char* WriteInteger(char* at, std::int64_t value) {
  if (value >= 0 && value < 1'000'000'000) return WriteWhole(at, static_cast<std::uint32_t>(value));
  return std::to_chars(at, at + kMostIntegerBytes, value).ptr;
}

char* WriteGeneral(char* at, double value, std::string_view separator) {
  if (char* end = WriteFewDecimals(at, value, separator)) return end;
  return WriteAnyGeneral(at, value, separator);
}

void AppendGeneral(std::string& out, double value, std::string_view separator) {
  const std::size_t start = out.size();
  out.resize(start + kMostGeneralBytes + separator.size());
  out.resize(static_cast<std::size_t>(WriteGeneral(out.data() + start, value, separator) - out.data()));
}
