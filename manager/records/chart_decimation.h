// Thins the points of a chart to what its pixels can show: per pixel column
// the lowest and the highest point, and the earliest and the latest so that
// a line drawn through them enters and leaves the column where the data do.
// A million weighings then draw as a few thousand points with every peak
// and dip still in sight.
#ifndef ZEFO_MANAGER_CHART_DECIMATION_H
#define ZEFO_MANAGER_CHART_DECIMATION_H

#include <cstdint>
#include <span>
#include <vector>

// One weighing on the chart: when (see LocalMoment) and its net mass.
struct ChartPoint {
  std::int64_t moment = 0;
  double net = 0;
  friend bool operator==(const ChartPoint&, const ChartPoint&) = default;
};

// The points with a moment from `from` to `to` (both included), at most four
// per pixel column of `columns` columns spread evenly over that range, in
// order of time (points of equal moment in their input order). Every pixel
// column keeps its lowest and its highest point; the input may be in any
// order. No columns or an empty range give no points.
std::vector<ChartPoint> DecimateChart(std::span<const ChartPoint> points, std::int64_t from, std::int64_t to,
                                      int columns);

#endif
