#include "record_reading.h"

#include <array>
#include <charconv>
#include <cmath>
#include <exception>
#include <optional>
#include <stdexcept>

#include "record_formats.h"
#include "record_table.h"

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

// The library's texts are in the system's 8-bit encoding; the table keeps
// UTF-8. An ASCII text is viewed as it is, any other converted into `converted`.
std::string_view Utf8OfLocal(const char* text, std::string& converted) {
  if (text == nullptr) return {};
  const std::string_view bytes(text);
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      converted = QString::fromLocal8Bit(text).toStdString();
      return converted;
    }
  }
  return bytes;
}

void AddColumnForTag(std::vector<ColumnDef>& columns, const QString& tag, const ColumnTitles& titles) {
  struct TagColumn {
    const char* tag;
    const QString ColumnTitles::* title;
    ColumnType type;
  };
  static const std::array<TagColumn, 9> kTags = {{
      {"TIME", &ColumnTitles::dateTime, ColumnType::DateTime},
      {"NET", &ColumnTitles::net, ColumnType::Double},
      {"GROSS", &ColumnTitles::gross, ColumnType::Double},
      {"TARE", &ColumnTitles::tare, ColumnType::Double},
      {"NUM", &ColumnTitles::number, ColumnType::Text16},
      {"USER_ID", &ColumnTitles::userId, ColumnType::Text16},
      {"PROD_ID", &ColumnTitles::productId, ColumnType::Text16},
      {"UNIT", &ColumnTitles::unit, ColumnType::Text16},
      {"STB", &ColumnTitles::stability, ColumnType::Text16},
  }};
  if (tag == u"REC_ID") {
    columns.push_back({QStringLiteral("RecID"), ColumnType::Int64});
    return;
  }
  for (const auto& known : kTags) {
    if (tag == QLatin1String(known.tag)) {
      columns.push_back({titles.*known.title, known.type});
      return;
    }
  }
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

const char* UnitName(int unitCode) {
  switch (unitCode) {
    case kUnitCt: return "ct";
    case kUnitMg: return "mg";
    case kUnitG: return "g";
    case kUnitKg: return "kg";
    case kUnitLb: return "lb";
    case kUnitOz: return "oz";
    case kUnitOzt: return "ozt";
    case kUnitGr: return "gr";
    case kUnitDwt: return "dwt";
    case kUnitN: return "N";
    default: return "";
  }
}

}  // namespace

int ProgressPercent(double fraction) {
  const double percent = 100 * fraction;
  if (!(percent > 0)) return 0;
  return percent >= 100 ? 100 : static_cast<int>(percent);
}

QString UnitText(int unitCode) { return QString::fromLatin1(UnitName(unitCode)); }

QDate ScaleDate(std::string_view text) {
  text = Trimmed(text);
  int year = 0;
  int month = 0;
  int day = 0;
  const std::size_t yearDigits = text.find('-');
  const bool read = TakeNumber(text, 4, year) && TakeChar(text, '-') && TakeNumber(text, 2, month) &&
                    TakeChar(text, '-') && TakeNumber(text, 2, day) && text.empty();
  // A year of one or two digits belongs to this century.
  if (read && yearDigits <= 2) year += 2000;
  const QDate date(year, month, day);
  return read && date.isValid() ? date : QDate(1970, 1, 1);
}

QString ScaleDateToText(std::string_view text, const QLocale& locale) {
  return locale.toString(ScaleDate(text), UserDateFormat(locale));
}

QTime ScaleTimeOfDay(std::string_view text) {
  const std::string_view original = text;
  text = Trimmed(text);
  if (text.empty()) return QTime(0, 0);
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
  const QTime time(hour, minute, second, msec);
  if (!read || !text.empty() || !time.isValid()) {
    throw std::invalid_argument("'" + std::string(original) + "' is not a time of day");
  }
  return time;
}

double RoundToDecimals(float value, int decimals) {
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

std::vector<ColumnDef> BuildColumns(const QString& headerLine, const ColumnTitles& titles) {
  std::vector<ColumnDef> columns;
  QString rest = headerLine;
  for (qsizetype separator = rest.indexOf(u';'); separator >= 0; separator = rest.indexOf(u';')) {
    AddColumnForTag(columns, rest.left(separator), titles);
    rest = rest.mid(separator + 1);
  }
  if (rest.isEmpty()) return columns;
  while (!rest.isEmpty() && rest.back().isSpace()) rest.chop(1);
  if (rest.contains(QStringLiteral("STB"), Qt::CaseInsensitive)) {
    columns.push_back({titles.stability, ColumnType::Text16});
    rest.remove(QStringLiteral("STB"));
  }
  if (!rest.isEmpty()) columns.push_back({rest, ColumnType::Text16});
  return columns;
}

void AppendRecord(RecordTable& table, const AlibiRecord& record, const StabilityTexts& stability,
                  const QLocale& locale) {
  if (table.ColumnCount() < kRecordPositions) {
    throw std::logic_error("the table has " + std::to_string(table.ColumnCount()) +
                                " columns, a record needs " + std::to_string(kRecordPositions));
  }
  const int decimals = record.decimals;
  char numberText[16];
  const std::string_view number(
      numberText, static_cast<std::size_t>(
                      std::to_chars(numberText, numberText + sizeof numberText, record.number).ptr - numberText));
  std::string convertedUserId;
  std::string convertedProductId;
  const std::string_view userId = Utf8OfLocal(record.userId, convertedUserId);
  const std::string_view productId = Utf8OfLocal(record.productId, convertedProductId);
  const std::array<CellValue, kRecordPositions> cells = {
      CellValue::Integer(record.recordNumber),
      CellValue::Moment(LocalMoment::FromDateTime(ScaleDate(record.date == nullptr ? "" : record.date),
                                                  ScaleTimeOfDay(record.time == nullptr ? "" : record.time))),
      CellValue::Text(number),
      CellValue::Text(userId),
      CellValue::Text(productId),
      CellValue::Real(RoundToDecimals(record.net, decimals), decimals),
      CellValue::Real(RoundToDecimals(record.gross, decimals), decimals),
      CellValue::Real(RoundToDecimals(record.tare, decimals), decimals),
      CellValue::Text(UnitName(record.unit)),
      CellValue::Text(record.stable ? stability.yes : stability.no),
  };
  table.BeginRow();
  try {
    for (int position = 0; position < kRecordPositions; ++position) {
      table.SetCell(position, cells[static_cast<std::size_t>(position)], locale);
    }
  } catch (...) {
    table.CancelRow();
    throw;
  }
  table.PostRow();
}

RecordFiller::RecordFiller(CZEFOScaleInterface& scale, RecordTable& table, std::int64_t expected,
                           StabilityTexts stability, const QLocale& locale)
    : scale_(scale),
      table_(table),
      expected_(expected),
      next_(expected),
      stability_(std::move(stability)),
      locale_(locale) {
  if (expected_ > 0) table_.Reserve(table_.RowCount() + static_cast<std::size_t>(expected_));
}

bool RecordFiller::FillSome(std::int64_t count) {
  for (; count > 0 && next_ >= 1; --count, --next_) {
    try {
      AppendRecord(table_, scale_.GetAlibiRecord(next_), stability_, locale_);
    } catch (const std::invalid_argument& error) {
      ++unreadable_;
      lastError_ = error.what();
    } catch (const std::out_of_range& error) {
      ++unreadable_;
      lastError_ = error.what();
    }
  }
  return Done();
}

double RecordFiller::Fraction() const {
  if (expected_ <= 0) return 0;
  return static_cast<double>(expected_ - std::max<std::int64_t>(next_, 0)) / static_cast<double>(expected_);
}
