#ifndef ZEFO_MANAGER_SCALE_RECORD_FIELDS_H
#define ZEFO_MANAGER_SCALE_RECORD_FIELDS_H

#include <cstddef>
#include <cstdint>
#include <string_view>

// A record's fields as the table takes them, in plain C++.

// The Julian day of a record's date text read as year-month-day (a year of
// one or two digits in this century); 1 January 1970 when it cannot be read.
std::int64_t ScaleJulianDay(std::string_view text);
// Reads dates as ScaleJulianDay does, remembering the last text read: the
// records of a log share their day with their neighbours.
class ScaleDayReader {
 public:
  std::int64_t JulianDay(std::string_view text);

 private:
  static constexpr std::size_t kLongest = 16;  // longer texts are read afresh each time
  char lastText_[kLongest] = {};
  std::size_t lastSize_ = kLongest + 1;  // no text read yet
  std::int64_t lastDay_ = 0;
};
// The milliseconds since midnight of a record's time text: 0 when it holds
// nothing; throws std::invalid_argument when its digits form no time.
int ScaleMsecsOfDay(std::string_view text);

// A mass rounded to as many decimal places as the record gives (none when
// it gives 0 or fewer). Rounds the number as the scale wrote it, halves
// away from zero. Most masses lie nowhere near halfway between two
// roundings and are rounded straight from the float; the others take the
// long way of RoundDecimalText.
double RoundToDecimals(float value, int decimals);
// The same rounding done on the float's shortest decimal text, for every
// value: slower, and what the quick way must always agree with.
double RoundDecimalText(float value, int decimals);

// The unit code's text ("kg", ...); empty for a code without one.
const char* UnitName(int unitCode);

#endif
