#ifndef ZEFO_MANAGER_RECORD_FORMATS_H
#define ZEFO_MANAGER_RECORD_FORMATS_H

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <optional>
#include <string>
#include <string_view>

// How the record table writes and reads dates, times and numbers in the
// user's locale. The grid, the export and the filter share these, so a
// value written by one is read back by the other.

// The locale whose formats the user sees: the system's, unless a test set
// another default.
inline QLocale UserLocale() { return QLocale(); }

// The locale's short date format with the year always in four digits: a
// two-digit year would not read back as the same date.
QString UserDateFormat(const QLocale& locale);
// The locale's long time format without the time zone: the table's
// moments carry none.
QString UserTimeFormat(const QLocale& locale);

// A date and time in the user's formats: the date, a blank and the time.
QString UserDateTimeText(QDate date, QTime time, const QLocale& locale);

// A date and time in the user's formats, as the filter quotes it: the date,
// a blank and the time; a date alone means its midnight.
std::optional<QDateTime> ParseUserDateTime(const QString& text, const QLocale& locale);

// The locale's decimal separator as UTF-8.
std::string DecimalSeparatorUtf8(const QLocale& locale);

// Appends a number with exactly `decimals` digits after the separator
// (none when decimals <= 0), rounded from its exact value.
void AppendFixed(std::string& out, double value, int decimals, std::string_view separator);
// Appends the shortest digits that read back as the value (the digits of
// std::to_chars in scientific form, `scientific`), laid out in fixed form:
// 1e20 as 1 and twenty zeros. False, appending nothing, for a text without
// an exponent (infinity, not a number) or with more than 32 digits.
bool AppendScientificAsFixed(std::string& out, std::string_view scientific, std::string_view separator);
// Appends a number in general form with up to 15 significant digits.
void AppendGeneral(std::string& out, double value, std::string_view separator);

#endif
