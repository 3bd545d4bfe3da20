#include "chart_samples.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "chart_decimation.h"
#include "filter_expression.h"
#include "record_table.h"

namespace {

// The visible rows of one unit: how many, and of those with a moment and a
// mass how many, the earliest and the latest.
struct UnitTally {
  std::size_t rows = 0;
  std::size_t pointRows = 0;
  std::int64_t earliest = std::numeric_limits<std::int64_t>::max();
  std::int64_t latest = std::numeric_limits<std::int64_t>::min();

  void Merge(const UnitTally& other) {
    rows += other.rows;
    pointRows += other.pointRows;
    earliest = std::min(earliest, other.earliest);
    latest = std::max(latest, other.latest);
  }
};

// The visible rows of one unit, by the unit column's codes.
struct UnitRows {
  std::string_view unit;  // UTF-8
  UnitTally tally;
};

// Rows in turn go to this many tallies per unit, added up at the end: rows
// of one unit that follow each other then do not wait for each other's
// counts.
constexpr std::size_t kTallyLanes = 4;

bool IsColumnOf(const RecordTable& table, int column, ColumnType type) {
  return column >= 0 && column < table.ColumnCount() && table.Columns()[static_cast<std::size_t>(column)].type == type;
}

// How often the gathering looks whether it is still wanted.
constexpr std::size_t kStopCheckRows = 16'384;
// A chart over a single moment still needs a width: an hour each side.
constexpr std::int64_t kLoneMomentMargin = 3'600'000;

QString FromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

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
  const std::vector<std::uint32_t>& rows = table.VisibleRows();
  const std::vector<std::int64_t>& moments = table.Integers(columns.moment);
  const std::vector<double>& nets = table.Doubles(columns.net);
  // Without a unit column every row counts under the empty unit, code 0.
  const std::vector<RecordTable::TextCode>* codes = columns.unit < 0 ? nullptr : table.Codes(columns.unit);
  // Units by the ten thousand are no chart's business; drawn as none.
  if (columns.unit >= 0 && codes == nullptr) return samples;
  const std::uint32_t* const rowAt = rows.data();
  const std::int64_t* const momentOf = moments.data();
  const double* const netOf = nets.data();
  const RecordTable::TextCode* const codeData = codes == nullptr ? nullptr : codes->data();
  const auto codeOf = [codeData](std::uint32_t row) -> std::uint32_t {
    return codeData == nullptr ? 0 : codeData[row];
  };

  // First pass: the units, their rows and their range.
  std::vector<UnitRows> units(codes == nullptr ? 1 : table.CodeCount(columns.unit));
  if (codes != nullptr) {
    for (std::uint32_t code = 0; code < units.size(); ++code) {
      units[code].unit = table.CodeText(columns.unit, static_cast<RecordTable::TextCode>(code));
    }
  }
  std::vector<UnitTally> tallies(units.size() * kTallyLanes);
  for (std::size_t start = 0; start < rows.size(); start += kStopCheckRows) {
    if (stop.load(std::memory_order_relaxed)) return std::nullopt;
    const std::size_t end = std::min(rows.size(), start + kStopCheckRows);
    for (std::size_t at = start; at < end; ++at) {
      const std::uint32_t row = rowAt[at];
      UnitTally& tally = tallies[codeOf(row) * kTallyLanes + at % kTallyLanes];
      ++tally.rows;
      const std::int64_t moment = momentOf[row];
      if (moment == RecordTable::kNullInteger || std::isnan(netOf[row])) continue;
      ++tally.pointRows;
      tally.earliest = std::min(tally.earliest, moment);
      tally.latest = std::max(tally.latest, moment);
    }
  }
  for (std::size_t code = 0; code < units.size(); ++code) {
    for (std::size_t lane = 0; lane < kTallyLanes; ++lane) units[code].tally.Merge(tallies[code * kTallyLanes + lane]);
  }
  // The units present, in code point order.
  std::vector<std::uint32_t> order;
  for (std::uint32_t code = 0; code < units.size(); ++code) {
    if (units[code].tally.rows > 0) order.push_back(code);
  }
  std::sort(order.begin(), order.end(),
            [&](std::uint32_t left, std::uint32_t right) { return units[left].unit < units[right].unit; });
  const std::string wanted = wantedUnit.toStdString();
  const auto drawn =
      wantedUnit.isEmpty()
          ? std::max_element(order.begin(), order.end(),
                             [&](std::uint32_t left, std::uint32_t right) {
                               return units[left].tally.rows < units[right].tally.rows;
                             })
          : std::find_if(order.begin(), order.end(), [&](std::uint32_t known) { return units[known].unit == wanted; });
  for (auto unit = order.begin(); unit != order.end(); ++unit) {
    if (unit == drawn) continue;
    samples.otherUnitRows += units[*unit].tally.rows;
    samples.otherUnits << FromUtf8(units[*unit].unit);
  }
  if (drawn == order.end()) return samples;
  const std::uint32_t drawnUnit = *drawn;
  const UnitTally& unit = units[drawnUnit].tally;
  samples.unit = FromUtf8(units[drawnUnit].unit);
  if (unit.pointRows == 0) return samples;
  samples.pointRows = unit.pointRows;
  samples.earliest = unit.earliest;
  samples.latest = unit.latest;
  if (range) {
    samples.from = range->from;
    samples.to = range->to;
  } else if (unit.earliest == unit.latest) {
    samples.from = unit.earliest - kLoneMomentMargin;
    samples.to = unit.latest + kLoneMomentMargin;
  } else {
    samples.from = unit.earliest;
    samples.to = unit.latest;
  }

  // Second pass: the drawn unit's rows thinned to the pixel columns. A
  // stretch of rows is first sifted without a branch into the positions
  // that are drawn, then only those are thinned: the rows of other units
  // come in no order a branch could guess.
  const std::int64_t from = samples.from;
  const std::int64_t to = samples.to;
  ChartThinner thinner(from, to, pixelColumns);
  std::vector<std::uint32_t> drawnPositions(std::min(rows.size(), kStopCheckRows));
  for (std::size_t start = 0; start < rows.size(); start += kStopCheckRows) {
    if (stop.load(std::memory_order_relaxed)) return std::nullopt;
    const std::size_t end = std::min(rows.size(), start + kStopCheckRows);
    std::size_t drawnCount = 0;
    for (std::size_t at = start; at < end; ++at) {
      const std::uint32_t row = rowAt[at];
      const std::int64_t moment = momentOf[row];
      const bool drawnRow = (codeOf(row) == drawnUnit) & (moment != RecordTable::kNullInteger) & (moment >= from) &
                            (moment <= to) & !std::isnan(netOf[row]);
      drawnPositions[drawnCount] = static_cast<std::uint32_t>(at);
      drawnCount += drawnRow ? 1 : 0;
    }
    for (std::size_t kept = 0; kept < drawnCount; ++kept) {
      const std::uint32_t at = drawnPositions[kept];
      const std::uint32_t row = rowAt[at];
      thinner.Add(at, momentOf[row], netOf[row]);
    }
  }
  samples.points = thinner.Points([&](std::size_t at) { return ChartPoint{moments[rows[at]], nets[rows[at]]}; });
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
