#include "record_statistics.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>

#include "also_for_avx2.h"
#include "record_table.h"
#include "rows_in_view.h"
#include "text_codes.h"

namespace {

// The masses whose digits decide how many decimals a unit's figures show:
// a read's masses share their scale's resolution, so the first few tell.
constexpr std::int64_t kDecimalSamples = 32;
// The masses of a group and unit folded into its figures at once.
constexpr std::size_t kBlock = 128;
// How often the computation looks whether it is still wanted.
constexpr std::size_t kStopCheckRows = 16'384;

// Digits after the point in the shortest text that reads back as value,
// at most kMostDecimals.
//
// For a mass below kExactBelow the text with k decimals reads back exactly
// when the whole number nearest value * 10^k, divided by 10^k, gives value
// again: the product and that number stay below 2^53, and the division
// rounds as reading the text does. Larger values are written out.
int DecimalsOf(double value) {
  constexpr double kExactBelow = 1e9;
  if (std::fabs(value) < kExactBelow) {
    double scale = 1;
    for (int decimals = 0; decimals < MassStatistics::kMostDecimals; ++decimals, scale *= 10) {
      if (std::nearbyint(value * scale) / scale == value) return decimals;
    }
    return MassStatistics::kMostDecimals;
  }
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
  double Value() const { return sum + compensation; }
};

// Knuth's two-sum: adds value to sum and what the rounding dropped to
// error, whatever their sizes, without a branch. For one double or four
// side by side; these, here and below, by reference: a call from the AVX2
// copy of a loop that the compiler did not inline (an unoptimised build)
// would pass them by value otherwise than the callee takes them.
template <class Number>
void AddTwoSum(Number& sum, Number& error, const Number& value) {
  const Number total = sum + value;
  const Number fromValue = total - sum;
  error += (sum - (total - fromValue)) + (value - fromValue);
  sum = total;
}

// The running figures of one lane of masses, or of four lanes.
template <class Number>
struct LaneFigures {
  Number sum;
  Number error;  // what the additions to sum dropped
  Number minimum;
  Number maximum;
  Number deviations;  // of the current block, from its pivot
  Number squares;     // of those deviations

  void Add(const Number& mass, const Number& pivot) {
    AddTwoSum(sum, error, mass);
    minimum = mass < minimum ? mass : minimum;
    maximum = maximum < mass ? mass : maximum;
    const Number deviation = mass - pivot;
    deviations += deviation;
    squares += deviation * deviation;
  }
};

// Four doubles side by side: one instruction works on all four on a
// processor that can (GCC's and Clang's vector extension); elsewhere the
// compiler splits every instruction into two on pairs, the same arithmetic
// either way.
using DoubleQuad = double __attribute__((vector_size(4 * sizeof(double))));

// Adds count masses (a multiple of four) to the lanes, mass i to lane
// i % 4, the deviations from pivot.
ZEFO_ALSO_FOR_AVX2 void AddQuads(LaneFigures<DoubleQuad>& lanes, const double* masses, std::size_t count,
                                 double pivot) {
  const DoubleQuad pivots = {pivot, pivot, pivot, pivot};
  LaneFigures<DoubleQuad> local = lanes;
  for (std::size_t i = 0; i < count; i += 4) {
    DoubleQuad quad;
    std::memcpy(&quad, masses + i, sizeof quad);
    local.Add(quad, pivots);
  }
  lanes = local;
}

// The figures of one group's and unit's masses, fed a block at a time. A
// block is folded in by one pass over numbers in cache, and its mean and
// squared deviations merge into the running figures by Chan's formula: as
// sound as a running mean, without a division for every mass.
//
// The pass spreads the masses over four lanes, each with its own running
// sums, so that no addition waits for the one before it. The sum is
// compensated in every lane (nothing any addition drops is lost) and the
// lanes are added up once, at the end. The squared deviations are taken
// around the block's first mass, so that they lose nothing to a large
// common part; the means are kept as offsets from the first mass of all.
class MassAccumulator {
 public:
  void Fold(const double* masses, std::size_t count) {
    if (count == 0) return;
    if (count_ == 0) origin_ = masses[0];
    for (std::size_t i = 0; i < count && count_ + static_cast<std::int64_t>(i) < kDecimalSamples; ++i) {
      decimals_ = std::max(decimals_, DecimalsOf(masses[i]));
    }
    const double pivot = masses[0];
    lanes_.deviations = DoubleQuad{};
    lanes_.squares = DoubleQuad{};
    const std::size_t whole = count / 4 * 4;
    AddQuads(lanes_, masses, whole, pivot);
    // The last few masses one at a time, in the first lane.
    LaneFigures<double> last{lanes_.sum[0], lanes_.error[0], lanes_.minimum[0], lanes_.maximum[0], 0, 0};
    for (std::size_t i = whole; i < count; ++i) last.Add(masses[i], pivot);
    lanes_.sum[0] = last.sum;
    lanes_.error[0] = last.error;
    lanes_.minimum[0] = last.minimum;
    lanes_.maximum[0] = last.maximum;

    const double deviation =
        last.deviations + (lanes_.deviations[0] + lanes_.deviations[1]) + (lanes_.deviations[2] + lanes_.deviations[3]);
    const double square =
        last.squares + (lanes_.squares[0] + lanes_.squares[1]) + (lanes_.squares[2] + lanes_.squares[3]);
    const double blockCount = static_cast<double>(count);
    // Around the block's mean: the squares around the pivot less the
    // pivot's distance to that mean.
    const double blockDeviations = std::max(0.0, square - deviation * deviation / blockCount);
    Combine(static_cast<std::int64_t>(count), (pivot - origin_) + deviation / blockCount, blockDeviations);
  }

  void Merge(const MassAccumulator& other) {
    if (other.count_ == 0) return;
    if (count_ == 0) origin_ = other.origin_;
    Combine(other.count_, other.offsetMean_ + (other.origin_ - origin_), other.squaredDeviations_);
    AddTwoSum(lanes_.sum, lanes_.error, other.lanes_.sum);
    lanes_.error += other.lanes_.error;
    lanes_.minimum = other.lanes_.minimum < lanes_.minimum ? other.lanes_.minimum : lanes_.minimum;
    lanes_.maximum = lanes_.maximum < other.lanes_.maximum ? other.lanes_.maximum : lanes_.maximum;
    decimals_ = std::max(decimals_, other.decimals_);
  }

  MassStatistics Result() const {
    MassStatistics result;
    result.count = count_;
    result.decimals = decimals_;
    if (count_ == 0) return result;
    CompensatedSum sum;
    for (std::size_t lane = 0; lane < 4; ++lane) sum.Add(lanes_.sum[lane]);
    for (std::size_t lane = 0; lane < 4; ++lane) sum.Add(lanes_.error[lane]);
    result.sum = sum.Value();
    // The compensated sum keeps what a running mean loses when values cancel.
    result.mean = result.sum / static_cast<double>(count_);
    result.minimum = kInfinity;
    result.maximum = -kInfinity;
    for (std::size_t lane = 0; lane < 4; ++lane) {
      result.minimum = std::min(result.minimum, lanes_.minimum[lane]);
      result.maximum = std::max(result.maximum, lanes_.maximum[lane]);
    }
    if (count_ > 1) result.standardDeviation = std::sqrt(squaredDeviations_ / static_cast<double>(count_ - 1));
    return result;
  }

 private:
  static constexpr double kInfinity = std::numeric_limits<double>::infinity();
  static constexpr LaneFigures<DoubleQuad> kNoLanes{
      {}, {}, {kInfinity, kInfinity, kInfinity, kInfinity}, {-kInfinity, -kInfinity, -kInfinity, -kInfinity}, {}, {}};

  // Chan's merge of count, mean (as an offset from origin_) and squared
  // deviations.
  void Combine(std::int64_t count, double offsetMean, double squaredDeviations) {
    const double total = static_cast<double>(count_ + count);
    const double delta = offsetMean - offsetMean_;
    offsetMean_ += delta * static_cast<double>(count) / total;
    squaredDeviations_ +=
        squaredDeviations + delta * delta * static_cast<double>(count_) * static_cast<double>(count) / total;
    count_ += count;
  }

  // Aligned to the four doubles' size by hand: the type, made for any
  // x86-64, would align them to 16 bytes only, and the AVX2 copy of the
  // pass loads them as aligned to 32.
  alignas(sizeof(DoubleQuad)) LaneFigures<DoubleQuad> lanes_ = kNoLanes;
  std::int64_t count_ = 0;
  double origin_ = 0;
  double offsetMean_ = 0;
  double squaredDeviations_ = 0;
  int decimals_ = 0;
};

// A group's and a unit's text; valid while the table stays.
using CellKey = std::pair<std::string_view, std::string_view>;

// Reads a column's codes for the visible rows: small plain values that a
// loop keeps in registers, one kind for each place the codes come from.
struct CodesByRow {
  const RecordTable::TextCode* codes;
  std::uint32_t At(std::size_t /*position*/, std::uint32_t row) const { return codes[row]; }
};
struct CodesByPosition {
  const std::uint32_t* codes;
  std::uint32_t At(std::size_t position, std::uint32_t /*row*/) const { return codes[position]; }
};
struct NoCodes {
  std::uint32_t At(std::size_t /*position*/, std::uint32_t /*row*/) const { return 0; }
};
using CodeReader = std::variant<CodesByRow, CodesByPosition, NoCodes>;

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
  CodeReader Reader() const {
    if (tableCodes_ != nullptr) return CodesByRow{tableCodes_->data()};
    if (!byPosition_.empty()) return CodesByPosition{byPosition_.data()};
    return NoCodes{};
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

  // The accumulator's place for the pair; kNone before Insert.
  std::uint32_t Find(std::uint32_t group, std::uint32_t unit) const {
    const std::uint64_t pair = std::uint64_t{group} * units_ + unit;
    if (!dense_.empty()) return dense_[pair];
    const auto entry = sparse_.find(pair);
    return entry == sparse_.end() ? kNone : entry->second;
  }
  // The places by group * units + unit where they are kept in an array,
  // else null; valid until the next Insert.
  const std::uint32_t* Dense() const { return dense_.empty() ? nullptr : dense_.data(); }
  std::uint64_t Units() const { return units_; }
  void Insert(std::uint32_t group, std::uint32_t unit, std::uint32_t place) {
    const std::uint64_t pair = std::uint64_t{group} * units_ + unit;
    if (!dense_.empty()) {
      dense_[pair] = place;
    } else {
      sparse_.emplace(pair, place);
    }
  }

 private:
  // 4 MB of places at most.
  static constexpr std::uint64_t kMostDensePairs = 1U << 20;
  std::uint64_t units_;
  std::vector<std::uint32_t> dense_;
  std::unordered_map<std::uint64_t, std::uint32_t> sparse_;
};

// The masses of every group and unit, each pair's in a block of its own
// until the block is full and folded into the pair's figures. The counts
// of the waiting masses are kept apart from the blocks, so that the counts
// every row touches stay few and close together.
class GroupedMasses {
 public:
  struct Entry {
    std::uint32_t group;
    std::uint32_t unit;
    MassAccumulator accumulator;
  };

  GroupedMasses(std::uint32_t groups, std::uint32_t units) : index_(groups, units) {}

  // The masses of the visible rows from position start to end; empty
  // masses are left out. Each mass is written into its pair's block as it
  // comes: the pairs change from row to row in no order, so a row rarely
  // waits for the count the row before it changed.
  template <class Rows, class GroupCodes, class UnitCodes>
  void AddRows(Rows rowAt, const double* massOf, std::size_t start, std::size_t end, GroupCodes groupOf,
               UnitCodes unitOf) {
    // Kept at hand rather than read through the members after every store.
    const std::uint32_t* dense = index_.Dense();
    const std::uint64_t units = index_.Units();
    std::uint32_t* waitingOf = waiting_.data();
    double* blocks = blocks_.data();
    for (std::size_t position = start; position < end; ++position) {
      const std::uint32_t row = rowAt.At(position);
      const double mass = massOf[row];
      if (std::isnan(mass)) continue;
      const std::uint32_t group = groupOf.At(position, row);
      const std::uint32_t unit = unitOf.At(position, row);
      std::uint32_t place = dense != nullptr ? dense[group * units + unit] : index_.Find(group, unit);
      if (place == AccumulatorIndex::kNone) {
        place = NewPlace(group, unit);
        dense = index_.Dense();
        waitingOf = waiting_.data();
        blocks = blocks_.data();
      }
      std::uint32_t& waiting = waitingOf[place];
      double* const block = blocks + std::size_t{place} * kBlock;
      block[waiting] = mass;
      if (++waiting == kBlock) {
        entries_[place].accumulator.Fold(block, kBlock);
        waiting = 0;
      }
    }
  }

  // Every pair's figures, with nothing left waiting.
  std::vector<Entry>& Folded() {
    for (std::size_t place = 0; place < entries_.size(); ++place) {
      entries_[place].accumulator.Fold(blocks_.data() + place * kBlock, waiting_[place]);
      waiting_[place] = 0;
    }
    return entries_;
  }

 private:
  std::uint32_t NewPlace(std::uint32_t group, std::uint32_t unit) {
    const auto place = static_cast<std::uint32_t>(entries_.size());
    index_.Insert(group, unit, place);
    entries_.push_back({group, unit, MassAccumulator()});
    waiting_.push_back(0);
    blocks_.resize(blocks_.size() + kBlock);
    return place;
  }

  AccumulatorIndex index_;
  std::vector<Entry> entries_;
  std::vector<std::uint32_t> waiting_;  // per entry
  std::vector<double> blocks_;          // kBlock per entry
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
  GroupedMasses grouped(groupCodes.Count(), unitCodes.Count());
  const CodeReader groupOf = groupCodes.Reader();
  const CodeReader unitOf = unitCodes.Reader();
  const RowsInView rowAt = RowsInViewOf(table);
  for (std::size_t start = 0; start < rows.size(); start += kStopCheckRows) {
    if (stop.load(std::memory_order_relaxed)) return std::nullopt;
    const std::size_t end = std::min(rows.size(), start + kStopCheckRows);
    std::visit([&](auto inView, auto groups,
                   auto units) { grouped.AddRows(inView, masses.data(), start, end, groups, units); },
               rowAt, groupOf, unitOf);
  }
  std::vector<GroupedMasses::Entry>& entries = grouped.Folded();
  std::vector<std::pair<CellKey, MassAccumulator*>> accumulators;
  accumulators.reserve(entries.size());
  for (GroupedMasses::Entry& entry : entries) {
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
