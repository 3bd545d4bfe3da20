#include "record_formats.h"

#include <QRegularExpression>
#include <optional>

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

}  // namespace

QString UserDateFormat(const QLocale& locale) {
  static const QRegularExpression twoDigitYear(QStringLiteral("(?<!y)yy(?!y)"));
  return locale.dateFormat(QLocale::ShortFormat).replace(twoDigitYear, QStringLiteral("yyyy"));
}

QString UserTimeFormat(const QLocale& locale) { return WithoutZone(locale.timeFormat(QLocale::LongFormat)); }

QString UserDateTimeText(QDate date, QTime time, const QLocale& locale) {
  return locale.toString(date, UserDateFormat(locale)) + u' ' + locale.toString(time, UserTimeFormat(locale));
}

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

CellFormats CellFormatsOf(const QLocale& locale) {
  CellFormats formats;
  formats.datePattern = UserDateFormat(locale).toStdString();
  formats.timePattern = UserTimeFormat(locale).toStdString();
  formats.decimalSeparator = DecimalSeparatorUtf8(locale);
  const char32_t zero = locale.zeroDigit().toUcs4().value(0, U'0');
  for (char32_t digit = 0; digit < 10; ++digit) {
    const char32_t codePoint = zero + digit;
    formats.digits[digit] = QString::fromUcs4(&codePoint, 1).toStdString();
  }
  formats.am = locale.amText().toStdString();
  formats.pm = locale.pmText().toStdString();
  formats.amUpper = locale.amText().toUpper().toStdString();
  formats.pmUpper = locale.pmText().toUpper().toStdString();
  formats.amLower = locale.amText().toLower().toStdString();
  formats.pmLower = locale.pmText().toLower().toStdString();
  for (int month = 1; month <= 12; ++month) {
    formats.shortMonths[static_cast<std::size_t>(month - 1)] =
        locale.monthName(month, QLocale::ShortFormat).toStdString();
    formats.longMonths[static_cast<std::size_t>(month - 1)] =
        locale.monthName(month, QLocale::LongFormat).toStdString();
  }
  for (int day = 1; day <= 7; ++day) {
    formats.shortDays[static_cast<std::size_t>(day - 1)] = locale.dayName(day, QLocale::ShortFormat).toStdString();
    formats.longDays[static_cast<std::size_t>(day - 1)] = locale.dayName(day, QLocale::LongFormat).toStdString();
  }
  return formats;
}
