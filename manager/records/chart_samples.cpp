#include "chart_samples.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <variant>

#include "also_for_avx2.h"
#include "chart_decimation.h"
#include "chart_runs.h"
#include "filter_expression.h"
#include "record_table.h"
#include "rows_in_view.h"

namespace {

bool IsColumnOf(const RecordTable& table, int column, ColumnType type) {
  return column >= 0 && column < table.ColumnCount() && table.Columns()[static_cast<std::size_t>(column)].type == type;
}

// How often the gathering looks whether it is still wanted.
constexpr std::size_t kStopCheckRows = 16'384;
// A chart over a single moment still needs a width: an hour each side.
constexpr std::int64_t kLoneMomentMargin = 3'600'000;
// Rows in turn go to this many counts per unit, added up at the end: rows
// of one unit that follow each other then do not wait for each other's
// counts.
constexpr std::size_t kCountLanes = 4;

QString FromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The columns as plain arrays, read by the visible rows.
struct ChartRows {
  const std::uint32_t* rowAt;  // the visible rows
  std::size_t count;
  const std::int64_t* momentOf;
  const double* netOf;
  const RecordTable::TextCode* codeOf;  // null: no unit column, every row code 0 (never for no rows)

  std::uint32_t CodeOf(std::uint32_t row) const { return codeOf == nullptr ? 0 : codeOf[row]; }
  // A row of the unit with both a date and time and a net mass.
  static bool IsPoint(std::uint32_t code, std::uint32_t unit, std::int64_t moment, double net) {
    return (code == unit) & (moment != RecordTable::kNullInteger) & !std::isnan(net);
  }
  bool IsPoint(std::uint32_t row, std::uint32_t unit) const {
    return IsPoint(CodeOf(row), unit, momentOf[row], netOf[row]);
  }
};

// Sixteen codes side by side: one instruction compares all sixteen where
// the processor can (GCC's and Clang's vector extension), two elsewhere.
constexpr std::size_t kCodesAtOnce = 16;
using CodeVector = RecordTable::TextCode __attribute__((vector_size(kCodesAtOnce * sizeof(RecordTable::TextCode))));
// Units counted sixteen rows at a time at most; more are counted row by
// row.
constexpr std::size_t kMostVectorUnits = 16;

// Adds how often each code comes among codes to counts (codes of a stretch
// of rows at most).
ZEFO_ALSO_FOR_AVX2 void CountCodes(const RecordTable::TextCode* codes, std::size_t count,
                                   std::vector<std::size_t>& counts) {
  std::size_t whole = 0;
  if (counts.size() <= kMostVectorUnits) {
    // Unit by unit, each unit's count in parts, one per place of the
    // vector, kept in one register: a pass over codes in cache per unit.
    // Each part grows at most once per vector, so a stretch never
    // overflows it.
    whole = count / kCodesAtOnce * kCodesAtOnce;
    for (std::size_t unit = 0; unit < counts.size(); ++unit) {
      CodeVector wanted;
      for (std::size_t place = 0; place < kCodesAtOnce; ++place) {
        wanted[place] = static_cast<RecordTable::TextCode>(unit);
      }
      CodeVector parts{};
      for (std::size_t at = 0; at < whole; at += kCodesAtOnce) {
        CodeVector some;
        std::memcpy(&some, codes + at, sizeof some);
        // A match is all ones, minus one.
        parts -= reinterpret_cast<CodeVector>(some == wanted);
      }
      for (std::size_t place = 0; place < kCodesAtOnce; ++place) counts[unit] += parts[place];
    }
  }
  for (std::size_t at = whole; at < count; ++at) ++counts[codes[at]];
}

// The visible rows of every unit code; nothing when stopped.
std::optional<std::vector<std::size_t>> CountUnitRows(const ChartRows& rows, std::size_t units, bool everyRow,
                                                      const std::atomic<bool>& stop) {
  std::vector<std::size_t> counts(units);
  if (rows.codeOf == nullptr) {
    counts[0] = rows.count;
    return counts;
  }
  // Every row visible, in whatever order: the codes are counted as stored.
  if (everyRow) {
    for (std::size_t start = 0; start < rows.count; start += kStopCheckRows) {
      if (stop.load(std::memory_order_relaxed)) return std::nullopt;
      CountCodes(rows.codeOf + start, std::min(kStopCheckRows, rows.count - start), counts);
    }
    return counts;
  }
  std::vector<std::size_t> lanes(units * kCountLanes);
  for (std::size_t start = 0; start < rows.count; start += kStopCheckRows) {
    if (stop.load(std::memory_order_relaxed)) return std::nullopt;
    const std::size_t end = std::min(rows.count, start + kStopCheckRows);
    for (std::size_t at = start; at < end; ++at) ++lanes[rows.codeOf[rows.rowAt[at]] * kCountLanes + at % kCountLanes];
  }
  for (std::size_t unit = 0; unit < units; ++unit) {
    for (std::size_t lane = 0; lane < kCountLanes; ++lane) counts[unit] += lanes[unit * kCountLanes + lane];
  }
  return counts;
}

// The range a chart of these points spans, both ends included.
ChartRange RangeOf(const PointSpan& points) {
  if (points.earliest == points.latest) {
    return {points.earliest - kLoneMomentMargin, points.latest + kLoneMomentMargin};
  }
  return {points.earliest, points.latest};
}

// The earliest and latest moment of the unit's first and last point among
// the visible rows: its whole span wherever the rows are in order of time,
// which they mostly are. Count 0 where the unit has no point.
PointSpan SpanOfEnds(const ChartRows& rows, std::uint32_t unit) {
  PointSpan ends;
  std::size_t first = 0;
  while (first < rows.count && !rows.IsPoint(rows.rowAt[first], unit)) ++first;
  if (first == rows.count) return ends;
  std::size_t last = rows.count - 1;
  while (!rows.IsPoint(rows.rowAt[last], unit)) --last;
  const std::int64_t firstMoment = rows.momentOf[rows.rowAt[first]];
  const std::int64_t lastMoment = rows.momentOf[rows.rowAt[last]];
  ends.count = first == last ? 1 : 2;
  ends.earliest = std::min(firstMoment, lastMoment);
  ends.latest = std::max(firstMoment, lastMoment);
  return ends;
}

// Feeds the unit's points to the thinner, in the order of the visible rows,
// and gives their span; nothing when stopped. A stretch of rows is first
// sifted without a branch into the points' positions, moments and masses,
// then only those are thinned: the rows of other units come in no order a
// branch could guess.
// A row's unit code, read without a test per row for whether there is a
// unit column.
struct UnitCodesOfRows {
  const RecordTable::TextCode* codes;
  std::uint32_t At(std::uint32_t row) const { return codes[row]; }
};
struct NoUnitColumn {
  std::uint32_t At(std::uint32_t /*row*/) const { return 0; }
};
using UnitCodes = std::variant<UnitCodesOfRows, NoUnitColumn>;

template <class Rows, class Codes>
std::optional<PointSpan> ThinPoints(const ChartRows& rows, Rows rowAt, Codes codeOf, std::uint32_t unit,
                                    ChartThinner& thinner, const std::atomic<bool>& stop) {
  // Rows sifted at once: what they leave fits in the nearest cache.
  constexpr std::size_t kStretch = 1024;
  std::array<std::uint32_t, kStretch> positions;
  std::array<std::int64_t, kStretch> moments;
  std::array<double, kStretch> nets;
  PointSpan span;
  for (std::size_t start = 0; start < rows.count; start += kStretch) {
    if (start % kStopCheckRows == 0 && stop.load(std::memory_order_relaxed)) return std::nullopt;
    const std::size_t end = std::min(rows.count, start + kStretch);
    std::size_t found = 0;
    for (std::size_t at = start; at < end; ++at) {
      const std::uint32_t row = rowAt.At(at);
      const std::int64_t moment = rows.momentOf[row];
      const double net = rows.netOf[row];
      positions[found] = static_cast<std::uint32_t>(at);
      moments[found] = moment;
      nets[found] = net;
      found += ChartRows::IsPoint(codeOf.At(row), unit, moment, net) ? 1 : 0;
    }
    span.count += found;
    for (std::size_t i = 0; i < found; ++i) {
      span.earliest = std::min(span.earliest, moments[i]);
      span.latest = std::max(span.latest, moments[i]);
    }
    thinner.AddPoints(positions.data(), moments.data(), nets.data(), found);
  }
  return span;
}

// The same for rows in view in table order, read in place a run at a time.
std::optional<PointSpan> ThinPointsInPlace(const ChartRows& rows, std::uint32_t unit, ChartThinner& thinner,
                                           const std::atomic<bool>& stop) {
  const ChartColumnsInPlace columns{rows.momentOf, rows.netOf, rows.codeOf, unit};
  PointSpan span;
  for (std::size_t start = 0; start < rows.count; start += kStopCheckRows) {
    if (stop.load(std::memory_order_relaxed)) return std::nullopt;
    ThinRowsInPlace(columns, start, std::min(rows.count, start + kStopCheckRows), thinner, span);
  }
  return span;
}

}  // namespace

std::optional<ChartSamples> ThinnedChartSamples(const RecordTable& table, const ChartColumns& columns,
                                                const QString& wantedUnit, std::optional<ChartRange> range,
                                                int pixelColumns, const std::atomic<bool>& stop) {
  ChartSamples samples;
  samples.unit = wantedUnit;
  // Columns of another table (the job outlived a change of columns) draw
  // nothing; the change brings a job of its own.
  if (!IsColumnOf(table, columns.moment, ColumnType::DateTime) || !IsColumnOf(table, columns.net, ColumnType::Double) ||
      (columns.unit >= 0 && !IsColumnOf(table, columns.unit, ColumnType::Text16))) {
    return samples;
  }
  // Without a unit column every row counts under the empty unit, code 0.
  const std::vector<RecordTable::TextCode>* codes = columns.unit < 0 ? nullptr : table.Codes(columns.unit);
  // Units by the ten thousand are no chart's business; drawn as none.
  if (columns.unit >= 0 && codes == nullptr) return samples;
  const std::vector<std::uint32_t>& visible = table.VisibleRows();
  if (visible.empty()) return samples;
  const ChartRows rows{visible.data(), visible.size(), table.Integers(columns.moment).data(),
                       table.Doubles(columns.net).data(), codes == nullptr ? nullptr : codes->data()};

  // The units present, in code point order, and the one drawn.
  std::vector<std::string_view> unitTexts(codes == nullptr ? 1 : table.CodeCount(columns.unit));
  if (codes != nullptr) {
    for (std::uint32_t code = 0; code < unitTexts.size(); ++code) {
      unitTexts[code] = table.CodeText(columns.unit, static_cast<RecordTable::TextCode>(code));
    }
  }
  const bool everyRow = visible.size() == table.RowCount() && codes != nullptr && codes->size() == visible.size();
  const std::optional<std::vector<std::size_t>> unitRows = CountUnitRows(rows, unitTexts.size(), everyRow, stop);
  if (!unitRows) return std::nullopt;
  std::vector<std::uint32_t> order;
  for (std::uint32_t code = 0; code < unitTexts.size(); ++code) {
    if ((*unitRows)[code] > 0) order.push_back(code);
  }
  std::sort(order.begin(), order.end(),
            [&](std::uint32_t left, std::uint32_t right) { return unitTexts[left] < unitTexts[right]; });
  const std::string wanted = wantedUnit.toStdString();
  const auto drawn =
      wantedUnit.isEmpty()
          ? std::max_element(
                order.begin(), order.end(),
                [&](std::uint32_t left, std::uint32_t right) { return (*unitRows)[left] < (*unitRows)[right]; })
          : std::find_if(order.begin(), order.end(), [&](std::uint32_t known) { return unitTexts[known] == wanted; });
  for (auto unit = order.begin(); unit != order.end(); ++unit) {
    if (unit == drawn) continue;
    samples.otherUnitRows += (*unitRows)[*unit];
    samples.otherUnits << FromUtf8(unitTexts[*unit]);
  }
  if (drawn == order.end()) return samples;
  const std::uint32_t drawnUnit = *drawn;
  samples.unit = FromUtf8(unitTexts[drawnUnit]);

  // The points thinned in one pass over the rows. Without a range asked
  // for, the range is the points' own span, known only after that pass: the
  // pass takes the span of the unit's first and last point, and is made
  // again in the rare case that the whole span differs.
  const PointSpan ends = SpanOfEnds(rows, drawnUnit);
  if (ends.count == 0) return samples;
  const ChartRange thinned = range ? *range : RangeOf(ends);
  ChartThinner thinner(thinned.from, thinned.to, pixelColumns);
  const RowsInView inView = RowsInViewOf(table);
  const UnitCodes unitCodes = rows.codeOf == nullptr ? UnitCodes(NoUnitColumn{}) : UnitCodesOfRows{rows.codeOf};
  const auto thinPoints = [&] {
    if (std::holds_alternative<RowsInTableOrder>(inView)) return ThinPointsInPlace(rows, drawnUnit, thinner, stop);
    return std::visit(
        [&](auto rowAt, auto codeOf) { return ThinPoints(rows, rowAt, codeOf, drawnUnit, thinner, stop); }, inView,
        unitCodes);
  };
  const std::optional<PointSpan> points = thinPoints();
  if (!points) return std::nullopt;
  samples.pointRows = points->count;
  samples.earliest = points->earliest;
  samples.latest = points->latest;
  samples.from = thinned.from;
  samples.to = thinned.to;
  if (!range && (points->earliest != ends.earliest || points->latest != ends.latest)) {
    const ChartRange whole = RangeOf(*points);
    samples.from = whole.from;
    samples.to = whole.to;
    thinner = ChartThinner(whole.from, whole.to, pixelColumns);
    if (!thinPoints()) return std::nullopt;
  }
  samples.points = thinner.Points([&](std::size_t at) {
    const std::uint32_t row = rows.rowAt[at];
    return ChartPoint{rows.momentOf[row], rows.netOf[row]};
  });
  return samples;
}

MassBand NetMassBand(const RecordTable& table, int netColumn, const QLocale& locale) {
  MassBand band;
  if (netColumn < 0 || !table.Filtered() || !table.FilterError().isEmpty()) return band;
  const FilterParse parsed = ParseFilterExpression(table.Filter(), table.Columns(), locale);
  for (const FilterCondition& condition : parsed.conditions) {
    if (condition.column != netColumn) continue;
    if (condition.test == FilterCondition::Test::AtLeast) {
      band.lowest = std::max(band.lowest.value_or(condition.realBound), condition.realBound);
    } else if (condition.test == FilterCondition::Test::AtMost) {
      band.highest = std::min(band.highest.value_or(condition.realBound), condition.realBound);
    }
  }
  return band;
}
