#include "number_text.h"

#include <charconv>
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

void AppendGeneral(std::string& out, double value, std::string_view separator) {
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
