#include "record_formats.h"

#include <QRegularExpression>
#include <charconv>

namespace {

// Drops the unquoted time-zone letters of a Qt time format.
QString WithoutZone(const QString& format) {
  QString out;
  bool quoted = false;
  for (const QChar c : format) {
    if (c == u'\'') quoted = !quoted;
    if (!quoted && c == u't') continue;
    out += c;
  }
  return out.simplified();
}

void ReplaceDecimalPoint(std::string& out, std::size_t from, std::string_view separator) {
  if (separator == ".") return;
  const auto point = out.find('.', from);
  if (point != std::string::npos) out.replace(point, 1, separator);
}

}  // namespace

QString UserDateFormat(const QLocale& locale) {
  static const QRegularExpression twoDigitYear(QStringLiteral("(?<!y)yy(?!y)"));
  return locale.dateFormat(QLocale::ShortFormat).replace(twoDigitYear, QStringLiteral("yyyy"));
}

QString UserTimeFormat(const QLocale& locale) { return WithoutZone(locale.timeFormat(QLocale::LongFormat)); }

std::optional<QDateTime> ParseUserDateTime(const QString& text, const QLocale& locale) {
  const QString dateFormat = UserDateFormat(locale);
  const QString trimmed = text.trimmed();
  QDateTime moment = locale.toDateTime(trimmed, dateFormat + u' ' + UserTimeFormat(locale));
  if (!moment.isValid()) {
    const QDate date = locale.toDate(trimmed, dateFormat);
    if (date.isValid()) moment = QDateTime(date, QTime(0, 0));
  }
  if (!moment.isValid()) return std::nullopt;
  return moment;
}

std::string DecimalSeparatorUtf8(const QLocale& locale) { return locale.decimalPoint().toStdString(); }

void AppendFixed(std::string& out, double value, int decimals, std::string_view separator) {
  char text[400];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed,
                                    decimals > 0 ? decimals : 0);
  const auto start = out.size();
  out.append(text, result.ptr);
  ReplaceDecimalPoint(out, start, separator);
}

void AppendGeneral(std::string& out, double value, std::string_view separator) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15);
  const auto start = out.size();
  out.append(text, result.ptr);
  ReplaceDecimalPoint(out, start, separator);
}
