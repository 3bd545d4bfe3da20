#include "chart_samples.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "filter_expression.h"
#include "record_table.h"

namespace {

// The rows of one unit, gathered while the pass does not yet know which
// unit the chart will draw. A read holds a handful of units: a short list.
struct UnitRows {
  std::string unit;  // UTF-8
  std::size_t rows = 0;
  std::vector<ChartPoint> points;
};

QString FromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

ChartSamples GatherChartSamples(const RecordTable& table, const ChartColumns& columns, const QString& wantedUnit) {
  ChartSamples samples;
  if (columns.moment < 0 || columns.net < 0) return samples;
  const std::vector<std::uint32_t>& rows = table.VisibleRows();
  const std::vector<std::int64_t>& moments = table.Integers(columns.moment);
  const std::vector<double>& nets = table.Doubles(columns.net);
  std::vector<UnitRows> units;
  UnitRows* current = nullptr;
  for (const std::uint32_t row : rows) {
    const std::string_view unit = columns.unit >= 0 ? table.TextAt(row, columns.unit) : std::string_view();
    // Neighbouring rows mostly share their unit.
    if (current == nullptr || current->unit != unit) {
      const auto found =
          std::find_if(units.begin(), units.end(), [&](const UnitRows& known) { return known.unit == unit; });
      current = found != units.end() ? &*found : &units.emplace_back(UnitRows{std::string(unit), 0, {}});
    }
    ++current->rows;
    const std::int64_t moment = moments[row];
    const double net = nets[row];
    if (moment == RecordTable::kNullInteger || std::isnan(net)) continue;
    current->points.push_back({moment, net});
  }
  if (units.empty()) {
    samples.unit = wantedUnit;
    return samples;
  }
  std::sort(units.begin(), units.end(),
            [](const UnitRows& left, const UnitRows& right) { return left.unit < right.unit; });
  const std::string wanted = wantedUnit.toStdString();
  auto drawn =
      wantedUnit.isEmpty()
          ? std::max_element(units.begin(), units.end(),
                             [](const UnitRows& left, const UnitRows& right) { return left.rows < right.rows; })
          : std::find_if(units.begin(), units.end(), [&](const UnitRows& known) { return known.unit == wanted; });
  samples.unit = drawn != units.end() ? FromUtf8(drawn->unit) : wantedUnit;
  for (auto unit = units.begin(); unit != units.end(); ++unit) {
    if (unit == drawn) continue;
    samples.otherUnitRows += unit->rows;
    samples.otherUnits << FromUtf8(unit->unit);
  }
  if (drawn == units.end()) return samples;
  samples.points = std::move(drawn->points);
  if (!samples.points.empty()) {
    const auto [earliest, latest] =
        std::minmax_element(samples.points.begin(), samples.points.end(),
                            [](const ChartPoint& left, const ChartPoint& right) { return left.moment < right.moment; });
    samples.earliest = earliest->moment;
    samples.latest = latest->moment;
  }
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
