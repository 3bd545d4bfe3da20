// GetAlibiRecord over 1,000,000 stored record lines, against the limit of
// this work: a plain loop that only splits the same lines at ';'.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "bench_figure.h"
#include "core/alibi_record_in_place.h"

namespace {

constexpr int kRecords = 1'000'000;

const std::vector<std::string>& Lines() {
  static const std::vector<std::string> lines = [] {
    std::vector<std::string> made;
    made.reserve(kRecords);
    char line[160];
    for (int i = kRecords; i >= 1; --i) {
      std::snprintf(line, sizeof line, "%d;2024-%02d-%02d;%02d:%02d:%02d;%d;USER%d;PROD%d;%d.%03d;%d.%03d;0.%03d;kg;3;%d\r\n",
                    i, 1 + i % 12, 1 + i % 28, i % 24, i % 60, (i * 7) % 60, i % 1000, i % 50, i % 300, i % 90, i % 1000,
                    i % 95, i % 1000, i % 1000, i % 2);
      made.emplace_back(line);
    }
    return made;
  }();
  return lines;
}

void SplitAtSemicolons(benchmark::State& state) {
  const auto& lines = Lines();
  for (auto _ : state) {
    std::size_t fields = 0;
    for (const auto& line : lines) {
      std::string_view rest = line;
      for (std::size_t at; (at = rest.find(';')) != std::string_view::npos; rest.remove_prefix(at + 1)) {
        benchmark::DoNotOptimize(rest.data());
        ++fields;
      }
    }
    benchmark::DoNotOptimize(fields);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

void ParseRecords(benchmark::State& state) {
  const auto& lines = Lines();
  // What GetAlibiRecord does per record: copy the stored line into its text
  // holder, then parse it there.
  std::string held;
  for (auto _ : state) {
    for (const auto& line : lines) {
      held.assign(line);
      const auto record = zefo::AlibiRecordInPlace(held);
      benchmark::DoNotOptimize(record);
    }
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

// Several rounds of each: the ratio takes the quickest round of both, the
// one least disturbed by the other programs on the machine.
constexpr int kRounds = 5;
BENCHMARK(SplitAtSemicolons)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(kRounds);
BENCHMARK(ParseRecords)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(kRounds);

// Prints records per second of both, and their ratio as a figure (at most 2).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;  // the mean, median and deviation rows
      // CPU time: the machines are shared, wall time swings with the neighbours.
      const double seconds = run.GetAdjustedCPUTime() / 1000.0;  // milliseconds per pass
      double& quickest = run.run_name.function_name == "SplitAtSemicolons" ? limit_ : parse_;
      if (quickest == 0 || seconds < quickest) quickest = seconds;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    if (limit_ > 0 && parse_ > 0) {
      std::printf("\nGetAlibiRecord parsing: %.0f records/s; splitting only: %.0f records/s; ratio %.2f\n",
                  kRecords / parse_, kRecords / limit_, parse_ / limit_);
      zefobench::PrintFigure("record_parsing_vs_split", parse_ / limit_, zefobench::Limit::AtMost, 2);
    }
  }

 private:
  double limit_ = 0;
  double parse_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
