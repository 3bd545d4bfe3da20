#include "record_statistics.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>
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

// A group and unit as the table holds them; valid while the table stays.
using CellKey = std::pair<std::string_view, std::string_view>;

// Cells hold at most a few dozen bytes, most of them fewer than sixteen:
// the first and last eight bytes and the length tell them apart well
// enough for a table that compares the texts anyway.
std::uint64_t HashOf(std::string_view text) {
  std::uint64_t head = 0;
  std::uint64_t tail = 0;
  const std::size_t size = text.size();
  if (size >= sizeof head) {
    std::memcpy(&head, text.data(), sizeof head);
    std::memcpy(&tail, text.data() + size - sizeof tail, sizeof tail);
  } else {
    // Byte by byte: a copy of a length unknown here would be a call.
    for (std::size_t i = 0; i < size; ++i) head |= std::uint64_t{static_cast<unsigned char>(text[i])} << (8 * i);
  }
  std::uint64_t hash = (head ^ 0x9E3779B97F4A7C15ULL) * 0xBF58476D1CE4E5B9ULL;
  hash ^= (tail + size) * 0x94D049BB133111EBULL;
  return hash ^ (hash >> 31);
}

// Open addressing from a group and unit to its accumulator: a million
// lookups cost less than the masses they count.
class AccumulatorTable {
 public:
  MassAccumulator& Find(const CellKey& key) {
    const std::uint64_t hash = HashOf(key.first) * 0xD6E8FEB86659FD93ULL ^ HashOf(key.second);
    std::size_t slot = hash & (slots_.size() - 1);
    while (slots_[slot].entry != kEmpty) {
      const Slot& candidate = slots_[slot];
      if (candidate.hash == hash && entries_[candidate.entry].first == key) {
        return entries_[candidate.entry].second;
      }
      slot = (slot + 1) & (slots_.size() - 1);
    }
    slots_[slot] = {hash, static_cast<std::uint32_t>(entries_.size())};
    entries_.emplace_back(key, MassAccumulator());
    // At most half full: a probe ends after a slot or two.
    if (entries_.size() * 2 > slots_.size()) Grow();
    return entries_.back().second;
  }

  std::vector<std::pair<CellKey, MassAccumulator>>& Entries() { return entries_; }

 private:
  static constexpr std::uint32_t kEmpty = UINT32_MAX;
  struct Slot {
    std::uint64_t hash = 0;
    std::uint32_t entry = kEmpty;
  };

  void Grow() {
    std::vector<Slot> grown(slots_.size() * 2);
    for (const Slot& old : slots_) {
      if (old.entry == kEmpty) continue;
      std::size_t slot = old.hash & (grown.size() - 1);
      while (grown[slot].entry != kEmpty) slot = (slot + 1) & (grown.size() - 1);
      grown[slot] = old;
    }
    slots_ = std::move(grown);
  }

  std::vector<Slot> slots_ = std::vector<Slot>(64);
  std::vector<std::pair<CellKey, MassAccumulator>> entries_;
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

  AccumulatorTable accumulatorsByKey;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i % kStopCheckRows == 0 && stop.load(std::memory_order_relaxed)) return std::nullopt;
    const std::uint32_t row = rows[i];
    const double mass = masses[row];
    if (std::isnan(mass)) continue;
    accumulatorsByKey.Find({TextOrEmpty(table, row, groupColumn), TextOrEmpty(table, row, unitColumn)}).Add(mass);
  }
  std::vector<std::pair<CellKey, MassAccumulator>>& accumulators = accumulatorsByKey.Entries();
  for (auto& entry : accumulators) entry.second.Flush();

  std::sort(accumulators.begin(), accumulators.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::pair<std::string_view, MassAccumulator>> units;
  for (const auto& [key, accumulator] : accumulators) {
    statistics.groups.push_back({FromUtf8(key.first), FromUtf8(key.second), accumulator.Result()});
    const std::string_view unitText = key.second;
    auto unit = std::find_if(units.begin(), units.end(), [unitText](const auto& u) { return u.first == unitText; });
    if (unit == units.end()) unit = units.insert(units.end(), {unitText, MassAccumulator()});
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
