// The chart's worker: the newest job wins, nothing is delivered twice, a
// halt leaves the table to the caller, and a worker with a job still
// waiting ends without a hang.
#include "chart_worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "record_table.h"

namespace {

const QLocale kPolish(QLocale::Polish, QLocale::Poland);
const ChartColumns kColumns{0, 1, 2};

void AppendRows(RecordTable& table, int count) {
  for (int i = 0; i < count; ++i) {
    table.BeginRow();
    table.SetCell(0, CellValue::Moment(1'000'000 + i), kPolish);
    table.SetCell(1, CellValue::Real(static_cast<double>(i % 97), 0), kPolish);
    table.SetCell(2, CellValue::Text(i % 5 == 0 ? "g" : "kg"), kPolish);
    table.PostRow();
  }
  table.Refilter();
}

RecordTable ManyRows(int count) {
  RecordTable table;
  table.DefineColumns({{"Date_Time", ColumnType::DateTime}, {"Net", ColumnType::Double}, {"Unit", ColumnType::Text16}});
  table.Activate();
  AppendRows(table, count);
  return table;
}

ChartJob JobFor(std::uint64_t generation, const RecordTable& table, int pixels = 800) {
  return {generation, &table, kColumns, {}, std::nullopt, pixels};
}

class Deliveries {
 public:
  void Add(ChartResult result) {
    const std::lock_guard<std::mutex> lock(mutex_);
    results_.push_back(std::move(result));
    arrived_.notify_all();
  }
  // Waits, a generous while, for the result of this generation.
  bool WaitFor(std::uint64_t generation) {
    std::unique_lock<std::mutex> lock(mutex_);
    return arrived_.wait_for(lock, std::chrono::seconds(30),
                             [&] { return !results_.empty() && results_.back().generation == generation; });
  }
  std::vector<ChartResult> Results() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return results_;
  }

 private:
  std::mutex mutex_;  // guards results_
  std::condition_variable arrived_;
  std::vector<ChartResult> results_;
};

TEST(ChartWorker, TheNewestJobIsDeliveredLastAndNoneTwice) {
  Deliveries deliveries;
  const RecordTable table = ManyRows(200'000);
  ChartWorker worker([&](ChartResult result) { deliveries.Add(std::move(result)); });
  constexpr std::uint64_t kJobs = 40;
  for (std::uint64_t generation = 1; generation <= kJobs; ++generation) worker.Submit(JobFor(generation, table));
  ASSERT_TRUE(deliveries.WaitFor(kJobs));
  const std::vector<ChartResult> results = deliveries.Results();
  for (std::size_t at = 1; at < results.size(); ++at) {
    EXPECT_LT(results[at - 1].generation, results[at].generation) << "older work delivered after newer";
  }
  const std::atomic<bool> never{false};
  const ChartSamples expected = *ThinnedChartSamples(table, kColumns, {}, std::nullopt, 800, never);
  EXPECT_EQ(results.back().samples.points, expected.points);
  EXPECT_EQ(results.back().samples.from, expected.from);
  EXPECT_EQ(results.back().samples.to, expected.to);
}

// After a halt the caller may change the table: no job reads it (a race
// the thread sanitizer would name), and no job from before the halt is
// delivered after it.
TEST(ChartWorker, AHaltLeavesTheTableToTheCaller) {
  Deliveries deliveries;
  RecordTable table = ManyRows(300'000);
  ChartWorker worker([&](ChartResult result) { deliveries.Add(std::move(result)); });
  for (std::uint64_t generation = 1; generation <= 5; ++generation) worker.Submit(JobFor(generation, table));
  worker.Halt();
  const std::size_t beforeHalt = deliveries.Results().size();
  AppendRows(table, 100'000);
  table.DefineColumns({{"Other", ColumnType::Text16}});
  table = ManyRows(1000);
  worker.Submit(JobFor(6, table));
  ASSERT_TRUE(deliveries.WaitFor(6));
  const std::vector<ChartResult> results = deliveries.Results();
  ASSERT_EQ(results.size(), beforeHalt + 1) << "a job from before the halt was delivered after it";
  EXPECT_EQ(results.back().samples.pointRows, 800u);
}

TEST(ChartWorker, AHaltWithNothingToDoCutsNothing) {
  Deliveries deliveries;
  const RecordTable table = ManyRows(1000);
  ChartWorker worker([&](ChartResult result) { deliveries.Add(std::move(result)); });
  EXPECT_FALSE(worker.Halt());
  worker.Submit(JobFor(1, table));
  ASSERT_TRUE(deliveries.WaitFor(1));
  // The first halt may still meet the thread on its way back from the
  // delivery; the second finds it idle.
  worker.Halt();
  EXPECT_FALSE(worker.Halt());
}

TEST(ChartWorker, EndsWithAJobStillWaiting) {
  Deliveries deliveries;
  const RecordTable table = ManyRows(500'000);
  {
    ChartWorker worker([&](ChartResult result) { deliveries.Add(std::move(result)); });
    for (std::uint64_t generation = 1; generation <= 5; ++generation) worker.Submit(JobFor(generation, table, 1000));
  }
  EXPECT_LE(deliveries.Results().size(), 5u);
}

}  // namespace
