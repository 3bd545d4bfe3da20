#include "scale_record_fields.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "number_text.h"
#include "zefoscale.h"

namespace {

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  return text;
}

// Reads 1 to maxDigits decimal digits off the front of `text`.
bool TakeNumber(std::string_view& text, int maxDigits, int& value) {
  std::size_t length = 0;
  while (length < text.size() && length < static_cast<std::size_t>(maxDigits) && text[length] >= '0' &&
         text[length] <= '9') {
    ++length;
  }
  if (length == 0 || (length < text.size() && text[length] >= '0' && text[length] <= '9')) return false;
  value = 0;
  for (std::size_t i = 0; i < length; ++i) value = value * 10 + (text[i] - '0');
  text.remove_prefix(length);
  return true;
}

bool TakeChar(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

// The shortest decimal text that reads back as this float, which is what
// the scale wrote, in fixed notation: 1e20 as 1 and twenty zeros.
std::string ShortestFixed(float value) {
  char scientific[32];
  const char* end = std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific).ptr;
  const std::string_view text(scientific, static_cast<std::size_t>(end - scientific));
  std::string out;
  if (!AppendScientificAsFixed(out, text, ".")) out = text;
  return out;
}

// Adds one in the last place of a decimal text, carrying to the left.
void AddOneInLastPlace(std::string& text) {
  const std::size_t first = text.front() == '-' ? 1 : 0;
  for (std::size_t i = text.size(); i-- > first;) {
    if (text[i] == '.') continue;
    if (text[i] != '9') {
      ++text[i];
      return;
    }
    text[i] = '0';
  }
  text.insert(first, 1, '1');
}

// A fixed decimal text rounded half up to `places` digits after its point
// and read as a double, all in integers: the digits and the power of ten
// are exact doubles, so their quotient is the correctly rounded value that
// reading the rounded text gives. Empty when the digits do not fit.
std::optional<double> RoundedDecimalText(std::string_view text, std::size_t places) {
  constexpr std::size_t kMostDigits = 15;          // below 2^53
  constexpr std::size_t kMostFractionDigits = 19;  // 10^19 still an exact double and a 64-bit integer
  static constexpr std::array<double, kMostFractionDigits + 1> kPowersOfTen = {
      1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19};
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  std::uint64_t digits = 0;
  std::size_t count = 0;
  std::size_t fractionDigits = 0;
  bool point = false;
  for (const char c : text) {
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9') return std::nullopt;
    digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
    if (digits != 0 && ++count > kMostDigits) return std::nullopt;
    if (point && ++fractionDigits > kMostFractionDigits) return std::nullopt;
  }
  if (fractionDigits > places) {
    const std::size_t dropped = fractionDigits - places;
    std::uint64_t divisor = 1;
    for (std::size_t i = 1; i < dropped; ++i) divisor *= 10;
    const bool roundUp = (digits / divisor) % 10 >= 5;
    digits = digits / divisor / 10 + (roundUp ? 1 : 0);
    fractionDigits = places;
  }
  const double magnitude = static_cast<double>(digits) / kPowersOfTen[fractionDigits];
  return negative ? -magnitude : magnitude;
}

// The next float above a finite non-negative one, as std::nextafter
// towards infinity gives it, without the call: the next bit pattern.
float NextFloatUp(float nonNegative) { return std::bit_cast<float>(std::bit_cast<std::uint32_t>(nonNegative) + 1); }

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

bool IsDate(int year, int month, int day) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1 || month < 1 || month > 12 || day < 1) return false;
  return day <= kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

// The value of `count` digits at `at`; -1 when any is no digit.
int DigitsAt(std::string_view text, std::size_t at, std::size_t count) {
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    const unsigned digit = static_cast<unsigned char>(text[i]) - unsigned{'0'};
    if (digit > 9) return -1;
    value = value * 10 + static_cast<int>(digit);
  }
  return value;
}

std::int64_t JulianDayOf(int year, int month, int day) {
  const std::int64_t a = (14 - month) / 12;
  const std::int64_t y = std::int64_t{year} + 4800 - a;
  const std::int64_t m = month + 12 * a - 3;
  return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32'045;
}

}  // namespace

const char* UnitName(int unitCode) {
  switch (unitCode) {
    case kUnitCt:
      return "ct";
    case kUnitMg:
      return "mg";
    case kUnitG:
      return "g";
    case kUnitKg:
      return "kg";
    case kUnitLb:
      return "lb";
    case kUnitOz:
      return "oz";
    case kUnitOzt:
      return "ozt";
    case kUnitGr:
      return "gr";
    case kUnitDwt:
      return "dwt";
    case kUnitN:
      return "N";
    default:
      return "";
  }
}

std::int64_t ScaleJulianDay(std::string_view text) {
  // The scale writes yyyy-mm-dd: read straight from the digits' places.
  if (text.size() == 10 && text[4] == '-' && text[7] == '-') {
    const int year = DigitsAt(text, 0, 4);
    const int month = DigitsAt(text, 5, 2);
    const int day = DigitsAt(text, 8, 2);
    if (year >= 0 && month >= 0 && day >= 0) {
      return IsDate(year, month, day) ? JulianDayOf(year, month, day) : JulianDayOf(1970, 1, 1);
    }
  }
  text = Trimmed(text);
  int year = 0;
  int month = 0;
  int day = 0;
  const std::size_t yearDigits = text.find('-');
  const bool read = TakeNumber(text, 4, year) && TakeChar(text, '-') && TakeNumber(text, 2, month) &&
                    TakeChar(text, '-') && TakeNumber(text, 2, day) && text.empty();
  // A year of one or two digits belongs to this century.
  if (read && yearDigits <= 2) year += 2000;
  return read && IsDate(year, month, day) ? JulianDayOf(year, month, day) : JulianDayOf(1970, 1, 1);
}

std::int64_t ScaleDayReader::JulianDay(std::string_view text) {
  if (lastSize_ <= kLongest && text == std::string_view(lastText_, lastSize_)) return lastDay_;
  lastDay_ = ScaleJulianDay(text);
  lastSize_ = text.size() <= kLongest ? text.size() : kLongest + 1;
  if (lastSize_ <= kLongest) std::copy(text.begin(), text.end(), lastText_);
  return lastDay_;
}

int ScaleMsecsOfDay(std::string_view text) {
  // The scale writes hh:mm:ss: read straight from the digits' places; a
  // time out of range takes the long way, which says why.
  if (text.size() == 8 && text[2] == ':' && text[5] == ':') {
    const int hour = DigitsAt(text, 0, 2);
    const int minute = DigitsAt(text, 3, 2);
    const int second = DigitsAt(text, 6, 2);
    if (hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59) {
      return ((hour * 60 + minute) * 60 + second) * 1000;
    }
  }
  const std::string_view original = text;
  text = Trimmed(text);
  if (text.empty()) return 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int msec = 0;
  bool read = TakeNumber(text, 2, hour);
  if (read && TakeChar(text, ':')) {
    read = TakeNumber(text, 2, minute);
    if (read && TakeChar(text, ':')) read = TakeNumber(text, 2, second);
    if (read && TakeChar(text, '.')) read = TakeNumber(text, 3, msec);
  }
  if (!read || !text.empty() || hour > 23 || minute > 59 || second > 59) {
    throw std::invalid_argument("'" + std::string(original) + "' is not a time of day");
  }
  return ((hour * 60 + minute) * 60 + second) * 1000 + msec;
}

double RoundDecimalText(float value, int decimals) {
  if (!std::isfinite(value)) return value;
  const std::size_t places = decimals > 0 ? static_cast<std::size_t>(decimals) : 0;
  // Below 2^24 every digit of the fixed form is one the scale wrote.
  std::string text;
  char fixed[64];
  if (std::fabs(value) < 16'777'216.0f) {
    char* const end = std::to_chars(fixed, fixed + sizeof fixed, value, std::chars_format::fixed).ptr;
    if (const auto rounded =
            RoundedDecimalText(std::string_view(fixed, static_cast<std::size_t>(end - fixed)), places)) {
      return *rounded + 0.0;  // no negative zero
    }
    text.assign(fixed, end);
  } else {
    text = ShortestFixed(value);
  }
  const auto point = text.find('.');
  if (point != std::string::npos && text.size() - point - 1 > places) {
    const bool roundUp = text[point + places + 1] >= '5';
    text.resize(places == 0 ? point : point + places + 1);
    if (roundUp) AddOneInLastPlace(text);
  }
  double rounded = 0;
  std::from_chars(text.data(), text.data() + text.size(), rounded);
  return rounded + 0.0;  // no negative zero
}

double RoundToDecimals(float value, int decimals) {
  static constexpr std::array<double, 7> kScales = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
  const auto places = static_cast<std::size_t>(std::max(decimals, 0));
  const float magnitude = std::fabs(value);
  // NaN and the infinities fail the comparison and take the long way.
  if (places < kScales.size() && magnitude < 16'777'216.0f) {
    const double scale = kScales[places];
    const double scaled = static_cast<double>(magnitude) * scale;
    const double below = std::floor(scaled);
    // The float's shortest decimal text, which the long way rounds, lies
    // within half the float's spacing of its value; the product above adds
    // one rounding of its own. Farther than that from a half, the value and
    // its text round the same way.
    const double margin = static_cast<double>(NextFloatUp(magnitude) - magnitude) * scale + scaled * 0x1p-50;
    if (std::fabs(scaled - below - 0.5) > margin) {
      const double whole = scaled - below > 0.5 ? below + 1 : below;
      return (value < 0 ? -whole : whole) / scale + 0.0;  // no negative zero
    }
  }
  return RoundDecimalText(value, decimals);
}
