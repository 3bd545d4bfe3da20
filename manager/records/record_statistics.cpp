#include "record_statistics.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "record_table.h"
#include "text_codes.h"

namespace {

// The masses whose digits decide how many decimals a unit's figures show:
// a read's masses share their scale's resolution, so the first few tell.
constexpr std::int64_t kDecimalSamples = 32;
// How often the computation looks whether it is still wanted.
constexpr std::size_t kStopCheckRows = 16'384;

// Digits after the point in the shortest text that reads back as value.
int DecimalsOf(double value) {
  char text[400];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  if (error != std::errc()) return MassStatistics::kMostDecimals;
  const char* point = std::find(text, end, '.');
  return point == end ? 0 : std::min(MassStatistics::kMostDecimals, static_cast<int>(end - point - 1));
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

// The masses of one group and unit. They wait in a small block; a full
// block's mean and squared deviations come from two passes over numbers in
// cache, and blocks merge into the running figures by Chan's formula. As
// sound as a running mean, without a division for every mass.
class MassAccumulator {
 public:
  void Add(double mass) {
    block_[filled_++] = mass;
    if (filled_ == kBlock) Flush();
  }

  // Folds the waiting masses into the figures.
  void Flush() {
    if (filled_ == 0) return;
    CompensatedSum blockSum;
    for (std::size_t i = 0; i < filled_; ++i) {
      blockSum.Add(block_[i]);
      minimum_ = std::min(minimum_, block_[i]);
      maximum_ = std::max(maximum_, block_[i]);
    }
    for (std::size_t i = 0; i < filled_ && count_ + static_cast<std::int64_t>(i) < kDecimalSamples; ++i) {
      decimals_ = std::max(decimals_, DecimalsOf(block_[i]));
    }
    const double blockMean = blockSum.Value() / static_cast<double>(filled_);
    double blockDeviations = 0;
    for (std::size_t i = 0; i < filled_; ++i) {
      const double deviation = block_[i] - blockMean;
      blockDeviations += deviation * deviation;
    }
    Combine(static_cast<std::int64_t>(filled_), blockMean, blockDeviations);
    sum_.Add(blockSum);
    filled_ = 0;
  }

  // Both flushed.
  void Merge(const MassAccumulator& other) {
    if (other.count_ == 0) return;
    Combine(other.count_, other.mean_, other.squaredDeviations_);
    sum_.Add(other.sum_);
    minimum_ = std::min(minimum_, other.minimum_);
    maximum_ = std::max(maximum_, other.maximum_);
    decimals_ = std::max(decimals_, other.decimals_);
  }

  // Flushed.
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
  static constexpr std::size_t kBlock = 32;

  // Chan's merge of count, mean and squared deviations.
  void Combine(std::int64_t count, double mean, double squaredDeviations) {
    const double total = static_cast<double>(count_ + count);
    const double delta = mean - mean_;
    mean_ += delta * static_cast<double>(count) / total;
    squaredDeviations_ +=
        squaredDeviations + delta * delta * static_cast<double>(count_) * static_cast<double>(count) / total;
    count_ += count;
  }

  std::array<double, kBlock> block_{};
  std::size_t filled_ = 0;
  std::int64_t count_ = 0;
  CompensatedSum sum_;
  double mean_ = 0;
  double squaredDeviations_ = 0;
  double minimum_ = std::numeric_limits<double>::infinity();
  double maximum_ = -std::numeric_limits<double>::infinity();
  int decimals_ = 0;
};

// A group's and a unit's text; valid while the table stays.
using CellKey = std::pair<std::string_view, std::string_view>;

// A column's text as a code for each visible row: the table's own codes
// where it keeps them, else codes made here from the text (a column with
// more different texts than the table codes). No column: every row has the
// empty text, code 0.
class RowCodes {
 public:
  RowCodes(const RecordTable& table, int column, const std::vector<std::uint32_t>& rows) {
    if (column < 0) {
      local_.CodeOf({});
      return;
    }
    tableCodes_ = table.Codes(column);
    if (tableCodes_ != nullptr) {
      table_ = &table;
      column_ = column;
      return;
    }
    byPosition_.reserve(rows.size());
    for (const std::uint32_t row : rows) byPosition_.push_back(local_.CodeOf(table.TextAt(row, column)));
  }

  std::uint32_t Count() const { return table_ != nullptr ? table_->CodeCount(column_) : local_.Count(); }
  std::string_view Text(std::uint32_t code) const {
    return table_ != nullptr ? table_->CodeText(column_, static_cast<RecordTable::TextCode>(code)) : local_.Text(code);
  }
  // The code of the row at this position of the visible rows.
  std::uint32_t At(std::size_t position, std::uint32_t row) const {
    if (tableCodes_ != nullptr) return (*tableCodes_)[row];
    return byPosition_.empty() ? 0 : byPosition_[position];
  }

 private:
  const RecordTable* table_ = nullptr;
  int column_ = -1;
  const std::vector<RecordTable::TextCode>* tableCodes_ = nullptr;
  TextCodes local_;
  std::vector<std::uint32_t> byPosition_;
};

// From a group's and a unit's code to the accumulator of their masses: an
// array over every pair where the pairs are few (always, in practice),
// else a hash map.
class AccumulatorIndex {
 public:
  static constexpr std::uint32_t kNone = UINT32_MAX;

  AccumulatorIndex(std::uint32_t groups, std::uint32_t units) : units_(units) {
    const std::uint64_t pairs = std::uint64_t{groups} * units;
    if (pairs <= kMostDensePairs) dense_.assign(pairs, kNone);
  }

  // The accumulator's place for the pair; `create` makes one where none is.
  template <class Create>
  std::uint32_t Find(std::uint32_t group, std::uint32_t unit, Create&& create) {
    const std::uint64_t pair = std::uint64_t{group} * units_ + unit;
    if (!dense_.empty()) {
      std::uint32_t& place = dense_[pair];
      if (place == kNone) place = create();
      return place;
    }
    const auto [entry, added] = sparse_.try_emplace(pair, kNone);
    if (added) entry->second = create();
    return entry->second;
  }

 private:
  // 4 MB of places at most.
  static constexpr std::uint64_t kMostDensePairs = 1U << 20;
  std::uint64_t units_;
  std::vector<std::uint32_t> dense_;
  std::unordered_map<std::uint64_t, std::uint32_t> sparse_;
};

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

  const RowCodes groupCodes(table, groupColumn, rows);
  const RowCodes unitCodes(table, unitColumn, rows);
  AccumulatorIndex index(groupCodes.Count(), unitCodes.Count());
  struct Entry {
    std::uint32_t group;
    std::uint32_t unit;
    MassAccumulator accumulator;
  };
  std::vector<Entry> entries;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i % kStopCheckRows == 0 && stop.load(std::memory_order_relaxed)) return std::nullopt;
    const std::uint32_t row = rows[i];
    const double mass = masses[row];
    if (std::isnan(mass)) continue;
    const std::uint32_t group = groupCodes.At(i, row);
    const std::uint32_t unit = unitCodes.At(i, row);
    const std::uint32_t place = index.Find(group, unit, [&] {
      entries.push_back({group, unit, MassAccumulator()});
      return static_cast<std::uint32_t>(entries.size() - 1);
    });
    entries[place].accumulator.Add(mass);
  }
  std::vector<std::pair<CellKey, MassAccumulator*>> accumulators;
  accumulators.reserve(entries.size());
  for (Entry& entry : entries) {
    entry.accumulator.Flush();
    accumulators.push_back({{groupCodes.Text(entry.group), unitCodes.Text(entry.unit)}, &entry.accumulator});
  }

  std::sort(accumulators.begin(), accumulators.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::pair<std::string_view, MassAccumulator>> units;
  for (const auto& [key, accumulator] : accumulators) {
    statistics.groups.push_back({FromUtf8(key.first), FromUtf8(key.second), accumulator->Result()});
    const std::string_view unitText = key.second;
    auto unit = std::find_if(units.begin(), units.end(), [unitText](const auto& u) { return u.first == unitText; });
    if (unit == units.end()) unit = units.insert(units.end(), {unitText, MassAccumulator()});
    unit->second.Merge(*accumulator);
  }
  std::sort(units.begin(), units.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [unit, accumulator] : units) statistics.units.push_back({FromUtf8(unit), accumulator.Result()});
  return statistics;
}

RecordStatistics ComputeRecordStatistics(const RecordTable& table, const StatisticsColumns& columns) {
  const std::atomic<bool> never{false};
  return *ComputeRecordStatistics(table, columns, never);
}
