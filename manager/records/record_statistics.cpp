#include "record_statistics.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "record_table.h"

namespace {

constexpr int kMostDecimals = 6;
// The masses whose digits decide how many decimals a unit's figures show:
// a read's masses share their scale's resolution, so the first few tell.
constexpr std::int64_t kDecimalSamples = 32;
// How often the computation looks whether it is still wanted.
constexpr std::size_t kStopCheckRows = 16'384;

// Digits after the point in the shortest text that reads back as value.
int DecimalsOf(double value) {
  char text[400];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  if (error != std::errc()) return kMostDecimals;
  const char* point = std::find(text, end, '.');
  return point == end ? 0 : std::min(kMostDecimals, static_cast<int>(end - point - 1));
}

// Neumaier's compensated sum: the low-order part that each addition drops
// is kept apart and added back at the end.
struct CompensatedSum {
  double sum = 0;
  double compensation = 0;

  void Add(double value) {
    const double total = sum + value;
    if (std::fabs(sum) >= std::fabs(value)) {
      compensation += (sum - total) + value;
    } else {
      compensation += (value - total) + sum;
    }
    sum = total;
  }
  void Add(const CompensatedSum& other) {
    Add(other.sum);
    Add(other.compensation);
  }
  double Value() const { return sum + compensation; }
};

// Welford's running mean and sum of squared deviations; two of them merge
// by Chan's formula.
class MassAccumulator {
 public:
  void Add(double mass) {
    if (count_ < kDecimalSamples) decimals_ = std::max(decimals_, DecimalsOf(mass));
    ++count_;
    sum_.Add(mass);
    const double delta = mass - mean_;
    mean_ += delta / static_cast<double>(count_);
    squaredDeviations_ += delta * (mass - mean_);
    minimum_ = std::min(minimum_, mass);
    maximum_ = std::max(maximum_, mass);
  }

  void Merge(const MassAccumulator& other) {
    if (other.count_ == 0) return;
    const double count = static_cast<double>(count_ + other.count_);
    const double delta = other.mean_ - mean_;
    mean_ += delta * static_cast<double>(other.count_) / count;
    squaredDeviations_ += other.squaredDeviations_ +
                          delta * delta * static_cast<double>(count_) * static_cast<double>(other.count_) / count;
    count_ += other.count_;
    sum_.Add(other.sum_);
    minimum_ = std::min(minimum_, other.minimum_);
    maximum_ = std::max(maximum_, other.maximum_);
    decimals_ = std::max(decimals_, other.decimals_);
  }

  MassStatistics Result() const {
    MassStatistics result;
    result.count = count_;
    result.decimals = decimals_;
    if (count_ == 0) return result;
    result.sum = sum_.Value();
    // The compensated sum keeps what a running mean loses when values cancel.
    result.mean = result.sum / static_cast<double>(count_);
    result.minimum = minimum_;
    result.maximum = maximum_;
    if (count_ > 1) result.standardDeviation = std::sqrt(squaredDeviations_ / static_cast<double>(count_ - 1));
    return result;
  }

 private:
  std::int64_t count_ = 0;
  CompensatedSum sum_;
  double mean_ = 0;
  double squaredDeviations_ = 0;
  double minimum_ = std::numeric_limits<double>::infinity();
  double maximum_ = -std::numeric_limits<double>::infinity();
  int decimals_ = 0;
};

// A group and unit as the table holds them; valid while the table stays.
using CellKey = std::pair<std::string_view, std::string_view>;

struct CellKeyHash {
  std::size_t operator()(const CellKey& key) const {
    const std::hash<std::string_view> hash;
    return hash(key.first) * 31 + hash(key.second);
  }
};

std::string_view TextOrEmpty(const RecordTable& table, std::size_t row, int column) {
  return column < 0 ? std::string_view() : table.TextAt(row, column);
}

QString FromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

bool IsTextColumn(const RecordTable& table, int column) {
  return column >= 0 && column < table.ColumnCount() &&
         table.Columns()[static_cast<std::size_t>(column)].type == ColumnType::Text16;
}

}  // namespace

std::optional<RecordStatistics> ComputeRecordStatistics(const RecordTable& table, const StatisticsColumns& columns,
                                                        const std::atomic<bool>& stop) {
  RecordStatistics statistics;
  if (columns.net < 0 || columns.net >= table.ColumnCount() ||
      table.Columns()[static_cast<std::size_t>(columns.net)].type != ColumnType::Double) {
    return statistics;
  }
  const int unitColumn = IsTextColumn(table, columns.unit) ? columns.unit : -1;
  const int groupColumn = IsTextColumn(table, columns.group) ? columns.group : -1;
  const std::vector<double>& masses = table.Doubles(columns.net);
  const std::vector<std::uint32_t>& rows = table.VisibleRows();

  std::vector<std::pair<CellKey, MassAccumulator>> accumulators;
  std::unordered_map<CellKey, std::size_t, CellKeyHash> accumulatorOf;
  // Neighbouring rows often share product and unit: the last key is tried
  // before the map.
  CellKey lastKey;
  std::size_t lastAccumulator = SIZE_MAX;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i % kStopCheckRows == 0 && stop.load(std::memory_order_relaxed)) return std::nullopt;
    const std::uint32_t row = rows[i];
    const double mass = masses[row];
    if (std::isnan(mass)) continue;
    const CellKey key{TextOrEmpty(table, row, groupColumn), TextOrEmpty(table, row, unitColumn)};
    if (lastAccumulator == SIZE_MAX || key != lastKey) {
      const auto [place, added] = accumulatorOf.try_emplace(key, accumulators.size());
      if (added) accumulators.emplace_back(key, MassAccumulator());
      lastKey = key;
      lastAccumulator = place->second;
    }
    accumulators[lastAccumulator].second.Add(mass);
  }

  std::sort(accumulators.begin(), accumulators.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::pair<std::string_view, MassAccumulator>> units;
  for (const auto& [key, accumulator] : accumulators) {
    statistics.groups.push_back({FromUtf8(key.first), FromUtf8(key.second), accumulator.Result()});
    auto unit = std::find_if(units.begin(), units.end(), [&](const auto& u) { return u.first == key.second; });
    if (unit == units.end()) unit = units.insert(units.end(), {key.second, MassAccumulator()});
    unit->second.Merge(accumulator);
  }
  std::sort(units.begin(), units.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [unit, accumulator] : units) statistics.units.push_back({FromUtf8(unit), accumulator.Result()});
  return statistics;
}

RecordStatistics ComputeRecordStatistics(const RecordTable& table, const StatisticsColumns& columns) {
  const std::atomic<bool> never{false};
  return *ComputeRecordStatistics(table, columns, never);
}
