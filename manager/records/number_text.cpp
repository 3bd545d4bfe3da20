#include "number_text.h"

#include <charconv>
#include <cstdint>
#include <optional>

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

void AppendPartsAsFixed(std::string& out, const ScientificParts& parts, std::string_view separator) {
  if (parts.negative) out += '-';
  const std::string_view all(parts.digits, parts.count);
  if (parts.exponent < 0) {
    out += '0';
    out += separator;
    out.append(static_cast<std::size_t>(-parts.exponent - 1), '0');
    out += all;
    return;
  }
  const auto whole = static_cast<std::size_t>(parts.exponent) + 1;
  if (parts.count <= whole) {
    out += all;
    out.append(whole - parts.count, '0');
    return;
  }
  out += all.substr(0, whole);
  out += separator;
  out += all.substr(whole);
}

}  // namespace

bool AppendScientificAsFixed(std::string& out, std::string_view scientific, std::string_view separator) {
  const auto parts = SplitScientific(scientific);
  if (!parts) return false;
  AppendPartsAsFixed(out, *parts, separator);
  return true;
}

namespace {

// A number of at most nine whole digits and at most six decimals, as a
// scale's masses are, laid out by a digit loop. With no more than 15 digits
// in all, the decimals that read back as the value are the shortest ones,
// hence exactly what the general form prints. False, appending nothing, for
// any other number.
bool AppendFewDecimals(std::string& out, double value, std::string_view separator) {
  constexpr int kMostDecimals = 6;
  static constexpr double kScales[kMostDecimals + 1] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};
  const double magnitude = value < 0 ? -value : value;
  if (!(magnitude >= 1e-4 && magnitude < 1e9)) return false;  // NaN too
  for (int decimals = 0; decimals <= kMostDecimals; ++decimals) {
    // Below 2^50 the product is within an eighth of the digits it stands
    // for, so rounding finds them; the quotient tells whether they read back.
    const auto digits = static_cast<std::uint64_t>(magnitude * kScales[decimals] + 0.5);
    if (static_cast<double>(digits) / kScales[decimals] != magnitude) continue;
    char text[16];
    char* end = text + sizeof text;
    char* at = end;
    std::uint64_t rest = digits;
    for (int place = 0; place < decimals; ++place, rest /= 10) *--at = static_cast<char>('0' + rest % 10);
    const std::string_view fraction(at, static_cast<std::size_t>(end - at));
    end = at;
    do {
      *--at = static_cast<char>('0' + rest % 10);
      rest /= 10;
    } while (rest != 0);
    if (value < 0) out += '-';
    out.append(at, end);
    if (decimals > 0) {
      out += separator;
      out += fraction;
    }
    return true;
  }
  return false;
}

}  // namespace

void AppendGeneral(std::string& out, double value, std::string_view separator) {
  if (AppendFewDecimals(out, value, separator)) return;
  // The shortest digits that read back as the value are what 15 significant
  // digits print whenever there are no more than 15 of them; laying them out
  // by hand is much quicker than printing with a precision.
  char text[64];
  const char* end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific).ptr;
  const auto parts = SplitScientific(std::string_view(text, static_cast<std::size_t>(end - text)));
  if (!parts || parts->count > 15 || parts->exponent < -4 || parts->exponent >= 15) {
    const auto start = out.size();
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15);
    out.append(text, result.ptr);
    ReplaceDecimalPoint(out, start, separator);
    return;
  }
  AppendPartsAsFixed(out, *parts, separator);
}
