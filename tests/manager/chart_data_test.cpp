// The chart's data: the thinning keeps every extreme of every pixel column,
// and the gathering draws one unit of the rows that pass the filter.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "chart_decimation.h"
#include "chart_samples.h"
#include "record_sort.h"
#include "record_table.h"

namespace {

// Cells and filters below write decimals with a comma, so "1,5" is read as 1.5 and
// "Net<=10,000000" as a bound of 10; they are parsed under this locale.
const QLocale kPolish(QLocale::Polish, QLocale::Poland);

// Pseudo-random points from a fixed seed: moments uniform over [0, span], both ends included, and
// net masses normally spread around 250 with a spread of 40.
std::vector<ChartPoint> Scattered(int count, std::int64_t span, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<std::int64_t> moment(0, span);
  std::normal_distribution<double> mass(250, 40);
  std::vector<ChartPoint> points;
  // A braced list is evaluated left to right, so each point draws its moment before its mass and
  // the sequence for a seed stays fixed.
  for (int i = 0; i < count; ++i) points.push_back({moment(random), mass(random)});
  return points;
}

// Points drawn at random when a case runs: every start of the test program
// makes every case's parameters, for the one case it runs.
struct ScatteredPoints {
  // A count of zero means the points are listed, not drawn, because CasePoints::Make tests count >
  // 0.
  int count;
  std::int64_t span;
  unsigned seed;
};

// A case's points: listed, or drawn.
class CasePoints {
 public:
  // The constructors are implicit, so a case can be written as a brace list, a vector such as
  // Rising(10), or a ScatteredPoints value; an empty brace leaves no listed points.
  CasePoints(std::initializer_list<ChartPoint> listed) : listed_(listed) {}
  CasePoints(std::vector<ChartPoint> listed) : listed_(std::move(listed)) {}
  CasePoints(ScatteredPoints scattered) : scattered_(scattered) {}

  // Each call draws afresh from the seed, so repeated calls within one run give the same points,
  // and a listed case returns a copy.
  std::vector<ChartPoint> Make() const {
    return scattered_.count > 0 ? Scattered(scattered_.count, scattered_.span, scattered_.seed) : listed_;
  }

 private:
  std::vector<ChartPoint> listed_;
  // Value-initialised to a zero count, so listed cases never take the drawing branch.
  ScatteredPoints scattered_{};
};

// A decimation case: from and to bound the range with both ends included, and columns is the
// chart's width in pixels.
struct DecimationCase {
  std::string name;
  CasePoints points;
  std::int64_t from;
  std::int64_t to;
  int columns;
};

// Lets gtest print a failing case by its name instead of by its bytes.
void PrintTo(const DecimationCase& c, std::ostream* out) { *out << c.name; }

// Moments 0, 1000, 2000 … with masses 0, 0.5, 1 …; Rising(10) spans moments 0 to 9000.
std::vector<ChartPoint> Rising(int count) {
  std::vector<ChartPoint> points;
  for (int i = 0; i < count; ++i) points.push_back({i * 1000, i * 0.5});
  return points;
}

// The pixel column of a moment, worked out on its own: the range split into
// `columns` equal parts.
int ColumnOf(std::int64_t moment, const DecimationCase& c) {
  // The span is to - from + 1, so `to` maps just below `columns`; e.g. from 0, to 6 and 3 columns:
  // moment 2 gives 2/7·3 ≈ 0.86, column 0; moment 3 gives 1.29, column 1; moment 6 gives 2.57,
  // column 2. long double keeps millisecond moments far from zero exact enough.
  const long double share = static_cast<long double>(moment - c.from) / (static_cast<long double>(c.to - c.from) + 1);
  // The clamp keeps a share that rounds up to exactly 1 inside the last column.
  return std::min(c.columns - 1, static_cast<int>(share * c.columns));
}

class DecimationTest : public ::testing::TestWithParam<DecimationCase> {};

// Buckets the input inside the range and the kept points by the reference ColumnOf, then checks
// that each kept point comes from the input, lies in range and follows moment order. Within each
// column it checks that the lowest and highest mass and the earliest and latest moment survive.
TEST_P(DecimationTest, KeepsTheLowestAndHighestOfEveryPixelColumn) {
  const DecimationCase& c = GetParam();
  const std::vector<ChartPoint> input = c.points.Make();
  const std::vector<ChartPoint> kept = DecimateChart(input, c.from, c.to, c.columns);

  std::map<int, std::vector<ChartPoint>> byColumn;
  for (const ChartPoint& point : input) {
    if (point.moment >= c.from && point.moment <= c.to) byColumn[ColumnOf(point.moment, c)].push_back(point);
  }
  std::map<int, std::vector<ChartPoint>> keptByColumn;
  for (const ChartPoint& point : kept) {
    ASSERT_GE(point.moment, c.from);
    ASSERT_LE(point.moment, c.to);
    // Relies on ChartPoint comparing equal field by field.
    ASSERT_NE(std::find(input.begin(), input.end(), point), input.end()) << "a point not in the input";
    keptByColumn[ColumnOf(point.moment, c)].push_back(point);
  }
  EXPECT_TRUE(std::is_sorted(kept.begin(), kept.end(),
                             [](const ChartPoint& l, const ChartPoint& r) { return l.moment < r.moment; }));
  // Compared before the loop below, whose operator[] adds an empty entry for a column that kept
  // nothing; that empty entry then fails the `has` checks for that column.
  EXPECT_EQ(keptByColumn.size(), byColumn.size()) << "every column with points keeps some, no other column any";
  for (const auto& [column, points] : byColumn) {
    const std::vector<ChartPoint>& mine = keptByColumn[column];
    // Four roles at most: lowest mass, highest mass, first moment and last moment; one point may
    // fill several.
    EXPECT_LE(mine.size(), 4u) << "column " << column;
    // E.g. a column with a single input point may keep only that one.
    EXPECT_LE(mine.size(), points.size()) << "column " << column;
    const auto [lowest, highest] = std::minmax_element(
        points.begin(), points.end(), [](const ChartPoint& l, const ChartPoint& r) { return l.net < r.net; });
    const auto [earliest, latest] = std::minmax_element(
        points.begin(), points.end(), [](const ChartPoint& l, const ChartPoint& r) { return l.moment < r.moment; });
    // Plain copies: clang 14 cannot capture structured bindings.
    const double low = lowest->net, high = highest->net;
    const std::int64_t first = earliest->moment, last = latest->moment;
    const auto has = [&](auto match) { return std::any_of(mine.begin(), mine.end(), match); };
    // Matched by value, not identity: in ManyPointsOfOneMoment either of the two points with mass
    // 9 satisfies the highest.
    EXPECT_TRUE(has([&](const ChartPoint& p) { return p.net == low; })) << "lowest lost in column " << column;
    EXPECT_TRUE(has([&](const ChartPoint& p) { return p.net == high; })) << "highest lost in column " << column;
    EXPECT_TRUE(has([&](const ChartPoint& p) { return p.moment == first; })) << "column " << column;
    EXPECT_TRUE(has([&](const ChartPoint& p) { return p.moment == last; })) << "column " << column;
  }
}

// Milliseconds in a day.
const std::int64_t kDay = 86'400'000;
// More rows than any test's table: every row in one pixel column.
constexpr int kRowsInOneRun = 100'000;

// Worked columns: AllInOnePixelColumn puts moments within 60,000 ms into 800 columns about 108,000
// ms wide, so every point is in column 0. RangeEndsAreIncluded puts 1000 and 2000 in column 0
// (1000/2001·2 ≈ 0.9995) and 3000 in column 1. NegativeMoments puts −5000 and −4000 in column 0
// and −1 in column 2. PointsOutsideTheRangeLeftOut keeps only moments 20,000 to 60,000.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecimationTest,
    ::testing::Values(
        DecimationCase{"Empty", {}, 0, kDay, 800}, DecimationCase{"OnePoint", {{5000, 12.5}}, 0, kDay, 800},
        DecimationCase{"OnePointOnARangeOfOneMoment", {{5000, 12.5}}, 5000, 5000, 800},
        DecimationCase{"AllInOnePixelColumn", ScatteredPoints{1000, 60'000, 1}, 0, kDay, 800},
        DecimationCase{"ManyPointsOfOneMoment", {{7, 3}, {7, 1}, {7, 9}, {7, 2}, {7, 9}, {7, 0.5}}, 0, kDay, 800},
        DecimationCase{"MoreColumnsThanPoints", Rising(10), 0, 9000, 800},
        DecimationCase{"APeakAmongEqualNeighbours",
                       {{0, 100}, {1, 100}, {2, 100}, {3, 5000}, {4, 100}, {5, 100}, {6, -1}, {7, 100}},
                       0,
                       kDay,
                       10},
        DecimationCase{"PointsOutsideTheRangeLeftOut", Rising(100), 20'000, 60'000, 7},
        DecimationCase{"RangeEndsAreIncluded", {{1000, 1}, {2000, 2}, {3000, 3}}, 1000, 3000, 2},
        DecimationCase{"AYearOfMillisecondsOnAWideChart", ScatteredPoints{50'000, 365 * kDay, 2}, 0, 365 * kDay,
                       1920},
        DecimationCase{"AHundredThousandScatteredPoints", ScatteredPoints{100'000, 30 * kDay, 3}, 0, 30 * kDay, 800},
        DecimationCase{"NegativeMoments", {{-5000, 1}, {-4000, 7}, {-1, 3}}, -6000, 0, 3}),
    [](const ::testing::TestParamInfo<DecimationCase>& c) { return c.param.name; });

// Points fed in runs, as the table's rows come, keep a run going only while
// the points stay in its pixel column: every moment next to a column's edge
// must land where a point fed alone lands, in both orders of time.
struct ColumnEdgeCase {
  std::string name;
  std::int64_t from;
  std::int64_t to;
  int columns;
};

void PrintTo(const ColumnEdgeCase& c, std::ostream* out) { *out << c.name; }

class ColumnEdgeTest : public ::testing::TestWithParam<ColumnEdgeCase> {};

// Builds moments within three of every column edge, including one past each end of the range. Each
// is fed to ChartThinner in one call and must give the same points as DecimateChart on the whole
// vector, first in rising and then in falling time.
TEST_P(ColumnEdgeTest, PointsFedInRunsLandWhereSinglePointsDo) {
  const ColumnEdgeCase& c = GetParam();
  std::vector<std::int64_t> moments;
  const long double span = static_cast<long double>(c.to - c.from) + 1;
  for (int column = 0; column <= c.columns; ++column) {
    // The edge of column k is from + floor(span·k / columns); k runs to columns itself, so the end
    // of the range is probed too.
    const auto edge = c.from + static_cast<std::int64_t>(span * column / c.columns);
    for (std::int64_t near = -3; near <= 3; ++near) moments.push_back(edge + near);
  }
  // Sorting and removing duplicates is needed because nearby edges overlap; e.g. 0 to 4 over 800
  // columns gives edges only at 0 to 5.
  std::sort(moments.begin(), moments.end());
  moments.erase(std::unique(moments.begin(), moments.end()), moments.end());
  for (const bool newestFirst : {false, true}) {
    // Moments are sorted ascending, so one reverse on the second pass gives the newest-first
    // order.
    if (newestFirst) std::reverse(moments.begin(), moments.end());
    std::vector<ChartPoint> points;
    std::vector<std::uint32_t> positions;
    std::vector<double> nets;
    for (const std::int64_t moment : moments) {
      // A position is the point's index in `points`, and the callback passed to Points maps it
      // back.
      positions.push_back(static_cast<std::uint32_t>(points.size()));
      // Each point the lowest or the highest of its neighbours: one in the
      // wrong column shows.
      nets.push_back(points.size() % 2 == 0 ? static_cast<double>(points.size()) : -static_cast<double>(points.size()));
      points.push_back({moment, nets.back()});
    }
    ChartThinner thinner(c.from, c.to, c.columns);
    // Positions, moments and masses are parallel arrays of equal length, fed all at once.
    thinner.AddPoints(positions.data(), moments.data(), nets.data(), moments.size());
    EXPECT_EQ(thinner.Points([&](std::size_t at) { return points[at]; }),
              DecimateChart(points, c.from, c.to, c.columns))
        << (newestFirst ? "newest first" : "oldest first");
  }
}

// E.g. SevenMomentsOverThreeColumns has span 7 and edges 0, 2, 4 and 7, so moments −3 to 10 are
// probed. OneMoment has edges 5 and 6 only. The last case has moments near 2.1·10^14 ms over a
// span of about 3.2·10^12 ms.
INSTANTIATE_TEST_SUITE_P(Cases, ColumnEdgeTest,
                         ::testing::Values(ColumnEdgeCase{"SevenMomentsOverThreeColumns", 0, 6, 3},
                                           ColumnEdgeCase{"MoreColumnsThanMoments", 0, 4, 800},
                                           ColumnEdgeCase{"OneMoment", 5, 5, 800},
                                           ColumnEdgeCase{"SpanNotAMultipleOfTheColumns", 1000, 100'999, 799},
                                           ColumnEdgeCase{"NegativeMoments", -6000, 0, 7},
                                           ColumnEdgeCase{"AYearOfMilliseconds", 0, 365 * kDay, 1920},
                                           ColumnEdgeCase{"ACenturyOfMillisecondsFromTodaysDays", 2'460'000 * kDay,
                                                          2'460'000 * kDay + 36'525 * kDay, 1000}),
                         [](const ::testing::TestParamInfo<ColumnEdgeCase>& c) { return c.param.name; });

// Zero columns, or from greater than to, yield nothing.
TEST(Decimation, NoColumnsOrAnInvertedRangeGiveNoPoints) {
  const std::vector<ChartPoint> points = Rising(10);
  EXPECT_TRUE(DecimateChart(points, 0, 9000, 0).empty());
  EXPECT_TRUE(DecimateChart(points, 9000, 0, 800).empty());
}

// At most four points per column: 800 columns bound 200,000 points to 3200.
TEST(Decimation, ThinsToAFewPointsPerColumn) {
  const std::vector<ChartPoint> points = Scattered(200'000, 30 * kDay, 4);
  EXPECT_LE(DecimateChart(points, 0, 30 * kDay, 800).size(), 4u * 800u);
}

// A table with the chart's columns; rows passing the filter are chosen by
// the test.
class ChartSamplesTest : public ::testing::Test {
 protected:
  ChartSamplesTest() {
    // Indices 0 to 3 in this order; Gather passes 1, 2 and 3 for moment, mass and unit.
    table.DefineColumns({{"RecID", ColumnType::Int64},
                         {"Date_Time", ColumnType::DateTime},
                         {"Net", ColumnType::Double},
                         {"Unit", ColumnType::Text16}});
    // Rows are added only after Activate.
    table.Activate();
  }

  // A row; an empty moment or mass text leaves its cell empty.
  void Append(std::int64_t id, const char* moment, const char* net, const char* unit) {
    // Each row is built between BeginRow and PostRow; cells not set stay empty.
    table.BeginRow();
    table.SetCell(0, CellValue::Integer(id), kPolish);
    table.SetCell(1, CellValue::Text(moment), kPolish);
    table.SetCell(2, CellValue::Text(net), kPolish);
    table.SetCell(3, CellValue::Text(unit), kPolish);
    table.PostRow();
  }

  // Columns enough to keep every point of these few rows.
  ChartSamples Gather(const QString& wantedUnit = {}) {
    // Refilter brings newly posted rows into the visible rows that the gathering reads.
    table.Refilter();
    // A stop flag that is never raised, so the gathering runs to the end and the optional can be
    // dereferenced.
    const std::atomic<bool> never{false};
    // Columns 1, 2 and 3 give moment, mass and unit; nullopt asks for the whole range, and 100,000
    // pixel columns keep each row's point.
    return *ThinnedChartSamples(table, {1, 2, 3}, wantedUnit, std::nullopt, 100'000, never);
  }

  // The local moment, in milliseconds, of a time on the test date.
  static std::int64_t At(int hour, int minute) {
    return LocalMoment::FromDateTime(QDate(2024, 6, 28), QTime(hour, minute));
  }

  std::vector<double> Nets(const ChartSamples& samples) {
    std::vector<double> nets;
    for (const ChartPoint& point : samples.points) nets.push_back(point.net);
    return nets;
  }

  RecordTable table;
};

// Row 2 lacks a moment and row 3 a mass, so only rows 1 and 4 are drawn, and earliest and latest
// come from those two.
TEST_F(ChartSamplesTest, RowsWithoutAMomentOrAMassAreLeftOut) {
  Append(1, "28.06.2024 10:00:00", "1,5", "kg");
  Append(2, "", "2,5", "kg");
  Append(3, "28.06.2024 11:00:00", "", "kg");
  Append(4, "28.06.2024 12:00:00", "4,5", "kg");
  const ChartSamples samples = Gather();
  EXPECT_EQ(samples.unit, "kg");
  EXPECT_EQ(Nets(samples), (std::vector<double>{1.5, 4.5}));
  EXPECT_EQ(samples.earliest, At(10, 0));
  EXPECT_EQ(samples.latest, At(12, 0));
  EXPECT_EQ(samples.otherUnitRows, 0u);
}

// kg has three rows against one each for g and lb; otherUnitRows counts the 2 other rows, and
// otherUnits lists each other unit once, sorted.
TEST_F(ChartSamplesTest, MixedUnitsDrawTheUnitWithTheMostRows) {
  Append(1, "28.06.2024 10:00:00", "500", "g");
  Append(2, "28.06.2024 10:01:00", "1,5", "kg");
  Append(3, "28.06.2024 10:02:00", "2,5", "kg");
  Append(4, "28.06.2024 10:03:00", "7", "lb");
  Append(5, "28.06.2024 10:04:00", "3,5", "kg");
  const ChartSamples samples = Gather();
  EXPECT_EQ(samples.unit, "kg");
  EXPECT_EQ(Nets(samples), (std::vector<double>{1.5, 2.5, 3.5}));
  EXPECT_EQ(samples.otherUnitRows, 2u);
  EXPECT_EQ(samples.otherUnits, (QStringList{"g", "lb"}));
}

// An asked-for unit overrides the count: g with one row beats kg with two.
TEST_F(ChartSamplesTest, TheUnitAskedForIsDrawnEvenWhenOthersHaveMoreRows) {
  Append(1, "28.06.2024 10:00:00", "500", "g");
  Append(2, "28.06.2024 10:01:00", "1,5", "kg");
  Append(3, "28.06.2024 10:02:00", "2,5", "kg");
  const ChartSamples samples = Gather("g");
  EXPECT_EQ(samples.unit, "g");
  EXPECT_EQ(Nets(samples), (std::vector<double>{500}));
  EXPECT_EQ(samples.otherUnits, (QStringList{"kg"}));
}

// The asked unit is reported even with no rows; the kg row still counts as another unit's row.
TEST_F(ChartSamplesTest, AUnitAskedForThatNoRowHoldsDrawsNothing) {
  Append(1, "28.06.2024 10:00:00", "1,5", "kg");
  const ChartSamples samples = Gather("lb");
  EXPECT_EQ(samples.unit, "lb");
  EXPECT_TRUE(samples.points.empty());
  EXPECT_EQ(samples.otherUnitRows, 1u);
}

// One row each: "kg" sorts before "lb", so it wins the tie.
TEST_F(ChartSamplesTest, EqualCountsDrawTheFirstUnitInCodePointOrder) {
  Append(1, "28.06.2024 10:00:00", "7", "lb");
  Append(2, "28.06.2024 10:01:00", "1,5", "kg");
  EXPECT_EQ(Gather().unit, "kg");
}

// The true argument turns the filter on; the 20 kg row is hidden and not drawn.
TEST_F(ChartSamplesTest, OnlyRowsThatPassTheFilterAreDrawn) {
  Append(1, "28.06.2024 10:00:00", "1,5", "kg");
  Append(2, "28.06.2024 10:01:00", "20", "kg");
  Append(3, "28.06.2024 10:02:00", "2,5", "kg");
  table.SetFilter("Net<=10,000000", true, kPolish);
  EXPECT_EQ(Nets(Gather()), (std::vector<double>{1.5, 2.5}));
}

// With no rows the earliest and latest moments stay 0.
TEST_F(ChartSamplesTest, AnEmptyTableDrawsNothing) {
  const ChartSamples samples = Gather();
  EXPECT_TRUE(samples.points.empty());
  EXPECT_EQ(samples.earliest, 0);
  EXPECT_EQ(samples.latest, 0);
}

// A lone moment at 10:00 gives a drawn range from 9:00 to 11:00.
TEST_F(ChartSamplesTest, ASingleMomentIsDrawnWithAnHourEachSide) {
  Append(1, "28.06.2024 10:00:00", "1,5", "kg");
  const ChartSamples samples = Gather();
  EXPECT_EQ(samples.from, At(9, 0));
  EXPECT_EQ(samples.to, At(11, 0));
  EXPECT_EQ(Nets(samples), (std::vector<double>{1.5}));
}

// Many rows of two units in a random order of time, some without a mass,
// half of them hidden by the filter: thinned straight from the table they
// give what thinning a copy of the drawn rows gives.
class ChartFromTableTest : public ::testing::Test {
 protected:
  static constexpr int kPixels = 300;

  // Twenty thousand rows at random moments within one day after kStart: about one in 50 has no
  // mass and one in three is in grams. Masses are spread from 0 to 999.9, so the Net>=500 filter
  // hides about half.
  ChartFromTableTest() {
    table.DefineColumns(
        {{"Date_Time", ColumnType::DateTime}, {"Net", ColumnType::Double}, {"Unit", ColumnType::Text16}});
    table.Activate();
    std::mt19937 random(7);
    for (int row = 0; row < 20'000; ++row) {
      table.BeginRow();
      // Moment takes the milliseconds directly, with no text parsing.
      table.SetCell(0, CellValue::Moment(kStart + static_cast<std::int64_t>(random() % 86'400'000)), kPolish);
      if (random() % 50 != 0)
        table.SetCell(1, CellValue::Real(static_cast<double>(random() % 10'000) / 10, 1), kPolish);
      table.SetCell(2, CellValue::Text(random() % 3 == 0 ? "g" : "kg"), kPolish);
      table.PostRow();
    }
    table.SetFilter("Net>=500,000000", true, kPolish);
    table.Refilter();
  }

  // The drawn rows copied out of the table, in the visible rows' order.
  std::vector<ChartPoint> KilogramPoints() const {
    std::vector<ChartPoint> points;
    for (const std::uint32_t row : table.VisibleRows()) {
      if (table.TextAt(row, 2) == "kg" && !std::isnan(table.DoubleAt(row, 1))) {
        points.push_back({table.IntegerAt(row, 0), table.DoubleAt(row, 1)});
      }
    }
    return points;
  }

  // 2,460,000 days in milliseconds, so moments lie far from zero.
  static constexpr std::int64_t kStart = 2'460'000LL * LocalMoment::kMsecsPerDay;
  RecordTable table;
  const std::atomic<bool> never{false};
};

// Over the whole range, from and to are the earliest and latest drawn moments, pointRows counts
// the drawn rows, and the points must equal DecimateChart on a copy in visible-row order.
TEST_F(ChartFromTableTest, TheWholeRangeKeepsWhatThinningTheRowsKeeps) {
  const std::vector<ChartPoint> points = KilogramPoints();
  const auto [earliest, latest] = std::minmax_element(
      points.begin(), points.end(), [](const ChartPoint& a, const ChartPoint& b) { return a.moment < b.moment; });
  const std::optional<ChartSamples> samples = ThinnedChartSamples(table, {0, 1, 2}, {}, std::nullopt, kPixels, never);
  ASSERT_TRUE(samples.has_value());
  EXPECT_EQ(samples->unit, "kg");
  EXPECT_EQ(samples->pointRows, points.size());
  EXPECT_EQ(samples->from, earliest->moment);
  EXPECT_EQ(samples->to, latest->moment);
  EXPECT_EQ(samples->points, DecimateChart(points, earliest->moment, latest->moment, kPixels));
}

TEST_F(ChartFromTableTest, AZoomedRangeKeepsWhatThinningTheRowsInItKeeps) {
  // The window from one hour to an hour and a half after kStart.
  const ChartRange range{kStart + 3'600'000, kStart + 5'400'000};
  // Asks for grams, although kg has more rows, within a given range.
  const std::optional<ChartSamples> samples = ThinnedChartSamples(table, {0, 1, 2}, "g", range, kPixels, never);
  ASSERT_TRUE(samples.has_value());
  std::vector<ChartPoint> grams;
  for (const std::uint32_t row : table.VisibleRows()) {
    if (table.TextAt(row, 2) == "g") grams.push_back({table.IntegerAt(row, 0), table.DoubleAt(row, 1)});
  }
  // A given range is kept as asked for, not narrowed to the rows inside it.
  EXPECT_EQ(samples->from, range.from);
  EXPECT_EQ(samples->to, range.to);
  EXPECT_FALSE(samples->points.empty());
  // `grams` holds rows outside the range too; DecimateChart leaves them out.
  EXPECT_EQ(samples->points, DecimateChart(grams, range.from, range.to, kPixels));
}

TEST_F(ChartFromTableTest, AStoppedGatheringGivesNothing) {
  // A raised stop flag makes the gathering return nullopt.
  const std::atomic<bool> stopped{true};
  EXPECT_FALSE(ThinnedChartSamples(table, {0, 1, 2}, {}, std::nullopt, kPixels, stopped).has_value());
}

TEST_F(ChartFromTableTest, ColumnsOfAnotherShapeDrawNothing) {
  // A job that outlived a change of columns.
  for (const ChartColumns columns : {ChartColumns{1, 0, 2}, ChartColumns{0, 1, 7}, ChartColumns{0, 1, 1}}) {
    const std::optional<ChartSamples> samples = ThinnedChartSamples(table, columns, {}, std::nullopt, kPixels, never);
    ASSERT_TRUE(samples.has_value());
    EXPECT_TRUE(samples->points.empty());
  }
}

// Rows in the orders a table shows them: the drawn unit is the one with
// the most visible rows, and its points are what thinning a copy of them
// keeps, however the rows lie and however many units there are.
struct RowOrderCase {
  std::string name;
  bool timeOrder;  // else a random order of time
  bool newestFirst;
  int units;
  QString filter;
  SortOrder netOrder;  // the rows shown by net mass, else as listed
};

void PrintTo(const RowOrderCase& c, std::ostream* out) { *out << c.name; }

class ChartRowOrderTest : public ::testing::TestWithParam<RowOrderCase> {
 protected:
  // Pixel columns for the chart.
  static constexpr int kPixels = 400;
  static constexpr int kRows = 12'000;

  // The rows depend on the case, so the fixture reads GetParam in its constructor.
  ChartRowOrderTest() {
    const RowOrderCase& c = GetParam();
    table.DefineColumns(
        {{"Date_Time", ColumnType::DateTime}, {"Net", ColumnType::Double}, {"Unit", ColumnType::Text16}});
    table.Activate();
    std::mt19937 random(11);
    for (int row = 0; row < kRows; ++row) {
      // step counts down for newestFirst, so the moments fall row by row.
      const int step = c.newestFirst ? kRows - row : row;
      // In time order each step adds 60,000 ms plus up to 49,999 ms of jitter, so consecutive
      // moments differ by at least 10,001 ms and never tie. Otherwise the moments are random
      // within one day.
      const std::int64_t moment =
          c.timeOrder ? kStart + step * 60'000LL + random() % 50'000 : kStart + random() % 86'400'000;
      table.BeginRow();
      // Some rows lack a moment or a mass, the first and the last among them.
      if (row % 97 != 0) table.SetCell(0, CellValue::Moment(moment), kPolish);
      if (random() % 40 != 0 && row != kRows - 1) {
        table.SetCell(1, CellValue::Real(static_cast<double>(random() % 10'000) / 10, 1), kPolish);
      }
      // The units' shares differ, the first unit's the most.
      const auto unit = static_cast<int>(random() % (c.units * 2)) % (c.units + 1) % c.units;
      table.SetCell(2, CellValue::Text("u" + std::to_string(unit)), kPolish);
      table.PostRow();
    }
    // An empty filter text is set but not turned on.
    table.SetFilter(c.filter, !c.filter.isEmpty(), kPolish);
    // Sorts on column 1, the mass, unless the order is Listing, which passes −1.
    table.SortBy(c.netOrder == SortOrder::Listing ? -1 : 1, c.netOrder);
    table.Refilter();
  }

  // The unit with the most visible rows, the first in code point order
  // among equals.
  std::string MostRowsUnit() const {
    // std::map keeps units in byte order, and the strict > below keeps the first of equal counts.
    std::map<std::string, std::size_t> rows;
    // Counts every visible row of a unit, including rows without a moment or a mass.
    for (const std::uint32_t row : table.VisibleRows()) ++rows[std::string(table.TextAt(row, 2))];
    auto most = rows.begin();
    for (auto unit = rows.begin(); unit != rows.end(); ++unit) {
      if (unit->second > most->second) most = unit;
    }
    return most->first;
  }

  // The unit's points copied out of the table, in the visible rows' order.
  std::vector<ChartPoint> PointsOf(const std::string& unit) const {
    std::vector<ChartPoint> points;
    for (const std::uint32_t row : table.VisibleRows()) {
      // Leaves out rows whose moment is the null integer or whose mass is NaN, as the drawing
      // does.
      if (table.TextAt(row, 2) == unit && table.IntegerAt(row, 0) != RecordTable::kNullInteger &&
          !std::isnan(table.DoubleAt(row, 1))) {
        points.push_back({table.IntegerAt(row, 0), table.DoubleAt(row, 1)});
      }
    }
    return points;
  }

  static constexpr std::int64_t kStart = 2'460'000LL * LocalMoment::kMsecsPerDay;
  RecordTable table;
};

TEST_P(ChartRowOrderTest, DrawsTheUnitWithTheMostRowsAsThinningACopyDoes) {
  const std::string unit = MostRowsUnit();
  const std::vector<ChartPoint> points = PointsOf(unit);
  ASSERT_FALSE(points.empty());
  const auto [earliest, latest] = std::minmax_element(
      points.begin(), points.end(), [](const ChartPoint& a, const ChartPoint& b) { return a.moment < b.moment; });
  const std::int64_t from = earliest->moment;
  const std::int64_t to = latest->moment;
  const std::atomic<bool> never{false};
  const std::optional<ChartSamples> samples = ThinnedChartSamples(table, {0, 1, 2}, {}, std::nullopt, kPixels, never);
  ASSERT_TRUE(samples.has_value());
  EXPECT_EQ(samples->unit.toStdString(), unit);
  EXPECT_EQ(samples->pointRows, points.size());
  EXPECT_EQ(samples->earliest, from);
  EXPECT_EQ(samples->latest, to);
  EXPECT_EQ(samples->from, from);
  EXPECT_EQ(samples->to, to);
  // otherUnitRows must cover every visible row not in the drawn unit, including rows lacking a
  // moment or a mass, so the two counts add up to all visible rows.
  const auto unitRows = std::count_if(table.VisibleRows().begin(), table.VisibleRows().end(),
                                      [&](std::uint32_t row) { return table.TextAt(row, 2) == unit; });
  EXPECT_EQ(samples->otherUnitRows + static_cast<std::size_t>(unitRows), table.VisibleRows().size());
  EXPECT_EQ(samples->points, DecimateChart(points, from, to, kPixels));
}

// Filters give decimals with a comma, under the Polish locale.
INSTANTIATE_TEST_SUITE_P(
    Orders, ChartRowOrderTest,
    ::testing::Values(RowOrderCase{"OldestFirst", true, false, 3, "", SortOrder::Listing},
                      RowOrderCase{"NewestFirst", true, true, 3, "", SortOrder::Listing},
                      RowOrderCase{"NewestFirstFiltered", true, true, 3, "Net>=300,000000", SortOrder::Listing},
                      RowOrderCase{"RandomTimes", false, false, 3, "", SortOrder::Listing},
                      RowOrderCase{"ByNetMass", true, false, 3, "", SortOrder::Descending},
                      RowOrderCase{"ByNetMassFiltered", true, false, 3, "Net<=700,000000", SortOrder::Ascending},
                      RowOrderCase{"OneUnit", true, false, 1, "", SortOrder::Listing},
                      RowOrderCase{"TwentyUnits", true, true, 20, "", SortOrder::Listing},
                      RowOrderCase{"TwentyUnitsFiltered", false, false, 20, "Net>=100,000000", SortOrder::Listing}),
    [](const ::testing::TestParamInfo<RowOrderCase>& c) { return c.param.name; });

// Rows in table order read in place a run of one pixel column at a time:
// runs of every length break at every place within the rows taken four at
// once, and whatever lies within a run (another unit, a row without a
// moment or a mass, equal masses or moments, moments outside the range)
// keeps what thinning a copy of the points keeps.
struct RunCase {
  std::string name;
  int rowsPerColumn;   // consecutive rows sharing a pixel column
  bool newestFirst;    // the rows in falling order of time
  int otherUnitEvery;  // every so many rows another unit; 0: none
  int gapEvery;        // every so many rows no moment, every so many + 1 no mass; 0: none
  bool equalValues;    // few different masses, moments repeated within a column
  bool zoomed;         // a range that leaves rows out on both sides
};

void PrintTo(const RunCase& c, std::ostream* out) { *out << c.name; }

class ChartRunTest : public ::testing::TestWithParam<RunCase> {
 protected:
  // 403 rows: most run lengths leave a short last run; e.g. runs of four give 100 full runs and
  // one of three.
  static constexpr int kRows = 403;
  // Each run's moments start 1000 ms after the previous run's and stay within that block.
  static constexpr std::int64_t kColumnWidth = 1000;
  static constexpr std::int64_t kStart = 2'460'000LL * LocalMoment::kMsecsPerDay;
};

TEST_P(ChartRunTest, KeepsWhatThinningACopyOfThePointsKeeps) {
  const RunCase& c = GetParam();
  RecordTable table;
  table.DefineColumns({{"Date_Time", ColumnType::DateTime}, {"Net", ColumnType::Double}, {"Unit", ColumnType::Text16}});
  table.Activate();
  // Rounds up, so a short last run gets a column of its own; runs of four give 101 columns, and
  // kRowsInOneRun gives 1.
  const int columns = (kRows + c.rowsPerColumn - 1) / c.rowsPerColumn;
  std::vector<ChartPoint> points;
  for (int row = 0; row < kRows; ++row) {
    // step counts down for newestFirst, so runs and moments fall in time.
    const int step = c.newestFirst ? kRows - 1 - row : row;
    // With equal values two consecutive steps share an offset, e.g. steps 0 and 1 both at 0 and
    // steps 2 and 3 at 1, so moments repeat within a run.
    const std::int64_t within = c.equalValues ? (step % c.rowsPerColumn) / 2 : step % c.rowsPerColumn;
    const std::int64_t moment = kStart + (step / c.rowsPerColumn) * kColumnWidth + within;
    // Equal values take only five masses, 0 to 2 in halves; otherwise (row·37 mod 101) − 50.25
    // varies and may be negative.
    const double net = c.equalValues ? (row * 7 % 5) * 0.5 : ((row * 37) % 101) - 50.25;
    const bool otherUnit = c.otherUnitEvery > 0 && row % c.otherUnitEvery == 0;
    // Row 0 lacks both a moment and a mass whenever gaps are on; e.g. gap 4 drops moments on rows
    // 0, 4, 8 … and masses on rows 0, 5, 10 ….
    const bool noMoment = c.gapEvery > 0 && row % c.gapEvery == 0;
    const bool noMass = c.gapEvery > 0 && row % (c.gapEvery + 1) == 0;
    table.BeginRow();
    if (!noMoment) table.SetCell(0, CellValue::Moment(moment), kPolish);
    if (!noMass) table.SetCell(1, CellValue::Real(net, 2), kPolish);
    table.SetCell(2, CellValue::Text(otherUnit ? "g" : "kg"), kPolish);
    table.PostRow();
    // The copy holds only kg rows that have both a moment and a mass, in table order.
    if (!otherUnit && !noMoment && !noMass) points.push_back({moment, net});
  }
  table.Refilter();
  // No filter and no sort, so the visible rows must follow table order for the in-place read.
  ASSERT_TRUE(table.EveryRowInTableOrder());

  const auto [earliest, latest] = std::minmax_element(
      points.begin(), points.end(), [](const ChartPoint& a, const ChartPoint& b) { return a.moment < b.moment; });
  // Zoomed: the middle of the rows, its ends within pixel columns.
  const ChartRange range =
      c.zoomed ? ChartRange{kStart + kColumnWidth * columns / 4 + 1, kStart + kColumnWidth * columns * 3 / 4 - 1}
               : ChartRange{earliest->moment, latest->moment};
  const int pixels = c.zoomed ? columns / 2 : columns;
  const std::atomic<bool> never{false};
  // Only a zoomed case passes its range; otherwise nullopt, and the expected range is earliest to
  // latest.
  const std::optional<ChartSamples> samples = ThinnedChartSamples(
      table, {0, 1, 2}, "kg", c.zoomed ? std::optional<ChartRange>(range) : std::nullopt, pixels, never);
  ASSERT_TRUE(samples.has_value());
  // Even when zoomed, pointRows, earliest and latest cover every drawn row, not only those inside
  // the range.
  EXPECT_EQ(samples->pointRows, points.size());
  EXPECT_EQ(samples->earliest, earliest->moment);
  EXPECT_EQ(samples->latest, latest->moment);
  EXPECT_EQ(samples->points, DecimateChart(points, range.from, range.to, pixels));
}

// In UnitsChangingEveryOtherRow every even row is in grams; in RowsWithoutAMomentOrAMassMidRun
// every fourth row lacks a moment and every fifth a mass.
INSTANTIATE_TEST_SUITE_P(Runs, ChartRunTest,
                         ::testing::Values(RunCase{"SingleRowRuns", 1, false, 0, 0, false, false},
                                           RunCase{"RunsOfTwo", 2, false, 0, 0, false, false},
                                           RunCase{"RunsOfThree", 3, false, 0, 0, false, false},
                                           RunCase{"RunsOfFour", 4, false, 0, 0, false, false},
                                           RunCase{"RunsOfFive", 5, false, 0, 0, false, false},
                                           RunCase{"RunsOfSeven", 7, true, 0, 0, false, false},
                                           RunCase{"RunsOfNine", 9, false, 0, 0, false, false},
                                           RunCase{"OneRunOfEveryRow", kRowsInOneRun, false, 0, 0, false, false},
                                           RunCase{"UnitsChangingMidRun", 6, false, 3, 0, false, false},
                                           RunCase{"UnitsChangingEveryOtherRow", 11, true, 2, 0, false, false},
                                           RunCase{"RowsWithoutAMomentOrAMassMidRun", 10, false, 0, 4, false, false},
                                           RunCase{"EqualMassesAndMoments", 8, false, 0, 0, true, false},
                                           RunCase{"EqualValuesNewestFirst", 13, true, 5, 0, true, false},
                                           RunCase{"ZoomedRunsOfThree", 3, false, 0, 0, false, true},
                                           RunCase{"ZoomedNewestFirstWithGaps", 6, true, 4, 5, false, true}),
                         [](const ::testing::TestParamInfo<RunCase>& c) { return c.param.name; });

// A filter text and the lower and upper net bounds expected from it; an empty optional means no
// bound.
struct BandCase {
  std::string name;
  QString filter;
  std::optional<double> lowest;
  std::optional<double> highest;
};

void PrintTo(const BandCase& c, std::ostream* out) { *out << c.name; }

class MassBandTest : public ::testing::TestWithParam<BandCase> {};

// The table has no rows: the band comes from the filter text alone, read with column 1 as the net
// mass.
TEST_P(MassBandTest, FollowsTheNetBoundsOfTheFilter) {
  RecordTable table;
  table.DefineColumns({{"Date_Time", ColumnType::DateTime},
                       {"Net", ColumnType::Double},
                       {"Gross", ColumnType::Double},
                       {"ProductID", ColumnType::Text16}});
  table.Activate();
  table.SetFilter(GetParam().filter, !GetParam().filter.isEmpty(), kPolish);
  const MassBand band = NetMassBand(table, 1, kPolish);
  EXPECT_EQ(band.lowest, GetParam().lowest);
  EXPECT_EQ(band.highest, GetParam().highest);
  // Set() holds exactly when at least one bound was found.
  EXPECT_EQ(band.Set(), GetParam().lowest.has_value() || GetParam().highest.has_value());
}

// Bounds on Gross or on other columns are ignored, a bound on Net is found next to a like clause,
// and an unreadable number yields no bound.
INSTANTIATE_TEST_SUITE_P(
    Cases, MassBandTest,
    ::testing::Values(BandCase{"NoFilter", "", {}, {}},
                      BandCase{"BothBounds", "Net>=12,500000 and Net<=30,000000", 12.5, 30.0},
                      BandCase{"LowerBoundOnly", "Net>=12,500000", 12.5, {}},
                      BandCase{"UpperBoundOnly", "ProductID like '%A%' and Net<=7,000000", {}, 7.0},
                      BandCase{"BoundsOnAnotherMassColumn", "Gross>=1,000000 and Gross<=2,000000", {}, {}},
                      BandCase{"AnUnreadableFilter", "Net>=abc", {}, {}}),
    [](const ::testing::TestParamInfo<BandCase>& c) { return c.param.name; });

}  // namespace
