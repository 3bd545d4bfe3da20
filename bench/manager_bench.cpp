// The record table at the size of a full alibi memory: a read over TCP from
// the virtual scale into the library, then the fill of the table, a filter
// change and an export, each against the plainest way to do its core work
// in the same run (CPU time of this thread, the least of a few runs), the
// chart's data against one pass over the net column, and the peak memory
// against the size of the record text.
//
//   manager_bench [records] [tcp|pty] [figure ...]
//
// Defaults: 1000000 records over tcp, every figure. Naming figures (fill,
// filter, chart, sort, export, memory) measures only those; the table is
// filled once all the same.
#include <QApplication>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench_figure.h"
#include "chart_samples.h"
#include "csvexport.h"
#include "grid_csv_export.h"
#include "record_reading.h"
#include "record_table.h"
#include "record_table_model.h"
#include "zefoscale.h"
#include "zefosim/record_source.h"
#include "zefosim/virtual_scale.h"

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<int> finalStatus{-1};
void IgnoreProgress(double) {}
void NoteStatus(int status) {
  if (status != kAlibiHeaderComplete) finalStatus.store(status);
}

double ThreadCpuSeconds() {
  timespec used{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
  return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) * 1e-9;
}

// The least CPU time of a few runs: the machine is shared, and wall time
// swings with what the neighbours do while this thread waits for a core.
double BestSeconds(int runs, const std::function<void()>& prepare, const std::function<void()>& work) {
  double best = 1e300;
  for (int run = 0; run < runs; ++run) {
    prepare();
    const double start = ThreadCpuSeconds();
    work();
    best = std::min(best, ThreadCpuSeconds() - start);
  }
  return best;
}

long PeakKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

void Report(const char* what, double seconds, const char* baselineName, double baseline, const char* figure,
            double limit) {
  std::printf("%-14s %9.1f ms   %-28s %9.1f ms   ratio %5.2f\n", what, seconds * 1e3, baselineName, baseline * 1e3,
              seconds / baseline);
  zefobench::PrintFigure(figure, seconds / baseline, zefobench::Limit::AtMost, limit);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const std::uint64_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1'000'000;
  const bool overPty = argc > 2 && std::string(argv[2]) == "pty";
  const std::vector<std::string> chosen(argv + std::min(argc, 3), argv + argc);
  const auto wanted = [&chosen](const char* figure) {
    return chosen.empty() || std::find(chosen.begin(), chosen.end(), figure) != chosen.end();
  };
  QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
  const QLocale locale = QLocale();

  zefosim::Options options;
  options.records = count;
  std::uint64_t textBytes = 0;
  const zefosim::GeneratedRecords lines(count, options.seed);
  for (std::uint64_t position = 1; position <= count; ++position) textBytes += lines.line(position).size();

  zefosim::VirtualScale scale(options);
  CZEFOScaleInterface* library = GetZEFOScaleInstance();
  if (overPty) {
    qputenv("ZEFOSCALE_COMPORTS", QByteArray("COM9=") + QByteArray::fromStdString(scale.openPty()));
    library->SetConnectionKind(0);
    library->SetParameter("COM", "9");
  } else {
    const std::uint16_t port = scale.listenTcp("127.0.0.1");
    library->SetConnectionKind(2);
    library->SetParameter("ip", "127.0.0.1");
    library->SetParameter("port", std::to_string(port).c_str());
  }
  if (!library->Connect()) {
    std::fprintf(stderr, "cannot connect: %s\n", library->GetParameter("lasterror"));
    return 1;
  }
  const auto readStart = Clock::now();
  library->ReadAlibi(&IgnoreProgress, &NoteStatus);
  while (finalStatus.load() < 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const double readSeconds = std::chrono::duration<double>(Clock::now() - readStart).count();
  library->Disconnect();
  if (finalStatus.load() != kAlibiListingComplete ||
      library->GetAlibiRecordCount() != static_cast<std::int64_t>(count)) {
    std::fprintf(stderr, "the read did not complete (status %d)\n", finalStatus.load());
    return 1;
  }
  std::printf("%llu records, %.1f MB of record text, read over %s in %.1f s\n", static_cast<unsigned long long>(count),
              static_cast<double>(textBytes) / 1e6, overPty ? "a pseudo-terminal" : "TCP", readSeconds);

  // Fill: the library parses every line either way; the table adds the rest.
  double checksum = 0;
  double parsing = 0;
  if (wanted("fill")) {
    parsing = BestSeconds(
        3, [] {},
        [&] {
          for (auto index = static_cast<std::int64_t>(count); index >= 1; --index) {
            checksum += library->GetAlibiRecord(index).net;
          }
        });
  }
  const ColumnTitles titles{"Data_Czas",      "Netto",       "Brutto",    "Tara",      "Numer",
                            "ID_uzytkownika", "ID_produktu", "Jednostka", "Stabilnosc"};
  const QString header = QString::fromLocal8Bit(library->GetDeviceInfo().info5);
  RecordTableModel model;
  const auto defineColumns = [&] {
    model.Reshape([&](RecordTable& table) {
      table.DefineColumns(BuildColumns(header, titles));
      table.Activate();
    });
  };
  const double fill = BestSeconds(wanted("fill") ? 3 : 1, defineColumns, [&] {
    RecordFiller filler(*library, model.TableForAppending(), static_cast<std::int64_t>(count), {"Tak", "Nie"}, locale,
                        "auto");
    while (!filler.FillSome(20'000)) {
    }
  });
  if (wanted("fill")) {
    Report("fill", fill, "parsing the lines alone", parsing, "manager_fill_vs_parsing", 3);
  }

  QTableView view;
  view.setModel(&model);
  const RecordTable& table = model.Table();
  const int net = table.ColumnIndex("Netto");

  // Filter change: a mass bound that passes about half the rows, scattered.
  if (wanted("filter")) {
    std::size_t passing = 0;
    const double filter = BestSeconds(
        5, [] {},
        [&] {
          model.Reshape([&](RecordTable& changed) {
            changed.SetFilter("Netto>=300,000000", true, locale);
            changed.Refilter();
          });
          passing = table.PassingCount();
        });
    const double plainPass = BestSeconds(
        5, [] {},
        [&] {
          std::vector<std::uint32_t> rows;
          const std::vector<double>& values = table.Doubles(net);
          for (std::uint32_t row = 0; row < values.size(); ++row) {
            if (values[row] >= 300) rows.push_back(row);
          }
          checksum += static_cast<double>(rows.size());
        });
    Report("filter change", filter, "one plain pass", plainPass, "manager_filter_vs_plain_pass", 3);
    std::printf("%-14s %zu of %zu rows pass\n", "", passing, table.RowCount());
  }

  // The chart's data for every row: one unit's points read from the table
  // and thinned to an 800-pixel-wide chart.
  if (wanted("chart")) {
    model.Reshape([&](RecordTable& changed) {
      changed.SetFilter({}, false, locale);
      changed.Refilter();
    });
    const ChartColumns chartColumns{table.ColumnIndex("Data_Czas"), net, table.ColumnIndex("Jednostka")};
    std::size_t chartPoints = 0;
    const double chart = BestSeconds(
        5, [] {},
        [&] {
          const std::atomic<bool> never{false};
          chartPoints = ThinnedChartSamples(table, chartColumns, {}, std::nullopt, 800, never)->points.size();
        });
    const double netPass = BestSeconds(
        5, [] {},
        [&] {
          double sum = 0;
          for (const double value : table.Doubles(net)) sum += value;
          checksum += sum;
        });
    Report("chart data", chart, "one plain pass", netPass, "chart_decimation_1m_rows", 3);
    std::printf("%-14s %zu points for %zu rows\n", "", chartPoints, table.RowCount());
  }

  // A click on the Net title: every row sorted, then shown through the view.
  if (wanted("sort")) {
    const double sort = BestSeconds(
        3,
        [&] {
          model.Reshape([&](RecordTable& changed) {
            changed.SetFilter({}, false, locale);
            changed.SortBy(net, SortOrder::Listing);
            changed.Refilter();
          });
        },
        [&] {
          model.Reshape([&](RecordTable& changed) {
            changed.SortBy(net, SortOrder::Ascending);
            changed.Refilter();
          });
        });
    std::printf("%-14s %9.1f ms   for %zu rows\n", "sort by Net", sort * 1e3, table.RowCount());
    zefobench::PrintFigure("sort_net_1m_rows", sort, zefobench::Limit::AtMost, 1);
  }

  // Export of every row, against writing the very same bytes at once. The
  // peak memory is taken right after it, before the bench reads the file.
  double peak = 0;
  if (wanted("export")) {
    model.Reshape([&](RecordTable& changed) {
      changed.SetFilter({}, false, locale);
      changed.SortBy(net, SortOrder::Listing);
      changed.Refilter();
    });
    QTemporaryDir folder;
    const QString exported = folder.filePath("export.csv");
    const double exportSeconds = BestSeconds(
        3, [] {}, [&] { ExportGridToCsv(view, exported); });
    // The bytes read back for the comparison below are the bench's, not the program's.
    peak = static_cast<double>(PeakKilobytes()) * 1024;
    QFile file(exported);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    file.close();
    const QString copy = folder.filePath("copy.csv");
    const double oneWrite = BestSeconds(
        3, [] {},
        [&] {
          QFile out(copy);
          out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
          out.write(bytes);
        });
    Report("export", exportSeconds, "one buffered write", oneWrite, "manager_export_vs_one_write", 8);
    std::printf("%-14s %.1f MB written\n", "", static_cast<double>(bytes.size()) / 1e6);
  }

  if (wanted("memory")) {
    if (peak == 0) peak = static_cast<double>(PeakKilobytes()) * 1024;
    std::printf("peak memory    %9.1f MB   %.2f times the record text\n", peak / 1e6,
                peak / static_cast<double>(textBytes));
    zefobench::PrintFigure("manager_peak_memory_vs_record_text", peak / static_cast<double>(textBytes),
                           zefobench::Limit::AtMost, 3);
  }
  std::printf("(checksum %g)\n", checksum);
  library->Release();
  return 0;
}
