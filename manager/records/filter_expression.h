#ifndef ZEFO_MANAGER_FILTER_EXPRESSION_H
#define ZEFO_MANAGER_FILTER_EXPRESSION_H

#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>
#include <cstdint>
#include <string>
#include <vector>

#include "filter_condition.h"
#include "record_columns.h"

class RecordTable;

// The record filter's expression language, and nothing more:
//   piece [" and " piece]...
//   piece:  Column>=bound | Column<=bound | Column like '%text%' | Column='text'
// A bound is a quoted date and time in the user's formats for a date-time
// column, a whole number for an integer column, or a number with the
// user's decimal separator for a floating-point column. Quoted texts double
// their apostrophes. "like" tests that a text cell contains the text, case
// sensitive; the text is taken literally. "=" tests that a text cell is
// exactly the text.

struct FilterParse {
  std::vector<FilterCondition> conditions;
  QString error;  // empty when the expression was read
  bool ok() const { return error.isEmpty(); }
};

// Reads an expression against the table's columns. An empty expression
// has no conditions.
FilterParse ParseFilterExpression(const QString& expression, const std::vector<ColumnDef>& columns,
                                  const QLocale& locale);

// The rows that meet every condition, in table order. Empty cells meet
// no bound.
std::vector<std::uint32_t> RowsPassing(const RecordTable& table, const std::vector<FilterCondition>& conditions);

// Building an expression from the filter controls.

// The expression with the piece joined by " and " when the flag is set;
// the expression unchanged when it is not.
QString AddCondition(const QString& expression, bool flag, const QString& piece);

// What the filter controls hold.
struct FilterControls {
  bool fromOn = false;
  QDate fromDate;
  QTime fromTime;
  bool toOn = false;
  QDate toDate;
  QTime toTime;
  QString product;
  QString user;
  int massColumn = 0;  // 0 net, 1 gross, 2 tare, -1 none chosen
  QString massFrom;
  QString massTo;
  QString recordFrom;
  QString recordTo;
  QString unit;  // empty: every unit
};

// The column names the filter refers to, in the language in use.
struct FilterColumnNames {
  QString dateTime, net, gross, tare, productId, userId, unit;
};

struct BuiltFilter {
  QString expression;
  // A mass bound that is not a number of 0 or more in the user's format
  // adds no condition: the expression would not be what the field shows,
  // so no row may pass while one of these is set.
  bool massFromUnreadable = false;
  bool massToUnreadable = false;
  bool PassesNothing() const { return massFromUnreadable || massToUnreadable; }
};

// Builds the pieces in a fixed order: date from, date to, product, user,
// mass from, mass to, unit, record from, record to. A mass bound may end in the
// decimal separator, as it does while it is typed ("150," is 150). Record
// bounds that are not a whole number above 0 are left out without a word.
BuiltFilter BuildFilterExpression(const FilterControls& controls, const FilterColumnNames& names,
                                  const QLocale& locale);

#endif
