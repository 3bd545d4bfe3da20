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

// The visible rows of one unit, by the unit column's codes.
struct UnitRows {
  std::string_view unit;  // UTF-8
  std::size_t rows = 0;
  // Its rows that have a moment and a mass, the earliest and the latest.
  std::size_t pointRows = 0;
  std::int64_t earliest = std::numeric_limits<std::int64_t>::max();
  std::int64_t latest = std::numeric_limits<std::int64_t>::min();
};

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
  const auto codeOf = [&](std::uint32_t row) -> std::uint32_t { return codes == nullptr ? 0 : (*codes)[row]; };

  // First pass: the units, their rows and their range.
  std::vector<UnitRows> units(codes == nullptr ? 1 : table.CodeCount(columns.unit));
  if (codes != nullptr) {
    for (std::uint32_t code = 0; code < units.size(); ++code) {
      units[code].unit = table.CodeText(columns.unit, static_cast<RecordTable::TextCode>(code));
    }
  }
  for (std::size_t at = 0; at < rows.size(); ++at) {
    if (at % kStopCheckRows == 0 && stop.load(std::memory_order_relaxed)) return std::nullopt;
    const std::uint32_t row = rows[at];
    UnitRows& unit = units[codeOf(row)];
    ++unit.rows;
    const std::int64_t moment = moments[row];
    if (moment == RecordTable::kNullInteger || std::isnan(nets[row])) continue;
    ++unit.pointRows;
    unit.earliest = std::min(unit.earliest, moment);
    unit.latest = std::max(unit.latest, moment);
  }
  // The units present, in code point order.
  std::vector<std::uint32_t> order;
  for (std::uint32_t code = 0; code < units.size(); ++code) {
    if (units[code].rows > 0) order.push_back(code);
  }
  std::sort(order.begin(), order.end(),
            [&](std::uint32_t left, std::uint32_t right) { return units[left].unit < units[right].unit; });
  const std::string wanted = wantedUnit.toStdString();
  const auto drawn =
      wantedUnit.isEmpty()
          ? std::max_element(
                order.begin(), order.end(),
                [&](std::uint32_t left, std::uint32_t right) { return units[left].rows < units[right].rows; })
          : std::find_if(order.begin(), order.end(), [&](std::uint32_t known) { return units[known].unit == wanted; });
  for (auto unit = order.begin(); unit != order.end(); ++unit) {
    if (unit == drawn) continue;
    samples.otherUnitRows += units[*unit].rows;
    samples.otherUnits << FromUtf8(units[*unit].unit);
  }
  if (drawn == order.end()) return samples;
  const std::uint32_t drawnUnit = *drawn;
  const UnitRows& unit = units[drawnUnit];
  samples.unit = FromUtf8(unit.unit);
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

  // Second pass: the drawn unit's rows thinned to the pixel columns.
  ChartThinner thinner(samples.from, samples.to, pixelColumns);
  for (std::size_t at = 0; at < rows.size(); ++at) {
    if (at % kStopCheckRows == 0 && stop.load(std::memory_order_relaxed)) return std::nullopt;
    const std::uint32_t row = rows[at];
    const std::int64_t moment = moments[row];
    const double net = nets[row];
    if (codeOf(row) != drawnUnit || moment == RecordTable::kNullInteger || std::isnan(net)) continue;
    thinner.Add(at, moment, net);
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
