// The statistics under the record grid and the chart's data for a million
// rows, each against one plain pass over the net-mass column: figures
// statistics_1m_rows and chart_decimation_1m_rows.
#include <QLocale>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench_figure.h"
#include "chart_samples.h"
#include "read_bench_support.h"
#include "record_statistics.h"
#include "record_table.h"

namespace {

// The least CPU time of a few runs: the machine is shared. Every figure's
// two sides take the same number of runs.
constexpr int kRuns = 15;
double BestSeconds(int runs, const std::function<void()>& work) {
  double best = 1e9;
  for (int run = 0; run < runs; ++run) {
    const double start = zefobench::ThreadCpuSeconds();
    work();
    best = std::min(best, zefobench::ThreadCpuSeconds() - start);
  }
  return best;
}

enum Column { kNet, kUnit, kProduct, kUser, kMoment };

// Rows as a scale's memory holds them: a few units, a few dozen products,
// a few hundred users, masses with up to three decimals, the newest first
// and a minute or so apart.
void Fill(RecordTable& table, std::size_t rows) {
  const std::int64_t newest = LocalMoment::FromDateTime(QDate(2024, 6, 28), QTime(16, 45));
  const QLocale locale(QLocale::Polish, QLocale::Poland);
  table.DefineColumns({{"Netto", ColumnType::Double},
                       {"Jednostka", ColumnType::Text16},
                       {"ID_produktu", ColumnType::Text16},
                       {"ID_uzytkownika", ColumnType::Text16},
                       {"Data_Czas", ColumnType::DateTime}});
  table.Activate();
  table.Reserve(rows);
  std::mt19937_64 random(20240628);
  const char* const units[] = {"kg", "g", "kg", "kg", "lb"};
  for (std::size_t row = 0; row < rows; ++row) {
    const std::uint64_t a = random();
    table.BeginRow();
    table.SetCell(kNet, CellValue::Real(static_cast<double>(a % 3'000'000) / 1000.0, 3), locale);
    table.SetCell(kUnit, CellValue::Text(units[(a >> 24) % 5]), locale);
    const std::string product = "PRODUCT" + std::to_string((a >> 32) % 40);
    table.SetCell(kProduct, CellValue::Text(product), locale);
    const std::string user = "USER" + std::to_string((a >> 40) % 300);
    table.SetCell(kUser, CellValue::Text(user), locale);
    const auto secondsBefore = static_cast<std::int64_t>(row * 60 + (a >> 48) % 50);
    table.SetCell(kMoment, CellValue::Moment(newest - secondsBefore * 1000), locale);
    table.PostRow();
  }
  table.Refilter();
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t rows = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1'000'000;
  RecordTable table;
  Fill(table, rows);

  double checksum = 0;
  const double plainPass = BestSeconds(kRuns, [&] {
    double sum = 0;
    for (const double mass : table.Doubles(kNet)) sum += mass;
    checksum += sum;
  });
  std::size_t groups = 0;
  const double statistics = BestSeconds(kRuns, [&] {
    const RecordStatistics figures = ComputeRecordStatistics(table, {kNet, kUnit, kProduct});
    groups = figures.groups.size();
    checksum += figures.units.front().mass.sum;
  });
  std::printf("statistics     %9.1f ms   one plain pass %9.1f ms   ratio %5.2f   (%zu rows, %zu groups, %g)\n",
              statistics * 1e3, plainPass * 1e3, statistics / plainPass, rows, groups, checksum);
  zefobench::PrintFigure("statistics_1m_rows", statistics / plainPass, zefobench::Limit::AtMost, 3);

  // The unit with the most rows, thinned to an 800-pixel-wide chart.
  std::size_t points = 0;
  const double chart = BestSeconds(kRuns, [&] {
    const std::atomic<bool> never{false};
    points = ThinnedChartSamples(table, {kMoment, kNet, kUnit}, {}, std::nullopt, 800, never)->points.size();
  });
  std::printf("chart data     %9.1f ms   one plain pass %9.1f ms   ratio %5.2f   (%zu points)\n", chart * 1e3,
              plainPass * 1e3, chart / plainPass, points);
  zefobench::PrintFigure("chart_decimation_1m_rows", chart / plainPass, zefobench::Limit::AtMost, 3);
  return 0;
}
