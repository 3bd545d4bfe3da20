// What the chart of net mass over time draws from: the rows that pass the
// filter, one unit of them (masses of different units share no axis).
// Gathered from the record table's columns in one pass, never through the
// table model, into a copy that a worker thread may thin while the table
// goes on changing.
#ifndef ZEFO_MANAGER_CHART_SAMPLES_H
#define ZEFO_MANAGER_CHART_SAMPLES_H

#include <QLocale>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "chart_decimation.h"

class RecordTable;

// The columns the chart reads; -1 where the table has none.
struct ChartColumns {
  int moment = -1;  // date and time
  int net = -1;
  int unit = -1;
};

struct ChartSamples {
  // The unit drawn: the one asked for, else the one with the most rows
  // (the first in code point order among equals). Empty when the rows
  // carry no unit.
  QString unit;
  // Its rows with both a date and time and a net mass, in the rows' order.
  std::vector<ChartPoint> points;
  // The earliest and latest moment among points; both 0 without points.
  std::int64_t earliest = 0;
  std::int64_t latest = 0;
  // Rows passing the filter that the chart leaves out for their unit.
  std::size_t otherUnitRows = 0;
  QStringList otherUnits;  // in code point order
};

// The visible rows of the table, as the chart draws them. wantedUnit empty:
// the unit with the most rows.
ChartSamples GatherChartSamples(const RecordTable& table, const ChartColumns& columns, const QString& wantedUnit);

// The mass bounds of the table's filter that apply to the net column; a
// bound not set is empty.
struct MassBand {
  std::optional<double> lowest;
  std::optional<double> highest;
  bool Set() const { return lowest.has_value() || highest.has_value(); }
};
MassBand NetMassBand(const RecordTable& table, int netColumn, const QLocale& locale);

#endif
