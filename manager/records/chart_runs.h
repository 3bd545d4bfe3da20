// The unit's points among rows of the table read in place, in table order,
// fed to the chart's thinner a run at a time: rows whose moments fall in
// one pixel column, as rows in order of time come, are summed up in one
// pass without a branch per row and taken into the column at once.
#ifndef ZEFO_MANAGER_CHART_RUNS_H
#define ZEFO_MANAGER_CHART_RUNS_H

#include <cstddef>
#include <cstdint>
#include <limits>

#include "chart_decimation.h"

// The columns the points come from, indexed by row.
struct ChartColumnsInPlace {
  const std::int64_t* moments;
  const double* nets;
  const std::uint16_t* codes;  // the unit's; null: every row has unit code 0
  std::uint32_t unit;          // the code of the unit drawn
};

// The unit's points: how many, the earliest and the latest moment.
struct PointSpan {
  std::size_t count = 0;
  std::int64_t earliest = std::numeric_limits<std::int64_t>::max();
  std::int64_t latest = std::numeric_limits<std::int64_t>::min();
};

// Takes the points among rows start to end (a point: of the unit, with a
// moment and a net mass) into thinner, as Add for each in turn would, the
// row being the position; adds every point, in the range or not, to span.
void ThinRowsInPlace(const ChartColumnsInPlace& rows, std::size_t start, std::size_t end, ChartThinner& thinner,
                     PointSpan& span);

#endif
