// The statistics of the rows that pass the filter, against figures worked
// out by hand.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "record_statistics.h"
#include "record_table.h"

namespace {

const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

enum Column { kNet, kUnit, kProduct, kUser };

struct Row {
  double net;
  const char* unit;
  const char* product;
  const char* user;
};

RecordTable TableOf(const std::vector<Row>& rows, const QString& filter) {
  RecordTable table;
  table.DefineColumns({{"Net", ColumnType::Double},
                       {"Unit", ColumnType::Text16},
                       {"Product", ColumnType::Text16},
                       {"User", ColumnType::Text16}});
  table.Activate();
  for (const Row& row : rows) {
    table.BeginRow();
    if (!std::isnan(row.net)) table.SetCell(kNet, CellValue::Real(row.net, 3), kEnglish);
    table.SetCell(kUnit, CellValue::Text(row.unit), kEnglish);
    table.SetCell(kProduct, CellValue::Text(row.product), kEnglish);
    table.SetCell(kUser, CellValue::Text(row.user), kEnglish);
    table.PostRow();
  }
  table.SetFilter(filter, !filter.isEmpty(), kEnglish);
  table.Refilter();
  return table;
}

struct Figures {
  const char* unit;
  const char* group;  // "" in the per-unit part
  std::int64_t count;
  double sum, mean, minimum, maximum, standardDeviation;
  int decimals;
};

struct StatisticsCase {
  const char* name;
  std::vector<Row> rows;
  const char* filter;
  StatisticsGrouping grouping;
  std::vector<Figures> units;
  std::vector<Figures> groups;
};

void PrintTo(const StatisticsCase& c, std::ostream* out) { *out << c.name; }

// base + 1, base + 2, ..., base + count kilograms of product A.
std::vector<Row> OneToCount(int count, double base = 0) {
  std::vector<Row> rows;
  for (int mass = 1; mass <= count; ++mass) rows.push_back({base + mass, "kg", "A", "U1"});
  return rows;
}

// Equal to the last few digits; none equals none.
void ExpectClose(double actual, double expected, const char* what) {
  if (std::isnan(expected)) {
    EXPECT_TRUE(std::isnan(actual)) << what << ": " << actual;
    return;
  }
  EXPECT_NEAR(actual, expected, 1e-12 * std::max(1.0, std::fabs(expected))) << what;
}

void ExpectFigures(const MassStatistics& actual, const Figures& expected) {
  SCOPED_TRACE(std::string(expected.group) + " " + expected.unit);
  EXPECT_EQ(actual.count, expected.count);
  ExpectClose(actual.sum, expected.sum, "sum");
  ExpectClose(actual.mean, expected.mean, "mean");
  ExpectClose(actual.minimum, expected.minimum, "minimum");
  ExpectClose(actual.maximum, expected.maximum, "maximum");
  ExpectClose(actual.standardDeviation, expected.standardDeviation, "standard deviation");
  EXPECT_EQ(actual.decimals, expected.decimals);
}

class RecordStatisticsTest : public ::testing::TestWithParam<StatisticsCase> {};

TEST_P(RecordStatisticsTest, MatchesTheFiguresWorkedOutByHand) {
  const StatisticsCase& c = GetParam();
  const RecordTable table = TableOf(c.rows, QString::fromUtf8(c.filter));
  const int group = c.grouping == StatisticsGrouping::Product ? kProduct : kUser;
  const RecordStatistics statistics = ComputeRecordStatistics(table, {kNet, kUnit, group});

  ASSERT_EQ(statistics.units.size(), c.units.size());
  for (std::size_t i = 0; i < c.units.size(); ++i) {
    EXPECT_EQ(statistics.units[i].unit.toStdString(), c.units[i].unit);
    ExpectFigures(statistics.units[i].mass, c.units[i]);
  }
  ASSERT_EQ(statistics.groups.size(), c.groups.size());
  for (std::size_t i = 0; i < c.groups.size(); ++i) {
    EXPECT_EQ(statistics.groups[i].group.toStdString(), c.groups[i].group);
    EXPECT_EQ(statistics.groups[i].unit.toStdString(), c.groups[i].unit);
    ExpectFigures(statistics.groups[i].mass, c.groups[i]);
  }
}

// Sample standard deviations (n - 1) throughout:
// 1.5, 2.5, 3: mean 7/3, squared deviations 25/36 + 1/36 + 16/36 = 7/6,
// divided by 2 = 7/12.
// 1e9 + 4, 7, 13, 16: deviations -6, -3, 3, 6 from the mean, 90 / 3 = 30; a
// sum of squares minus the squared sum loses every digit of that here.
// 1e16, 1, -1e16: a plain running sum gives 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordStatisticsTest,
    ::testing::Values(
        StatisticsCase{"OneUnit",
                       {{1.5, "kg", "A", "U1"}, {2.5, "kg", "A", "U1"}, {3, "kg", "A", "U1"}},
                       "",
                       StatisticsGrouping::Product,
                       {{"kg", "", 3, 7, 7.0 / 3, 1.5, 3, std::sqrt(7.0 / 12), 1}},
                       {{"kg", "A", 3, 7, 7.0 / 3, 1.5, 3, std::sqrt(7.0 / 12), 1}}},
        StatisticsCase{
            "MixedUnitsAreNeverAddedTogether",
            {{2, "kg", "A", "U1"}, {500, "g", "A", "U1"}, {4, "kg", "A", "U1"}, {700, "g", "A", "U1"}},
            "",
            StatisticsGrouping::Product,
            {{"g", "", 2, 1200, 600, 500, 700, std::sqrt(20000.0), 0}, {"kg", "", 2, 6, 3, 2, 4, std::sqrt(2.0), 0}},
            {{"g", "A", 2, 1200, 600, 500, 700, std::sqrt(20000.0), 0}, {"kg", "A", 2, 6, 3, 2, 4, std::sqrt(2.0), 0}}},
        StatisticsCase{"EmptySelection",
                       {{1, "kg", "A", "U1"}, {2, "kg", "B", "U1"}},
                       "Product='C'",
                       StatisticsGrouping::Product,
                       {},
                       {}},
        StatisticsCase{"SingleRowHasNoSpread",
                       {{7.25, "kg", "A", "U1"}},
                       "",
                       StatisticsGrouping::Product,
                       {{"kg", "", 1, 7.25, 7.25, 7.25, 7.25, kNone, 2}},
                       {{"kg", "A", 1, 7.25, 7.25, 7.25, 7.25, kNone, 2}}},
        StatisticsCase{"OnlyRowsThatPassTheFilter",
                       {{1, "kg", "A", "U1"}, {100, "kg", "B", "U1"}, {3, "kg", "A", "U2"}},
                       "Product='A'",
                       StatisticsGrouping::Product,
                       {{"kg", "", 2, 4, 2, 1, 3, std::sqrt(2.0), 0}},
                       {{"kg", "A", 2, 4, 2, 1, 3, std::sqrt(2.0), 0}}},
        StatisticsCase{"EmptyMassesAreNotCounted",
                       {{kNone, "kg", "A", "U1"}, {2, "kg", "A", "U1"}, {kNone, "g", "A", "U1"}},
                       "",
                       StatisticsGrouping::Product,
                       {{"kg", "", 1, 2, 2, 2, 2, kNone, 0}},
                       {{"kg", "A", 1, 2, 2, 2, 2, kNone, 0}}},
        StatisticsCase{"ValuesThatCancelInAPlainSum",
                       {{1e16, "kg", "A", "U1"}, {1, "kg", "A", "U1"}, {-1e16, "kg", "A", "U1"}},
                       "",
                       StatisticsGrouping::Product,
                       {{"kg", "", 3, 1, 1.0 / 3, -1e16, 1e16, 1e16, 0}},
                       {{"kg", "A", 3, 1, 1.0 / 3, -1e16, 1e16, 1e16, 0}}},
        StatisticsCase{"TenthsAddUpToOne",
                       std::vector<Row>(10, Row{0.1, "kg", "A", "U1"}),
                       "",
                       StatisticsGrouping::Product,
                       {{"kg", "", 10, 1, 0.1, 0.1, 0.1, 0, 1}},
                       {{"kg", "A", 10, 1, 0.1, 0.1, 0.1, 0, 1}}},
        StatisticsCase{"SpreadBehindALargeCommonPart",
                       {{1e9 + 4, "g", "A", "U1"},
                        {1e9 + 7, "g", "A", "U1"},
                        {1e9 + 13, "g", "A", "U1"},
                        {1e9 + 16, "g", "A", "U1"}},
                       "",
                       StatisticsGrouping::Product,
                       {{"g", "", 4, 4e9 + 40, 1e9 + 10, 1e9 + 4, 1e9 + 16, std::sqrt(30.0), 0}},
                       {{"g", "A", 4, 4e9 + 40, 1e9 + 10, 1e9 + 4, 1e9 + 16, std::sqrt(30.0), 0}}},
        // Far more masses than are summed at once: 1 to 100 add up to 5050;
        // the sample variance of 1..n is n(n + 1) / 12.
        StatisticsCase{"HundredMasses",
                       OneToCount(100),
                       "",
                       StatisticsGrouping::Product,
                       {{"kg", "", 100, 5050, 50.5, 1, 100, std::sqrt(100.0 * 101 / 12), 0}},
                       {{"kg", "A", 100, 5050, 50.5, 1, 100, std::sqrt(100.0 * 101 / 12), 0}}},
        // Many blocks of masses, the last one part full.
        StatisticsCase{"ThousandMasses",
                       OneToCount(1000),
                       "",
                       StatisticsGrouping::Product,
                       {{"kg", "", 1000, 500500, 500.5, 1, 1000, std::sqrt(1000.0 * 1001 / 12), 0}},
                       {{"kg", "A", 1000, 500500, 500.5, 1, 1000, std::sqrt(1000.0 * 1001 / 12), 0}}},
        // The same spread behind a large common part, over many blocks.
        StatisticsCase{
            "ThousandMassesBehindALargeCommonPart",
            OneToCount(1000, 1e9),
            "",
            StatisticsGrouping::Product,
            {{"kg", "", 1000, 1e12 + 500500, 1e9 + 500.5, 1e9 + 1, 1e9 + 1000, std::sqrt(1000.0 * 1001 / 12), 0}},
            {{"kg", "A", 1000, 1e12 + 500500, 1e9 + 500.5, 1e9 + 1, 1e9 + 1000, std::sqrt(1000.0 * 1001 / 12), 0}}},
        // Per product: B 2 and 4 kg, A 1 kg and 300 g; units over all.
        StatisticsCase{
            "GroupedByProduct",
            {{2, "kg", "B", "U2"}, {1, "kg", "A", "U1"}, {300, "g", "A", "U2"}, {4, "kg", "B", "U1"}},
            "",
            StatisticsGrouping::Product,
            {{"g", "", 1, 300, 300, 300, 300, kNone, 0}, {"kg", "", 3, 7, 7.0 / 3, 1, 4, std::sqrt(7.0 / 3), 0}},
            {{"g", "A", 1, 300, 300, 300, 300, kNone, 0},
             {"kg", "A", 1, 1, 1, 1, 1, kNone, 0},
             {"kg", "B", 2, 6, 3, 2, 4, std::sqrt(2.0), 0}}},
        // The same rows per user: U1 1 and 4 kg, U2 2 kg and 300 g.
        StatisticsCase{
            "GroupedByUser",
            {{2, "kg", "B", "U2"}, {1, "kg", "A", "U1"}, {300, "g", "A", "U2"}, {4, "kg", "B", "U1"}},
            "",
            StatisticsGrouping::User,
            {{"g", "", 1, 300, 300, 300, 300, kNone, 0}, {"kg", "", 3, 7, 7.0 / 3, 1, 4, std::sqrt(7.0 / 3), 0}},
            {{"kg", "U1", 2, 5, 2.5, 1, 4, std::sqrt(4.5), 0},
             {"g", "U2", 1, 300, 300, 300, 300, kNone, 0},
             {"kg", "U2", 1, 2, 2, 2, 2, kNone, 0}}}),
    [](const ::testing::TestParamInfo<StatisticsCase>& c) { return std::string(c.param.name); });

// The figures show as many decimals as the masses carry in their shortest
// text, six at most.
struct DecimalsCase {
  const char* name;
  double mass;
  int decimals;
};

void PrintTo(const DecimalsCase& c, std::ostream* out) { *out << c.name; }

class RecordStatisticsDecimals : public ::testing::TestWithParam<DecimalsCase> {};

TEST_P(RecordStatisticsDecimals, FollowTheShortestTextOfTheMass) {
  const RecordTable table = TableOf({{GetParam().mass, "kg", "A", "U1"}}, "");
  const RecordStatistics statistics = ComputeRecordStatistics(table, {kNet, kUnit, kProduct});
  ASSERT_EQ(statistics.units.size(), 1u);
  EXPECT_EQ(statistics.units[0].mass.decimals, GetParam().decimals);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordStatisticsDecimals,
    ::testing::Values(DecimalsCase{"Whole", 2, 0}, DecimalsCase{"Zero", 0, 0}, DecimalsCase{"OneDecimal", 2.5, 1},
                      DecimalsCase{"NegativeTwoDecimals", -12.75, 2}, DecimalsCase{"ATenthNotExactInBinary", 0.1, 1},
                      DecimalsCase{"ThreeDecimals", 0.125, 3}, DecimalsCase{"SixDecimals", 1.000001, 6},
                      DecimalsCase{"SumOfATenthAndTwoTenths", 0.1 + 0.2, 6}, DecimalsCase{"SevenDecimals", 1e-7, 6},
                      DecimalsCase{"EightDecimals", 0.12345678, 6},
                      DecimalsCase{"LargeWithThreeDecimals", 123456789.125, 3},
                      DecimalsCase{"JustBelowABillionWithSixDecimals", 999999999.000001, 6},
                      DecimalsCase{"AboveABillionWithOneDecimal", 5e9 + 0.5, 1},
                      DecimalsCase{"AboveABillionWhole", 4e12, 0}, DecimalsCase{"Huge", 1e300, 0}),
    [](const ::testing::TestParamInfo<DecimalsCase>& c) { return std::string(c.param.name); });

TEST(RecordStatisticsStop, AComputationNoLongerWantedGivesNothing) {
  const RecordTable table = TableOf({{1, "kg", "A", "U1"}}, "");
  const std::atomic<bool> stop{true};
  EXPECT_FALSE(ComputeRecordStatistics(table, {kNet, kUnit, kProduct}, stop).has_value());
}

TEST(RecordStatisticsColumns, ATableWithoutUnitOrGroupCountsEveryMassUnderTheEmptyText) {
  const RecordTable table = TableOf({{1, "kg", "A", "U1"}, {3, "g", "B", "U1"}}, "");
  const RecordStatistics statistics = ComputeRecordStatistics(table, {kNet, -1, -1});
  ASSERT_EQ(statistics.units.size(), 1u);
  EXPECT_EQ(statistics.units[0].unit, QString());
  EXPECT_EQ(statistics.units[0].mass.count, 2);
  ASSERT_EQ(statistics.groups.size(), 1u);
  EXPECT_EQ(statistics.groups[0].group, QString());
}

TEST(RecordStatisticsColumns, NoNetColumnGivesNoFigures) {
  const RecordTable table = TableOf({{1, "kg", "A", "U1"}}, "");
  EXPECT_TRUE(ComputeRecordStatistics(table, {-1, kUnit, kProduct}).units.empty());
  EXPECT_TRUE(ComputeRecordStatistics(table, {kUnit, kUnit, kProduct}).units.empty());
}

}  // namespace
