// Thins the points of a chart to what its pixels can show: per pixel column
// the lowest and the highest point, and the earliest and the latest so that
// a line drawn through them enters and leaves the column where the data do.
// A million weighings then draw as a few thousand points with every peak
// and dip still in sight.
#ifndef ZEFO_MANAGER_CHART_DECIMATION_H
#define ZEFO_MANAGER_CHART_DECIMATION_H

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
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

// The same thinning fed one point at a time, for points that are not held
// in one place (the rows of a table): each point comes with its position
// in the input, and only the kept points are read back through it.
class ChartThinner {
 public:
  ChartThinner(std::int64_t from, std::int64_t to, int columns);

  void Add(std::size_t at, std::int64_t moment, double net) {
    if (InRange(moment)) pixels_[ColumnOf(moment)].Take(at, moment, net);
  }

  // Add for every point of the arrays in turn. A run of points in one pixel
  // column, as points in order of time come, is taken into a copy of the
  // column kept at hand, not into the column in memory point by point.
  // Whether the next point stays in the column is told by the column's
  // first moment and width, in one unsigned comparison that also fails for
  // a moment out of range.
  void AddPoints(const std::uint32_t* positions, const std::int64_t* moments, const double* nets, std::size_t count) {
    std::size_t i = 0;
    while (i < count) {
      if (!InRange(moments[i])) {
        ++i;
        continue;
      }
      const std::size_t column = ColumnOf(moments[i]);
      const auto columnFirst = static_cast<std::uint64_t>(from_ + columnStarts_[column]);
      const auto columnWidth = static_cast<std::uint64_t>(columnStarts_[column + 1] - columnStarts_[column]);
      PixelColumn pixel = pixels_[column];
      do {
        pixel.Take(positions[i], moments[i], nets[i]);
        ++i;
      } while (i < count && static_cast<std::uint64_t>(moments[i]) - columnFirst < columnWidth);
      pixels_[column] = pixel;
    }
  }

  // The kept points, in time order; pointAt(position) gives the point Add
  // was given at that position.
  template <class PointAt>
  std::vector<ChartPoint> Points(PointAt&& pointAt) const {
    std::vector<ChartPoint> kept;
    for (const PixelColumn& pixel : pixels_) {
      if (pixel.first == PixelColumn::kNone) continue;
      std::array<std::size_t, 4> chosen{pixel.first, pixel.lowest, pixel.highest, pixel.last};
      // In time order, ties in input order; each point once.
      std::sort(chosen.begin(), chosen.end(), [&](std::size_t left, std::size_t right) {
        const std::int64_t leftMoment = pointAt(left).moment;
        const std::int64_t rightMoment = pointAt(right).moment;
        return leftMoment != rightMoment ? leftMoment < rightMoment : left < right;
      });
      const auto end = std::unique(chosen.begin(), chosen.end());
      for (auto at = chosen.begin(); at != end; ++at) kept.push_back(pointAt(*at));
    }
    return kept;
  }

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

    void Take(std::size_t at, std::int64_t moment, double net) {
      if (first == kNone) {
        *this = {at, at, at, at, moment, moment, net, net};
        return;
      }
      if (moment < firstMoment) {
        first = at;
        firstMoment = moment;
      }
      if (moment >= lastMoment) {
        last = at;
        lastMoment = moment;
      }
      if (net < lowestNet) {
        lowest = at;
        lowestNet = net;
      }
      if (net > highestNet) {
        highest = at;
        highestNet = net;
      }
    }
    // Take for every point of `later`, whose points all came after these:
    // ties keep what Take would keep.
    void Merge(const PixelColumn& later) {
      if (later.first == kNone) return;
      if (first == kNone) {
        *this = later;
        return;
      }
      if (later.firstMoment < firstMoment) {
        first = later.first;
        firstMoment = later.firstMoment;
      }
      if (later.lastMoment >= lastMoment) {
        last = later.last;
        lastMoment = later.lastMoment;
      }
      if (later.lowestNet < lowestNet) {
        lowest = later.lowest;
        lowestNet = later.lowestNet;
      }
      if (later.highestNet > highestNet) {
        highest = later.highest;
        highestNet = later.highestNet;
      }
    }
  };

  // The moments that share a pixel column with a moment: those whose
  // unsigned difference from `first` is below `width`. Moments before and
  // after the range share the column kOutside.
  struct Place {
    static constexpr std::size_t kOutside = std::numeric_limits<std::size_t>::max();
    std::size_t column;
    std::uint64_t first;
    std::uint64_t width;
  };
  Place PlaceOf(std::int64_t moment) const {
    if (moment < from_) {
      return {Place::kOutside, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::min()),
              static_cast<std::uint64_t>(from_) - static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::min())};
    }
    if (moment > to_) {
      return {Place::kOutside, static_cast<std::uint64_t>(to_) + 1,
              static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) - static_cast<std::uint64_t>(to_)};
    }
    const std::size_t column = ColumnOf(moment);
    return {column, static_cast<std::uint64_t>(from_ + columnStarts_[column]),
            static_cast<std::uint64_t>(columnStarts_[column + 1] - columnStarts_[column])};
  }
  // The points of a run in the pixel column, after every point so far.
  void TakeRun(std::size_t column, const PixelColumn& run) { pixels_[column].Merge(run); }

 private:
  bool InRange(std::int64_t moment) const { return moment >= from_ && moment <= to_; }
  // The moment's share of the range, scaled to the columns: through a
  // signed number, one instruction where an unsigned one takes a test and
  // two paths; the share is never negative.
  std::size_t ColumnOf(std::int64_t moment) const { return ColumnOfOffset(moment - from_); }
  std::size_t ColumnOfOffset(std::int64_t offset) const {
    const auto share = static_cast<std::int64_t>(static_cast<double>(offset) * scale_);
    return static_cast<std::size_t>(std::min(lastColumn_, share));
  }
  // The least offset from `from` whose column is `column` or a later one;
  // past the range for a column after the last.
  std::int64_t FirstOffsetOf(std::size_t column) const;

  std::int64_t from_;
  std::int64_t to_;
  double scale_ = 0;
  std::int64_t lastColumn_ = 0;
  std::vector<PixelColumn> pixels_;
  // Per column its FirstOffsetOf, and one past the range at the end.
  std::vector<std::int64_t> columnStarts_;
};

#endif
