#ifndef ZEFO_MANAGER_RECORD_STATISTICS_H
#define ZEFO_MANAGER_RECORD_STATISTICS_H

#include <QString>
#include <atomic>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

class RecordTable;

// Count, sum, mean, extremes and spread of the net masses of the rows that
// pass the filter. Masses of different units are never added together: every
// figure belongs to one unit. Sums are compensated and the spread is taken
// from deviations around a running mean, so that values which cancel in a
// plain sum, or differ only far behind a large common part, come out right.

struct MassStatistics {
  static constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
  std::int64_t count = 0;
  double sum = 0;
  double mean = kNone;
  double minimum = kNone;
  double maximum = kNone;
  // The sample standard deviation (divided by count - 1); none below two
  // masses.
  double standardDeviation = kNone;
  // Digits after the separator that the masses themselves carry (at most
  // kMostDecimals).
  static constexpr int kMostDecimals = 6;
  int decimals = 0;
};

struct UnitStatistics {
  QString unit;
  MassStatistics mass;
};

// One product's (or user's) masses of one unit.
struct GroupStatistics {
  QString group;
  QString unit;
  MassStatistics mass;
};

struct RecordStatistics {
  // In code point order of the unit.
  std::vector<UnitStatistics> units;
  // In code point order of the group, then of the unit.
  std::vector<GroupStatistics> groups;
};

enum class StatisticsGrouping : std::uint8_t { Product, User };

// Where the figures come from; -1 for a unit or group column the table does
// not have (every mass then counts under the empty text).
struct StatisticsColumns {
  int net = -1;
  int unit = -1;
  int group = -1;
};

// The statistics of the table's visible rows. Rows whose net mass is empty
// are not counted. The table must not change meanwhile. Gives nothing when
// `stop` turned true before the end.
std::optional<RecordStatistics> ComputeRecordStatistics(const RecordTable& table, const StatisticsColumns& columns,
                                                        const std::atomic<bool>& stop);
RecordStatistics ComputeRecordStatistics(const RecordTable& table, const StatisticsColumns& columns);

#endif
