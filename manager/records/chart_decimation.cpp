#include "chart_decimation.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>

namespace {

// The points a pixel column keeps, as positions in the input, with the
// values they were chosen by (no look-up in the input per point).
struct PixelColumn {
  static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
  std::size_t first = kNone;
  std::size_t last = kNone;
  std::size_t lowest = kNone;
  std::size_t highest = kNone;
  std::int64_t firstMoment = 0;
  std::int64_t lastMoment = 0;
  double lowestNet = 0;
  double highestNet = 0;
};

}  // namespace

std::vector<ChartPoint> DecimateChart(std::span<const ChartPoint> points, std::int64_t from, std::int64_t to,
                                      int columns) {
  std::vector<ChartPoint> kept;
  if (columns <= 0 || to < from || points.empty()) return kept;
  std::vector<PixelColumn> pixels(static_cast<std::size_t>(columns));
  // Column of a moment: its share of the range, scaled to the columns. In
  // doubles: a range of years in milliseconds times the columns would
  // overflow 64 bits.
  const double span = static_cast<double>(to - from) + 1;
  const double scale = static_cast<double>(columns) / span;
  const auto lastColumn = static_cast<std::size_t>(columns - 1);
  for (std::size_t at = 0; at < points.size(); ++at) {
    const ChartPoint& point = points[at];
    if (point.moment < from || point.moment > to) continue;
    const auto column =
        std::min(lastColumn, static_cast<std::size_t>(static_cast<double>(point.moment - from) * scale));
    PixelColumn& pixel = pixels[column];
    if (pixel.first == PixelColumn::kNone) {
      pixel = {at, at, at, at, point.moment, point.moment, point.net, point.net};
      continue;
    }
    if (point.moment < pixel.firstMoment) {
      pixel.first = at;
      pixel.firstMoment = point.moment;
    }
    if (point.moment >= pixel.lastMoment) {
      pixel.last = at;
      pixel.lastMoment = point.moment;
    }
    if (point.net < pixel.lowestNet) {
      pixel.lowest = at;
      pixel.lowestNet = point.net;
    }
    if (point.net > pixel.highestNet) {
      pixel.highest = at;
      pixel.highestNet = point.net;
    }
  }
  for (const PixelColumn& pixel : pixels) {
    if (pixel.first == PixelColumn::kNone) continue;
    std::array<std::size_t, 4> chosen{pixel.first, pixel.lowest, pixel.highest, pixel.last};
    // In time order, ties in input order; each point once.
    std::sort(chosen.begin(), chosen.end(), [&](std::size_t left, std::size_t right) {
      return points[left].moment != points[right].moment ? points[left].moment < points[right].moment : left < right;
    });
    const auto end = std::unique(chosen.begin(), chosen.end());
    for (auto at = chosen.begin(); at != end; ++at) kept.push_back(points[*at]);
  }
  return kept;
}
