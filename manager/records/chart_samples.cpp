#include "chart_samples.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "filter_expression.h"
#include "record_table.h"

namespace {

// How many of the rows hold one unit, its text seen in the table's cells.
struct UnitCount {
  std::string_view unit;  // UTF-8
  std::size_t rows = 0;
};

// The units of the rows, and each row's unit as a position in that list.
// A read holds a handful of units over up to a million rows in any mix: a
// small table found by a hash of the text, so that no row costs a search.
struct RowUnits {
  std::vector<UnitCount> counts;
  std::vector<std::uint8_t> unitOfRow;  // by position in the visible rows
  bool complete = true;                 // false: more units than fit a byte
};

QString FromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

std::size_t Slot(std::string_view unit) {
  std::size_t hash = unit.size();
  for (const char c : unit) hash = hash * 31 + static_cast<unsigned char>(c);
  return hash & 0xFF;
}

RowUnits ReadRowUnits(const RecordTable& table, const std::vector<std::uint32_t>& rows, int column) {
  RowUnits units;
  if (column < 0) {
    if (!rows.empty()) units.counts.push_back({{}, rows.size()});
    units.unitOfRow.assign(rows.size(), 0);
    return units;
  }
  constexpr std::uint8_t kFree = 0xFF;
  std::array<std::uint8_t, 256> unitAtSlot;
  unitAtSlot.fill(kFree);
  units.unitOfRow.resize(rows.size());
  for (std::size_t at = 0; at < rows.size(); ++at) {
    const std::string_view unit = table.TextAt(rows[at], column);
    std::size_t slot = Slot(unit);
    while (unitAtSlot[slot] != kFree && units.counts[unitAtSlot[slot]].unit != unit) slot = (slot + 1) & 0xFF;
    if (unitAtSlot[slot] == kFree) {
      if (units.counts.size() == kFree) {
        // Units by the hundred are no chart's business; drawn as none.
        units.complete = false;
        return units;
      }
      unitAtSlot[slot] = static_cast<std::uint8_t>(units.counts.size());
      units.counts.push_back({unit, 0});
    }
    ++units.counts[unitAtSlot[slot]].rows;
    units.unitOfRow[at] = unitAtSlot[slot];
  }
  return units;
}

}  // namespace

ChartSamples GatherChartSamples(const RecordTable& table, const ChartColumns& columns, const QString& wantedUnit) {
  ChartSamples samples;
  samples.unit = wantedUnit;
  if (columns.moment < 0 || columns.net < 0) return samples;
  const std::vector<std::uint32_t>& rows = table.VisibleRows();
  const RowUnits units = ReadRowUnits(table, rows, columns.unit);
  if (!units.complete) return samples;
  // The units in code point order, each with its position in the list.
  std::vector<std::uint8_t> order(units.counts.size());
  for (std::size_t at = 0; at < order.size(); ++at) order[at] = static_cast<std::uint8_t>(at);
  std::sort(order.begin(), order.end(),
            [&](std::uint8_t left, std::uint8_t right) { return units.counts[left].unit < units.counts[right].unit; });
  const std::string wanted = wantedUnit.toStdString();
  const auto drawn = wantedUnit.isEmpty()
                         ? std::max_element(order.begin(), order.end(),
                                            [&](std::uint8_t left, std::uint8_t right) {
                                              return units.counts[left].rows < units.counts[right].rows;
                                            })
                         : std::find_if(order.begin(), order.end(),
                                        [&](std::uint8_t known) { return units.counts[known].unit == wanted; });
  for (auto unit = order.begin(); unit != order.end(); ++unit) {
    if (unit == drawn) continue;
    samples.otherUnitRows += units.counts[*unit].rows;
    samples.otherUnits << FromUtf8(units.counts[*unit].unit);
  }
  if (drawn == order.end()) return samples;
  const std::uint8_t drawnUnit = *drawn;
  samples.unit = FromUtf8(units.counts[drawnUnit].unit);

  // Every row is written and only the drawn unit's kept: the mix of units
  // is no pattern a branch could learn.
  const std::vector<std::int64_t>& moments = table.Integers(columns.moment);
  const std::vector<double>& nets = table.Doubles(columns.net);
  samples.points.resize(units.counts[drawnUnit].rows + 1);
  std::size_t kept = 0;
  std::int64_t earliest = std::numeric_limits<std::int64_t>::max();
  std::int64_t latest = std::numeric_limits<std::int64_t>::min();
  for (std::size_t at = 0; at < rows.size(); ++at) {
    const std::int64_t moment = moments[rows[at]];
    const double net = nets[rows[at]];
    samples.points[kept] = {moment, net};
    const bool keep = units.unitOfRow[at] == drawnUnit && moment != RecordTable::kNullInteger && !std::isnan(net);
    kept += keep ? 1 : 0;
    if (keep) {
      earliest = std::min(earliest, moment);
      latest = std::max(latest, moment);
    }
  }
  samples.points.resize(kept);
  if (kept > 0) {
    samples.earliest = earliest;
    samples.latest = latest;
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
