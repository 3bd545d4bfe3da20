#include "chart_decimation.h"

ChartThinner::ChartThinner(std::int64_t from, std::int64_t to, int columns) : from_(from), to_(to) {
  // No columns or an empty range: no point is in range.
  if (columns <= 0 || to < from) {
    from_ = std::numeric_limits<std::int64_t>::max();
    to_ = std::numeric_limits<std::int64_t>::min();
    return;
  }
  pixels_.resize(static_cast<std::size_t>(columns));
  // Column of a moment: its share of the range, scaled to the columns. In
  // doubles: a range of years in milliseconds times the columns would
  // overflow 64 bits.
  const double span = static_cast<double>(to - from) + 1;
  scale_ = static_cast<double>(columns) / span;
  lastColumn_ = columns - 1;
}

std::vector<ChartPoint> DecimateChart(std::span<const ChartPoint> points, std::int64_t from, std::int64_t to,
                                      int columns) {
  ChartThinner thinner(from, to, columns);
  for (std::size_t at = 0; at < points.size(); ++at) thinner.Add(at, points[at].moment, points[at].net);
  return thinner.Points([&](std::size_t at) { return points[at]; });
}
