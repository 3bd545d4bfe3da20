#ifndef ZEFO_MANAGER_RECORD_FORMATS_H
#define ZEFO_MANAGER_RECORD_FORMATS_H

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <optional>
#include <string>
#include <string_view>

#include "cell_formats.h"
#include "number_text.h"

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

// The user's formats for the cells' text form, as a program without Qt
// takes them too.
CellFormats CellFormatsOf(const QLocale& locale);

#endif
