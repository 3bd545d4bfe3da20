#ifndef ZEFO_MANAGER_MOMENT_TEXT_H
#define ZEFO_MANAGER_MOMENT_TEXT_H

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cell_formats.h"
#include "digit_pairs.h"

// A day of the proleptic Gregorian calendar.
struct CivilDate {
  int year = 1970;
  int month = 1;
  int day = 1;
  int weekday = 4;  // Monday 1 to Sunday 7
};
CivilDate CivilDateOfJulianDay(std::int64_t julianDay);

struct TimeOfDay {
  int hour = 0;
  int minute = 0;
  int second = 0;
  int msec = 0;
};
TimeOfDay TimeOfDayOfMsecs(int msecsSinceMidnight);

// A date or time pattern in the letters of Qt's locale formats, read once:
// d dd ddd dddd, M MM MMM MMMM, yy yyyy, h hh H HH, m mm, s ss, z zzz,
// AP ap Ap A a; text in single quotes as it stands, '' for a quote; any
// other character as it stands. A letter repeated more often than it has a
// meaning for starts over (ddddd is dddd, then d).
class MomentPattern {
 public:
  explicit MomentPattern(std::string_view pattern);

  void Append(std::string& out, const CivilDate& date, const TimeOfDay& time, const CellFormats& formats) const;

  // A time pattern of literals and two-digit hours (of 24), minutes and
  // seconds, in the digits 0 to 9, writes every time at the same length:
  // its text with each field's two digits put in their place.
  struct FixedTimeLayout {
    enum class Unit : std::uint8_t { Hour, Minute, Second };
    struct Digits {
      std::size_t at;
      Unit unit;
    };
    std::string text;  // the literals, with "00" where each field goes
    std::vector<Digits> digits;
  };
  // The layout of such a pattern; none for any other.
  std::optional<FixedTimeLayout> FixedTimeLayoutOf(const CellFormats& formats) const;

 private:
  enum class Field : std::uint8_t {
    Literal,
    Day,
    Day2,
    ShortDay,
    LongDay,
    Month,
    Month2,
    ShortMonth,
    LongMonth,
    Year2,
    Year4,
    Hour,
    Hour2,
    Hour24,
    Hour24_2,
    Minute,
    Minute2,
    Second,
    Second2,
    Msec,
    Msec3,
    AmPmUpper,
    AmPmLower,
    AmPm,
  };
  struct Piece {
    Field field;
    std::string literal;
  };

  std::vector<Piece> pieces_;
  bool twelveHours_ = false;
};

// The text of a table moment (milliseconds since the start of Julian day 0)
// as the cells show it: the date, and unless it is exactly midnight a blank
// and the time. Neighbouring records share their day, made once. A time of
// fixed layout takes its digits from a table of pairs; any other is made
// once per second of the day, as a long log repeats them all.
class MomentTexts {
 public:
  static constexpr std::int64_t kMsecsPerDay = 86'400'000;

  explicit MomentTexts(CellFormats formats);

  void Append(std::string& out, std::int64_t moment);
  // The same as the date's text and the time's, none at midnight; both stay
  // valid until the next call.
  struct Parts {
    std::string_view date, time;
    bool withTime = false;
  };
  Parts PartsOf(std::int64_t moment) {
    // Inline, the common case: a whole second, not midnight, of the day
    // asked for last, in a time of fixed layout.
    const std::uint64_t msecs = static_cast<std::uint64_t>(moment) - static_cast<std::uint64_t>(cachedDayStart_);
    if (fixedTimeOfDay_ && msecs - 1 < static_cast<std::uint64_t>(kMsecsPerDay) - 1 && msecs % 1000 == 0) {
      return {cachedDayText_, FixedTime(static_cast<int>(msecs / 1000)), true};
    }
    return PartsOfAnyMoment(moment);
  }
  // Starts loading the time text of a moment PartsOf will soon be asked
  // for: a log's neighbouring rows are minutes apart, so their texts lie
  // far apart in the cache of every second.
  void Prefetch(std::int64_t moment) const;
  // Whether Prefetch does anything: false for times of fixed layout.
  bool CachesSeconds() const { return !fixedTime_; }
  const CellFormats& Formats() const { return formats_; }

 private:
  Parts PartsOfAnyMoment(std::int64_t moment);
  // The time of a second of the day in the fixed layout.
  std::string_view FixedTime(int second) {
    const int values[] = {second / 3600, second / 60 % 60, second % 60};  // in the order of Unit
    for (const MomentPattern::FixedTimeLayout::Digits& digits : fixedTime_->digits) {
      std::memcpy(&fixedTimeText_[digits.at], kDigitPairs + 2 * values[static_cast<std::size_t>(digits.unit)], 2);
    }
    return fixedTimeText_;
  }

  CellFormats formats_;
  MomentPattern date_;
  MomentPattern time_;
  std::optional<std::int64_t> cachedDay_;
  std::int64_t cachedDayStart_ = 0;  // of cachedDay_, in milliseconds
  bool fixedTimeOfDay_ = false;      // a day is cached, and times have a fixed layout
  std::string cachedDayText_;
  std::optional<MomentPattern::FixedTimeLayout> fixedTime_;
  std::string fixedTimeText_;  // the last whole second's time, of fixed layout
  std::vector<std::string> secondTexts_;
  std::string msecText_;  // the time of the last moment with milliseconds
};

#endif
