// Archiving a full read of 1,000,000 records into a new SQLite archive
// against writing the same records as the tool's CSV file, in the same run,
// in CPU time.
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>
#include <vector>

#include "archive_database.h"
#include "archive_import.h"
#include "bench_figure.h"
#include "record_output.h"

namespace {

constexpr std::int64_t kRecords = 1'000'000;

std::vector<ArchiveRecord> Records() {
  std::vector<ArchiveRecord> records;
  records.reserve(kRecords);
  for (std::int64_t number = 1; number <= kRecords; ++number) {
    ArchiveRecord record;
    record.recordNumber = number;
    record.date = QStringLiteral("2024-%1-%2")
                      .arg(1 + number / 40000 % 12, 2, 10, QLatin1Char('0'))
                      .arg(1 + number / 1440 % 28, 2, 10, QLatin1Char('0'))
                      .toUtf8();
    record.time = QStringLiteral("%1:%2:%3")
                      .arg(number / 60 % 24, 2, 10, QLatin1Char('0'))
                      .arg(number % 60, 2, 10, QLatin1Char('0'))
                      .arg(number * 7 % 60, 2, 10, QLatin1Char('0'))
                      .toUtf8();
    record.number = static_cast<std::int32_t>(number % 100000);
    record.userId = QStringLiteral("OP%1").arg(number % 1000).toUtf8();
    record.productId = QStringLiteral("FLOUR25").toUtf8();
    record.gross = static_cast<float>(number % 60000) / 100.0f;
    record.tare = 0.25f;
    record.net = record.gross - record.tare;
    record.unit = 4;
    record.decimals = 2;
    record.stable = number % 8 != 0;
    records.push_back(std::move(record));
  }
  return records;
}

double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The work's process CPU time, which other programs on a shared machine
// change little, and its wall time, which includes waiting for the disk.
struct Cost {
  double cpu = 0;
  double wall = 0;
};

Cost CostOf(const auto& work) {
  const double cpuStart = ProcessCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  work();
  return {ProcessCpuSeconds() - cpuStart,
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()};
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  QTemporaryDir folder;
  try {
    const std::vector<ArchiveRecord> records = Records();
    // The CSV path gets the records as the library hands them over: the
    // archive keeps the same bytes.
    const zefocli::RecordAt recordAt = [&](std::int64_t index) {
      const ArchiveRecord& record = records[static_cast<std::size_t>(kRecords - index)];
      return AlibiRecordOf(record);
    };
    const QString header = QStringLiteral("REC_ID;TIME;NUM;USER_ID;PROD_ID;NET;GROSS;TARE;UNIT;STB\r\n");
    const ReadToArchive read{{QStringLiteral("WPS 510"), 123456}, QStringLiteral("bench"), header, records};

    // Each side's least cost of a few runs, taken in turns: the machine is
    // shared, and the CSV side alone varies by nearly two to one from run
    // to run. Every run writes a new file.
    constexpr int kRuns = 3;
    Cost csv{1e9, 1e9};
    Cost archive{1e9, 1e9};
    for (int run = 0; run < kRuns; ++run) {
      const QString csvFile = folder.filePath(QStringLiteral("records-%1.csv").arg(run));
      const Cost csvRun = CostOf([&] {
        zefocli::WriteRecords(recordAt, kRecords, header.toStdString(),
                              {zefocli::RecordFormat::Csv, zefocli::Language::English}, csvFile.toStdString());
      });
      ArchiveSettings settings;
      settings.file = folder.filePath(QStringLiteral("archive-%1.sqlite").arg(run));
      ImportCounts counts;
      const Cost archiveRun = CostOf([&] {
        ArchiveDatabase database(settings);
        counts = ArchiveRead(database, read);
      });
      if (counts.added != kRecords) {
        std::fprintf(stderr, "archive_bench: %lld records archived, not %lld\n", static_cast<long long>(counts.added),
                     static_cast<long long>(kRecords));
        return 1;
      }
      std::printf("run %d: CSV %.2f s CPU (%.2f s wall), archive %.2f s CPU (%.2f s wall)\n", run + 1, csvRun.cpu,
                  csvRun.wall, archiveRun.cpu, archiveRun.wall);
      csv = {std::min(csv.cpu, csvRun.cpu), std::min(csv.wall, csvRun.wall)};
      archive = {std::min(archive.cpu, archiveRun.cpu), std::min(archive.wall, archiveRun.wall)};
      QFile::remove(csvFile);
      QFile::remove(settings.file);
    }
    std::printf("1000000 records, least of %d runs: CSV %.2f s CPU (%.2f s wall), archive %.2f s CPU (%.2f s wall)\n",
                kRuns, csv.cpu, csv.wall, archive.cpu, archive.wall);
    zefobench::PrintFigure("archive_vs_csv_1m_records", archive.cpu / csv.cpu, zefobench::Limit::AtMost, 3);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "archive_bench: %s\n", error.what());
    return 1;
  }
  return 0;
}
