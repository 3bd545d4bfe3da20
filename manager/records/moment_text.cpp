#include "moment_text.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "digit_pairs.h"

namespace {

constexpr std::int64_t kMsecsPerDay = MomentTexts::kMsecsPerDay;
constexpr int kSecondsPerDay = 86'400;

std::size_t RepeatCount(std::string_view pattern, std::size_t from) {
  std::size_t count = 1;
  while (from + count < pattern.size() && pattern[from + count] == pattern[from]) ++count;
  return count;
}

// The text after an opening quote, up to its closing one; '' inside stands
// for a quote, as does '' right away. A pattern that never closes its quote
// quotes to its end.
std::string QuotedText(std::string_view pattern, std::size_t& at) {
  if (at + 1 < pattern.size() && pattern[at + 1] == '\'') {
    at += 2;
    return "'";
  }
  std::string text;
  ++at;
  while (at < pattern.size()) {
    if (pattern[at] == '\'') {
      if (at + 1 < pattern.size() && pattern[at + 1] == '\'') {
        text += '\'';
        at += 2;
        continue;
      }
      ++at;
      return text;
    }
    text += pattern[at++];
  }
  return text;
}

void AppendNumber(std::string& out, int value, int width, const CellFormats& formats) {
  char digits[12];
  int count = 0;
  unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  do {
    digits[count++] = static_cast<char>(magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) out += '-';
  for (int pad = count; pad < width; ++pad) out += formats.digits[0];
  while (count > 0) out += formats.digits[static_cast<std::size_t>(digits[--count])];
}

}  // namespace

CivilDate CivilDateOfJulianDay(std::int64_t julianDay) {
  // Richards' algorithm for the proleptic Gregorian calendar.
  const std::int64_t a = julianDay + 32'044;
  const std::int64_t b = (4 * a + 3) / 146'097;
  const std::int64_t c = a - 146'097 * b / 4;
  const std::int64_t d = (4 * c + 3) / 1461;
  const std::int64_t e = c - 1461 * d / 4;
  const std::int64_t m = (5 * e + 2) / 153;
  CivilDate date;
  date.day = static_cast<int>(e - (153 * m + 2) / 5 + 1);
  date.month = static_cast<int>(m + 3 - 12 * (m / 10));
  date.year = static_cast<int>(100 * b + d - 4800 + m / 10);
  date.weekday = static_cast<int>(((julianDay % 7) + 7) % 7) + 1;
  return date;
}

TimeOfDay TimeOfDayOfMsecs(int msecsSinceMidnight) {
  return {msecsSinceMidnight / 3'600'000, msecsSinceMidnight / 60'000 % 60, msecsSinceMidnight / 1000 % 60,
          msecsSinceMidnight % 1000};
}

MomentPattern::MomentPattern(std::string_view pattern) {
  const auto literal = [this](std::string text) {
    if (!pieces_.empty() && pieces_.back().field == Field::Literal) {
      pieces_.back().literal += text;
    } else {
      pieces_.push_back({Field::Literal, std::move(text)});
    }
  };
  const auto field = [this](Field which) { pieces_.push_back({which, {}}); };
  for (std::size_t at = 0; at < pattern.size();) {
    const char c = pattern[at];
    if (c == '\'') {
      literal(QuotedText(pattern, at));
      continue;
    }
    std::size_t repeat = RepeatCount(pattern, at);
    switch (c) {
      case 'd':
        repeat = std::min<std::size_t>(repeat, 4);
        field(repeat == 1 ? Field::Day : repeat == 2 ? Field::Day2 : repeat == 3 ? Field::ShortDay : Field::LongDay);
        break;
      case 'M':
        repeat = std::min<std::size_t>(repeat, 4);
        field(repeat == 1   ? Field::Month
              : repeat == 2 ? Field::Month2
              : repeat == 3 ? Field::ShortMonth
                            : Field::LongMonth);
        break;
      case 'y':
        if (repeat >= 4) {
          repeat = 4;
          field(Field::Year4);
        } else if (repeat >= 2) {
          repeat = 2;
          field(Field::Year2);
        } else {
          literal("y");
        }
        break;
      case 'h':
        repeat = std::min<std::size_t>(repeat, 2);
        field(repeat == 1 ? Field::Hour : Field::Hour2);
        break;
      case 'H':
        repeat = std::min<std::size_t>(repeat, 2);
        field(repeat == 1 ? Field::Hour24 : Field::Hour24_2);
        break;
      case 'm':
        repeat = std::min<std::size_t>(repeat, 2);
        field(repeat == 1 ? Field::Minute : Field::Minute2);
        break;
      case 's':
        repeat = std::min<std::size_t>(repeat, 2);
        field(repeat == 1 ? Field::Second : Field::Second2);
        break;
      case 'z':
        repeat = repeat >= 3 ? 3 : 1;
        field(repeat == 1 ? Field::Msec : Field::Msec3);
        break;
      case 'a':
      case 'A': {
        const bool pair = at + 1 < pattern.size() && (pattern[at + 1] == 'p' || pattern[at + 1] == 'P');
        repeat = pair ? 2 : 1;
        const char second = pair ? pattern[at + 1] : c == 'A' ? 'P' : 'p';
        twelveHours_ = true;
        if (c == 'A' && second == 'P') {
          field(Field::AmPmUpper);
        } else if (c == 'a' && second == 'p') {
          field(Field::AmPmLower);
        } else {
          field(Field::AmPm);
        }
        break;
      }
      default:
        repeat = 1;
        literal(std::string(1, c));
    }
    at += repeat;
  }
}

void MomentPattern::Append(std::string& out, const CivilDate& date, const TimeOfDay& time,
                           const CellFormats& formats) const {
  const bool morning = time.hour < 12;
  const int hour12 = time.hour % 12 == 0 ? 12 : time.hour % 12;
  const int hour = twelveHours_ ? hour12 : time.hour;
  for (const Piece& piece : pieces_) {
    switch (piece.field) {
      case Field::Literal:
        out += piece.literal;
        break;
      case Field::Day:
        AppendNumber(out, date.day, 1, formats);
        break;
      case Field::Day2:
        AppendNumber(out, date.day, 2, formats);
        break;
      case Field::ShortDay:
        out += formats.shortDays[static_cast<std::size_t>(date.weekday - 1)];
        break;
      case Field::LongDay:
        out += formats.longDays[static_cast<std::size_t>(date.weekday - 1)];
        break;
      case Field::Month:
        AppendNumber(out, date.month, 1, formats);
        break;
      case Field::Month2:
        AppendNumber(out, date.month, 2, formats);
        break;
      case Field::ShortMonth:
        out += formats.shortMonths[static_cast<std::size_t>(date.month - 1)];
        break;
      case Field::LongMonth:
        out += formats.longMonths[static_cast<std::size_t>(date.month - 1)];
        break;
      case Field::Year2:
        AppendNumber(out, ((date.year % 100) + 100) % 100, 2, formats);
        break;
      case Field::Year4:
        AppendNumber(out, date.year, 4, formats);
        break;
      case Field::Hour:
        AppendNumber(out, hour, 1, formats);
        break;
      case Field::Hour2:
        AppendNumber(out, hour, 2, formats);
        break;
      case Field::Hour24:
        AppendNumber(out, time.hour, 1, formats);
        break;
      case Field::Hour24_2:
        AppendNumber(out, time.hour, 2, formats);
        break;
      case Field::Minute:
        AppendNumber(out, time.minute, 1, formats);
        break;
      case Field::Minute2:
        AppendNumber(out, time.minute, 2, formats);
        break;
      case Field::Second:
        AppendNumber(out, time.second, 1, formats);
        break;
      case Field::Second2:
        AppendNumber(out, time.second, 2, formats);
        break;
      case Field::Msec3:
        AppendNumber(out, time.msec, 3, formats);
        break;
      case Field::Msec: {
        // A fraction of the second: 200 ms is "2", 2 ms "002".
        int msec = time.msec;
        int width = 3;
        for (int dropped = 0; dropped < 2 && msec % 10 == 0; ++dropped, msec /= 10, --width) {
        }
        AppendNumber(out, msec, width, formats);
        break;
      }
      case Field::AmPmUpper:
        out += morning ? formats.amUpper : formats.pmUpper;
        break;
      case Field::AmPmLower:
        out += morning ? formats.amLower : formats.pmLower;
        break;
      case Field::AmPm:
        out += morning ? formats.am : formats.pm;
        break;
    }
  }
}

std::optional<MomentPattern::FixedTimeLayout> MomentPattern::FixedTimeLayoutOf(const CellFormats& formats) const {
  for (std::size_t digit = 0; digit < formats.digits.size(); ++digit) {
    if (formats.digits[digit] != std::string(1, static_cast<char>('0' + digit))) return std::nullopt;
  }
  FixedTimeLayout layout;
  const auto digits = [&layout](FixedTimeLayout::Unit unit) {
    layout.digits.push_back({layout.text.size(), unit});
    layout.text += "00";
  };
  for (const Piece& piece : pieces_) {
    switch (piece.field) {
      case Field::Literal:
        layout.text += piece.literal;
        break;
      case Field::Hour2:
      case Field::Hour24_2:
        if (twelveHours_) return std::nullopt;
        digits(FixedTimeLayout::Unit::Hour);
        break;
      case Field::Minute2:
        digits(FixedTimeLayout::Unit::Minute);
        break;
      case Field::Second2:
        digits(FixedTimeLayout::Unit::Second);
        break;
      default:
        return std::nullopt;
    }
  }
  return layout;
}

MomentTexts::MomentTexts(CellFormats formats)
    : formats_(std::move(formats)),
      date_(formats_.datePattern),
      time_(formats_.timePattern),
      fixedTime_(time_.FixedTimeLayoutOf(formats_)) {
  if (fixedTime_) fixedTimeText_ = fixedTime_->text;
}

void MomentTexts::Append(std::string& out, std::int64_t moment) {
  const Parts parts = PartsOf(moment);
  out += parts.date;
  if (!parts.withTime) return;
  out += ' ';
  out += parts.time;
}

namespace {

int MsecsOfDay(std::int64_t moment, std::int64_t& day) {
  day = moment >= 0 ? moment / kMsecsPerDay : (moment - kMsecsPerDay + 1) / kMsecsPerDay;
  return static_cast<int>(moment - day * kMsecsPerDay);
}

}  // namespace

void MomentTexts::Prefetch(std::int64_t moment) const {
  if (fixedTime_) return;
  std::int64_t day = 0;
  const int msecs = MsecsOfDay(moment, day);
  if (!secondTexts_.empty()) __builtin_prefetch(&secondTexts_[static_cast<std::size_t>(msecs / 1000)]);
}

MomentTexts::Parts MomentTexts::PartsOfAnyMoment(std::int64_t moment) {
  std::int64_t day = 0;
  const int msecs = MsecsOfDay(moment, day);
  if (!cachedDay_ || day != *cachedDay_) {
    cachedDay_ = day;
    cachedDayStart_ = day * kMsecsPerDay;
    fixedTimeOfDay_ = fixedTime_.has_value();
    cachedDayText_.clear();
    date_.Append(cachedDayText_, CivilDateOfJulianDay(day), {}, formats_);
  }
  if (msecs == 0) return {cachedDayText_, {}};
  const int second = msecs / 1000;
  if (fixedTime_ && second * 1000 == msecs) return {cachedDayText_, FixedTime(second), true};
  const TimeOfDay time = TimeOfDayOfMsecs(msecs);
  if (time.msec != 0) {
    msecText_.clear();
    time_.Append(msecText_, {}, time, formats_);
    return {cachedDayText_, msecText_, true};
  }
  if (secondTexts_.empty()) secondTexts_.resize(kSecondsPerDay);
  std::string& text = secondTexts_[static_cast<std::size_t>(second)];
  if (text.empty()) time_.Append(text, {}, time, formats_);
  return {cachedDayText_, text, true};
}
