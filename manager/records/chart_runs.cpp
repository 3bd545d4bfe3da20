#include "chart_runs.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "also_for_avx2.h"
#include "record_table.h"

namespace {

using Int64Quad = std::int64_t __attribute__((vector_size(4 * sizeof(std::int64_t))));
using UInt64Quad = std::uint64_t __attribute__((vector_size(4 * sizeof(std::uint64_t))));
using DoubleQuad = double __attribute__((vector_size(4 * sizeof(double))));

using PixelColumn = ChartThinner::PixelColumn;

bool IsPoint(const ChartColumnsInPlace& rows, std::size_t row) {
  const std::uint32_t code = rows.codes == nullptr ? 0 : rows.codes[row];
  return code == rows.unit && rows.moments[row] != RecordTable::kNullInteger && !std::isnan(rows.nets[row]);
}

// Four lanes of a run's points, lane k holding every fourth row from the
// k-th: each lane keeps its extremes as PixelColumn::Take does, by strict
// comparisons in row order.
struct RunLanes {
  static constexpr std::int64_t kLeast = std::numeric_limits<std::int64_t>::min();
  static constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  Int64Quad count{};
  Int64Quad first = {-1, -1, -1, -1};  // -1: no point yet
  Int64Quad last = {-1, -1, -1, -1};
  Int64Quad lowest = {-1, -1, -1, -1};
  Int64Quad highest = {-1, -1, -1, -1};
  Int64Quad firstMoment{};
  // Chosen so that the first point of a lane passes the comparison below
  // without a test for whether the lane has one: no moment (but the null
  // one, never a point's) is before the least, and no mass compares with
  // the not-a-number.
  Int64Quad lastMoment = {kLeast, kLeast, kLeast, kLeast};
  DoubleQuad lowestNet = {kNaN, kNaN, kNaN, kNaN};
  DoubleQuad highestNet = {kNaN, kNaN, kNaN, kNaN};

  // The lanes as one column: the least or greatest value, among equals the
  // earliest row (the latest for the last point), as Take in row order
  // keeps.
  PixelColumn Column(std::size_t& points) const {
    PixelColumn column;
    for (std::size_t lane = 0; lane < 4; ++lane) {
      points += static_cast<std::size_t>(count[lane]);
      if (first[lane] < 0) continue;
      const auto at = [](std::int64_t row) { return static_cast<std::size_t>(row); };
      if (column.first == PixelColumn::kNone) {
        column = {at(first[lane]),   at(last[lane]),   at(lowest[lane]), at(highest[lane]),
                  firstMoment[lane], lastMoment[lane], lowestNet[lane],  highestNet[lane]};
        continue;
      }
      if (firstMoment[lane] < column.firstMoment ||
          (firstMoment[lane] == column.firstMoment && at(first[lane]) < column.first)) {
        column.first = at(first[lane]);
        column.firstMoment = firstMoment[lane];
      }
      if (lastMoment[lane] > column.lastMoment ||
          (lastMoment[lane] == column.lastMoment && at(last[lane]) > column.last)) {
        column.last = at(last[lane]);
        column.lastMoment = lastMoment[lane];
      }
      if (lowestNet[lane] < column.lowestNet ||
          (lowestNet[lane] == column.lowestNet && at(lowest[lane]) < column.lowest)) {
        column.lowest = at(lowest[lane]);
        column.lowestNet = lowestNet[lane];
      }
      if (highestNet[lane] > column.highestNet ||
          (highestNet[lane] == column.highestNet && at(highest[lane]) < column.highest)) {
        column.highest = at(highest[lane]);
        column.highestNet = highestNet[lane];
      }
    }
    return column;
  }
};

// The rows from `at` while their moments stay within `first` and `width`
// (the row at `at` always), summed up into run; gives the row after them.
// Four rows at a time while all four stay; the rest one by one.
ZEFO_ALSO_FOR_AVX2 std::size_t SumUpRun(const ChartColumnsInPlace& rows, std::size_t at, std::size_t end,
                                        std::uint64_t first, std::uint64_t width, PixelColumn& run,
                                        std::size_t& points) {
  const UInt64Quad firsts = {first, first, first, first};
  const UInt64Quad widths = {width, width, width, width};
  const Int64Quad unit = {rows.unit, rows.unit, rows.unit, rows.unit};
  const Int64Quad noMoment = {RecordTable::kNullInteger, RecordTable::kNullInteger, RecordTable::kNullInteger,
                              RecordTable::kNullInteger};
  const auto start = static_cast<std::int64_t>(at);
  Int64Quad row = {start, start + 1, start + 2, start + 3};
  RunLanes lanes;
  // Kept at hand rather than read through rows on every turn.
  const std::int64_t* const moments = rows.moments;
  const double* const nets = rows.nets;
  const std::uint16_t* const codes = rows.codes;
  for (; at + 4 <= end; at += 4, row += 4) {
    Int64Quad moment;
    std::memcpy(&moment, moments + at, sizeof moment);
    const Int64Quad inColumn = reinterpret_cast<UInt64Quad>(moment) - firsts < widths;
    if ((inColumn[0] & inColumn[1] & inColumn[2] & inColumn[3]) == 0) break;
    // Element by element: one widening load.
    const Int64Quad code =
        codes == nullptr ? Int64Quad{} : Int64Quad{codes[at], codes[at + 1], codes[at + 2], codes[at + 3]};
    DoubleQuad net;
    std::memcpy(&net, nets + at, sizeof net);
    const Int64Quad point = (code == unit) & (net == net) & (moment != noMoment);
    lanes.count -= point;
    const Int64Quad none = lanes.first < 0;
    const Int64Quad earlier = point & (none | (moment < lanes.firstMoment));
    lanes.first = earlier ? row : lanes.first;
    lanes.firstMoment = earlier ? moment : lanes.firstMoment;
    const Int64Quad later = point & (moment >= lanes.lastMoment);
    lanes.last = later ? row : lanes.last;
    lanes.lastMoment = later ? moment : lanes.lastMoment;
    // Not at least: below, or the lane has no mass yet.
    const Int64Quad lower = point & ~(net >= lanes.lowestNet);
    lanes.lowest = lower ? row : lanes.lowest;
    lanes.lowestNet = lower ? net : lanes.lowestNet;
    const Int64Quad higher = point & ~(net <= lanes.highestNet);
    lanes.highest = higher ? row : lanes.highest;
    lanes.highestNet = higher ? net : lanes.highestNet;
  }
  run = lanes.Column(points);
  const std::size_t runStart = static_cast<std::size_t>(start);
  for (; at < end && (at == runStart || static_cast<std::uint64_t>(rows.moments[at]) - first < width); ++at) {
    if (IsPoint(rows, at)) {
      run.Take(at, rows.moments[at], rows.nets[at]);
      ++points;
    }
  }
  return at;
}

}  // namespace

void ThinRowsInPlace(const ChartColumnsInPlace& rows, std::size_t start, std::size_t end, ChartThinner& thinner,
                     PointSpan& span) {
  std::size_t at = start;
  while (at < end) {
    const ChartThinner::Place place = thinner.PlaceOf(rows.moments[at]);
    PixelColumn run;
    at = SumUpRun(rows, at, end, place.first, place.width, run, span.count);
    if (run.first == PixelColumn::kNone) continue;
    span.earliest = std::min(span.earliest, run.firstMoment);
    span.latest = std::max(span.latest, run.lastMoment);
    if (place.column != ChartThinner::Place::kOutside) thinner.TakeRun(place.column, run);
  }
}
