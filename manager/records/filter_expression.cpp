#include "filter_expression.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>
#include <optional>
#include <tuple>

#include "record_formats.h"
#include "record_table.h"

namespace {

const QString kJoiner = QStringLiteral(" and ");
const QString kLike = QStringLiteral(" like ");

// Reads one expression from left to right; the first thing it cannot read
// ends it with an error that says where.
class FilterParser {
 public:
  FilterParser(const QString& text, const std::vector<ColumnDef>& columns, const QLocale& locale)
      : text_(text), columns_(columns), locale_(locale) {}

  FilterParse Run() {
    FilterParse result;
    if (text_.isEmpty()) return result;
    while (true) {
      auto condition = Piece();
      if (!condition) break;
      result.conditions.push_back(std::move(*condition));
      if (AtEnd()) return result;
      if (!Take(kJoiner)) {
        Fail(QStringLiteral("expected \" and \""));
        break;
      }
    }
    result.conditions.clear();
    result.error = error_;
    return result;
  }

 private:
  std::optional<FilterCondition> Piece() {
    const qsizetype nameStart = pos_;
    while (!AtEnd() && (text_[pos_].isLetterOrNumber() || text_[pos_] == u'_')) ++pos_;
    const QString name = text_.mid(nameStart, pos_ - nameStart);
    if (name.isEmpty()) return Fail(QStringLiteral("expected a column name"));
    FilterCondition condition;
    condition.column = ColumnIndexIn(columns_, name);
    if (condition.column < 0) return Fail(QStringLiteral("no column named \"%1\"").arg(name));
    const ColumnType type = columns_[static_cast<std::size_t>(condition.column)].type;
    if (Take(QStringLiteral(">="))) {
      condition.test = FilterCondition::Test::AtLeast;
    } else if (Take(QStringLiteral("<="))) {
      condition.test = FilterCondition::Test::AtMost;
    } else if (Take(kLike)) {
      if (type != ColumnType::Text16) return Fail(QStringLiteral("\"like\" needs a text column"));
      return Pattern(std::move(condition));
    } else if (Take(QStringLiteral("="))) {
      if (type != ColumnType::Text16) return Fail(QStringLiteral("\"=\" needs a text column"));
      const auto quoted = Quoted();
      if (!quoted) return std::nullopt;
      condition.test = FilterCondition::Test::Equals;
      condition.text = quoted->toStdString();
      return condition;
    } else {
      return Fail(QStringLiteral("expected >=, <=, = or like"));
    }
    switch (type) {
      case ColumnType::DateTime:
        return MomentBound(std::move(condition));
      case ColumnType::Int64:
        return IntegerBound(std::move(condition));
      case ColumnType::Double:
        return RealBound(std::move(condition));
      case ColumnType::Text16:
        break;
    }
    return Fail(QStringLiteral("a text column takes only \"like\" and \"=\""));
  }

  std::optional<FilterCondition> Pattern(FilterCondition condition) {
    const auto quoted = Quoted();
    if (!quoted) return std::nullopt;
    if (quoted->size() < 2 || !quoted->startsWith(u'%') || !quoted->endsWith(u'%')) {
      return Fail(QStringLiteral("expected a pattern of the form '%text%'"));
    }
    condition.test = FilterCondition::Test::Contains;
    condition.text = quoted->mid(1, quoted->size() - 2).toStdString();
    return condition;
  }

  std::optional<FilterCondition> MomentBound(FilterCondition condition) {
    const auto quoted = Quoted();
    if (!quoted) return std::nullopt;
    const auto moment = ParseUserDateTime(*quoted, locale_);
    if (!moment) return Fail(QStringLiteral("\"%1\" is not a date and time").arg(*quoted));
    condition.integerBound = LocalMoment::FromDateTime(moment->date(), moment->time());
    return condition;
  }

  std::optional<FilterCondition> IntegerBound(FilterCondition condition) {
    const std::string digits = NumberText(false);
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), condition.integerBound);
    if (digits.empty() || result.ec != std::errc() || result.ptr != digits.data() + digits.size()) {
      return Fail(QStringLiteral("expected a whole number"));
    }
    return condition;
  }

  std::optional<FilterCondition> RealBound(FilterCondition condition) {
    const std::string number = NumberText(true);
    const auto result = std::from_chars(number.data(), number.data() + number.size(), condition.realBound);
    if (number.empty() || result.ec != std::errc() || result.ptr != number.data() + number.size()) {
      return Fail(QStringLiteral("expected a number"));
    }
    return condition;
  }

  // A number at the current place, as ASCII with '.' for the user's
  // decimal separator; empty when there is none.
  std::string NumberText(bool withFraction) {
    std::string number;
    if (Take(QStringLiteral("-"))) number += '-';
    if (!Digits(number)) return {};
    if (withFraction && Take(locale_.decimalPoint())) {
      number += '.';
      if (!Digits(number)) return {};
    }
    return number;
  }

  bool Digits(std::string& out) {
    const qsizetype start = pos_;
    while (!AtEnd() && text_[pos_] >= u'0' && text_[pos_] <= u'9') out += static_cast<char>(text_[pos_++].unicode());
    return pos_ > start;
  }

  // A text between apostrophes, a doubled apostrophe standing for one.
  std::optional<QString> Quoted() {
    if (!Take(QStringLiteral("'"))) {
      Fail(QStringLiteral("expected a quoted text"));
      return std::nullopt;
    }
    QString value;
    while (!AtEnd()) {
      const QChar c = text_[pos_++];
      if (c != u'\'') {
        value += c;
      } else if (Take(QStringLiteral("'"))) {
        value += u'\'';
      } else {
        return value;
      }
    }
    Fail(QStringLiteral("a quoted text is not closed"));
    return std::nullopt;
  }

  bool Take(const QString& expected) {
    if (QStringView(text_).sliced(pos_).startsWith(expected)) {
      pos_ += expected.size();
      return true;
    }
    return false;
  }

  bool AtEnd() const { return pos_ >= text_.size(); }

  std::nullopt_t Fail(const QString& what) {
    if (error_.isEmpty())
      error_ = QStringLiteral("filter \"%1\", at character %2: %3").arg(text_).arg(pos_ + 1).arg(what);
    return std::nullopt;
  }

  const QString& text_;
  const std::vector<ColumnDef>& columns_;
  const QLocale& locale_;
  qsizetype pos_ = 0;
  QString error_;
};

// Calls `use` with the condition's test of one row, chosen once for a whole
// pass, so that the test of a row is a load and a comparison. A text
// condition on a coded column is tested once per text, not once per row.
template <class Use>
void WithRowTest(const RecordTable& table, const FilterCondition& condition, Use&& use) {
  const int column = condition.column;
  const bool atLeast = condition.test == FilterCondition::Test::AtLeast;
  switch (condition.test) {
    case FilterCondition::Test::Contains:
    case FilterCondition::Test::Equals: {
      const bool contains = condition.test == FilterCondition::Test::Contains;
      const std::string_view wanted = condition.text;
      const auto meets = [contains, wanted](std::string_view text) {
        return contains ? text.find(wanted) != std::string_view::npos : text == wanted;
      };
      if (const std::vector<RecordTable::TextCode>* codes = table.Codes(column)) {
        std::vector<char> codeMeets(table.CodeCount(column));
        for (std::uint32_t code = 0; code < codeMeets.size(); ++code) {
          codeMeets[code] = meets(table.CodeText(column, static_cast<RecordTable::TextCode>(code))) ? 1 : 0;
        }
        use([&codeMeets, codes](std::uint32_t row) { return codeMeets[(*codes)[row]] != 0; });
      } else {
        use([&table, column, meets](std::uint32_t row) { return meets(table.TextAt(row, column)); });
      }
      return;
    }
    case FilterCondition::Test::AtLeast:
    case FilterCondition::Test::AtMost:
      break;
  }
  if (table.Columns()[static_cast<std::size_t>(column)].type == ColumnType::Double) {
    // NaN, an empty cell, fails either comparison.
    const double* values = table.Doubles(column).data();
    const double bound = condition.realBound;
    if (atLeast) {
      use([values, bound](std::uint32_t row) { return values[row] >= bound; });
    } else {
      use([values, bound](std::uint32_t row) { return values[row] <= bound; });
    }
    return;
  }
  const std::int64_t* values = table.Integers(column).data();
  const std::int64_t bound = condition.integerBound;
  constexpr std::int64_t empty = RecordTable::kNullInteger;
  if (atLeast) {
    use([values, bound](std::uint32_t row) { return values[row] != empty && values[row] >= bound; });
  } else {
    use([values, bound](std::uint32_t row) { return values[row] != empty && values[row] <= bound; });
  }
}

}  // namespace

FilterParse ParseFilterExpression(const QString& expression, const std::vector<ColumnDef>& columns,
                                  const QLocale& locale) {
  return FilterParser(expression, columns, locale).Run();
}

std::vector<std::uint32_t> RowsPassing(const RecordTable& table, const std::vector<FilterCondition>& conditions) {
  std::vector<std::uint32_t> rows;
  const auto rowCount = static_cast<std::uint32_t>(table.RowCount());
  if (conditions.empty()) {
    rows.resize(rowCount);
    std::iota(rows.begin(), rows.end(), 0u);
    return rows;
  }
  // One pass over the first condition's column, then each further
  // condition narrows what is left.
  WithRowTest(table, conditions.front(), [&](auto meets) {
    // Room for every row, so that the rows are never copied to grow.
    rows.reserve(rowCount);
    for (std::uint32_t row = 0; row < rowCount; ++row) {
      if (meets(row)) rows.push_back(row);
    }
  });
  for (std::size_t i = 1; i < conditions.size(); ++i) {
    WithRowTest(table, conditions[i],
                [&](auto meets) { std::erase_if(rows, [&](std::uint32_t row) { return !meets(row); }); });
  }
  return rows;
}

QString AddCondition(const QString& expression, bool flag, const QString& piece) {
  if (!flag) return expression;
  return expression.isEmpty() ? piece : expression + kJoiner + piece;
}

namespace {

QString Quote(QString text) { return u'\'' + text.replace(u'\'', QStringLiteral("''")) + u'\''; }

// The user's locale, refusing group separators: "1,500" typed in English
// by someone who meant a decimal comma would otherwise filter at 1500.
QLocale WithoutGroupSeparators(const QLocale& locale) {
  QLocale strict = locale;
  strict.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
  return strict;
}

// A mass bound as the filter writes it: six decimals and the user's
// separator. Empty for a text that is not a number of 0 or more.
std::optional<QString> MassBound(QString text, const QLocale& locale) {
  // A point or a comma, whichever the user's keyboard or habit gives, is
  // the decimal separator: masses here have no thousands to group.
  const QString separator = locale.decimalPoint();
  text.replace(u'.', separator).replace(u',', separator);
  // QLocale reads a number that ends in its separator ("150,"), as one
  // does while it is typed.
  bool ok = false;
  const double value = WithoutGroupSeparators(locale).toDouble(text, &ok);
  if (!ok || !std::isfinite(value) || value < 0) return std::nullopt;
  std::string bound;
  AppendFixed(bound, value, 6, DecimalSeparatorUtf8(locale));
  return QString::fromStdString(bound);
}

std::int64_t RecordBound(const QString& text, const QLocale& locale) {
  bool ok = false;
  const qlonglong value = WithoutGroupSeparators(locale).toLongLong(text, &ok);
  return ok ? value : 0;
}

}  // namespace

BuiltFilter BuildFilterExpression(const FilterControls& controls, const FilterColumnNames& names,
                                  const QLocale& locale) {
  BuiltFilter built;
  QString& expression = built.expression;
  expression = AddCondition(
      expression, controls.fromOn,
      names.dateTime + QStringLiteral(">=") + Quote(UserDateTimeText(controls.fromDate, controls.fromTime, locale)));
  expression = AddCondition(
      expression, controls.toOn,
      names.dateTime + QStringLiteral("<=") + Quote(UserDateTimeText(controls.toDate, controls.toTime, locale)));
  expression = AddCondition(expression, !controls.product.isEmpty(),
                            names.productId + kLike + Quote(u'%' + controls.product + u'%'));
  expression =
      AddCondition(expression, !controls.user.isEmpty(), names.userId + kLike + Quote(u'%' + controls.user + u'%'));
  const QString massNames[] = {names.net, names.gross, names.tare};
  const bool massChosen = controls.massColumn >= 0 && controls.massColumn < 3;
  const QString massName = massChosen ? massNames[controls.massColumn] : QString();
  const std::tuple<const QString*, const char*, bool*> massBounds[] = {
      {&controls.massFrom, ">=", &built.massFromUnreadable}, {&controls.massTo, "<=", &built.massToUnreadable}};
  for (const auto& [text, comparison, unreadable] : massBounds) {
    if (text->isEmpty()) continue;
    const auto bound = MassBound(*text, locale);
    if (!bound) {
      *unreadable = true;
      continue;
    }
    expression = AddCondition(expression, massChosen, massName + QLatin1String(comparison) + *bound);
  }
  expression = AddCondition(expression, !controls.unit.isEmpty(), names.unit + u'=' + Quote(controls.unit));
  const std::int64_t recordFrom = RecordBound(controls.recordFrom, locale);
  const std::int64_t recordTo = RecordBound(controls.recordTo, locale);
  expression = AddCondition(expression, recordFrom > 0, QStringLiteral("RecID>=%1").arg(recordFrom));
  expression = AddCondition(expression, recordTo > 0, QStringLiteral("RecID<=%1").arg(recordTo));
  return built;
}
