// What the chart of net mass over time draws: the rows that pass the
// filter, one unit of them (masses of different units share no axis),
// thinned to what the pixels show. Read from the record table's columns,
// never through the table model, and without a copy of every row: only the
// kept points are gathered.
#ifndef ZEFO_MANAGER_CHART_SAMPLES_H
#define ZEFO_MANAGER_CHART_SAMPLES_H

#include <QLocale>
#include <QString>
#include <QStringList>
#include <atomic>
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
  // Its rows with both a date and time and a net mass in the range
  // thinned, as DecimateChart keeps them.
  std::vector<ChartPoint> points;
  // Its rows with both a date and time and a net mass, in any range.
  std::size_t pointRows = 0;
  // The earliest and latest moment among those rows; both 0 without them.
  std::int64_t earliest = 0;
  std::int64_t latest = 0;
  // The range thinned.
  std::int64_t from = 0;
  std::int64_t to = 0;
  // Rows passing the filter that the chart leaves out for their unit.
  std::size_t otherUnitRows = 0;
  QStringList otherUnits;  // in code point order
};

// A range of moments, both ends included.
struct ChartRange {
  std::int64_t from = 0;
  std::int64_t to = 0;
};

// The visible rows of the table as the chart draws them over `pixelColumns`
// pixel columns. wantedUnit empty: the unit with the most rows. No range:
// the whole range of the unit's rows (an hour each side of a single
// moment). The table must not change meanwhile; gives nothing when `stop`
// turned true before the end.
std::optional<ChartSamples> ThinnedChartSamples(const RecordTable& table, const ChartColumns& columns,
                                                const QString& wantedUnit, std::optional<ChartRange> range,
                                                int pixelColumns, const std::atomic<bool>& stop);

// The mass bounds of the table's filter that apply to the net column; a
// bound not set is empty.
struct MassBand {
  std::optional<double> lowest;
  std::optional<double> highest;
  bool Set() const { return lowest.has_value() || highest.has_value(); }
};
MassBand NetMassBand(const RecordTable& table, int netColumn, const QLocale& locale);

#endif
