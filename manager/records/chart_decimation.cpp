#include "chart_decimation.h"

#include <cmath>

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
  columnStarts_.resize(pixels_.size() + 1);
  for (std::size_t column = 0; column < columnStarts_.size(); ++column) columnStarts_[column] = FirstOffsetOf(column);
}

std::int64_t ChartThinner::FirstOffsetOf(std::size_t column) const {
  const std::int64_t lastOffset = to_ - from_;
  if (column == 0) return 0;
  if (column > static_cast<std::size_t>(lastColumn_)) return lastOffset + 1;
  const auto before = [&](std::int64_t offset) { return ColumnOfOffset(offset) < column; };
  // A guess from the scale, exact but for rounding; then the least offset
  // not before the column, found between two that bracket it: `low` before
  // it (or -1), `high` not (or one past the range).
  const double guess = std::ceil(static_cast<double>(column) / scale_);
  std::int64_t low = guess >= static_cast<double>(lastOffset) ? lastOffset : static_cast<std::int64_t>(guess);
  std::int64_t high = low;
  if (before(low)) {
    for (std::int64_t step = 1;; step *= 2) {
      high = lastOffset - low < step ? lastOffset + 1 : low + step;
      if (high > lastOffset || !before(high)) break;
      low = high;
    }
  } else {
    for (std::int64_t step = 1;; step *= 2) {
      low = high < step ? -1 : high - step;
      if (low < 0 || before(low)) break;
      high = low;
    }
  }
  while (high - low > 1) {
    const std::int64_t middle = low + (high - low) / 2;
    if (before(middle)) {
      low = middle;
    } else {
      high = middle;
    }
  }
  return high;
}

std::vector<ChartPoint> DecimateChart(std::span<const ChartPoint> points, std::int64_t from, std::int64_t to,
                                      int columns) {
  ChartThinner thinner(from, to, columns);
  for (std::size_t at = 0; at < points.size(); ++at) thinner.Add(at, points[at].moment, points[at].net);
  return thinner.Points([&](std::size_t at) { return points[at]; });
}
