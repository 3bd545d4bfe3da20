// The chart's worker: the newest job wins, nothing is delivered twice, and
// a worker with a job still waiting ends without a hang.
#include "chart_worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

std::shared_ptr<const ChartSamples> ManyPoints(int count) {
  auto samples = std::make_shared<ChartSamples>();
  for (int i = 0; i < count; ++i) samples->points.push_back({i, static_cast<double>(i % 97)});
  samples->latest = count - 1;
  return samples;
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
  ChartWorker worker([&](ChartResult result) { deliveries.Add(std::move(result)); });
  const auto samples = ManyPoints(200'000);
  constexpr std::uint64_t kJobs = 40;
  for (std::uint64_t generation = 1; generation <= kJobs; ++generation) {
    worker.Submit({generation, samples, 0, samples->latest, 800});
  }
  ASSERT_TRUE(deliveries.WaitFor(kJobs));
  const std::vector<ChartResult> results = deliveries.Results();
  for (std::size_t at = 1; at < results.size(); ++at) {
    EXPECT_LT(results[at - 1].generation, results[at].generation) << "older work delivered after newer";
  }
  EXPECT_EQ(results.back().points, DecimateChart(samples->points, 0, samples->latest, 800));
  EXPECT_EQ(results.back().from, 0);
  EXPECT_EQ(results.back().to, samples->latest);
}

TEST(ChartWorker, EndsWithAJobStillWaiting) {
  Deliveries deliveries;
  {
    ChartWorker worker([&](ChartResult result) { deliveries.Add(std::move(result)); });
    const auto samples = ManyPoints(500'000);
    for (std::uint64_t generation = 1; generation <= 5; ++generation) {
      worker.Submit({generation, samples, 0, samples->latest, 1000});
    }
  }
  EXPECT_LE(deliveries.Results().size(), 5u);
}

}  // namespace
