// Archiving a full read of 1,000,000 records into a new SQLite archive
// against writing the same records as the tool's CSV file, in the same run,
// in CPU time.
#include <QCoreApplication>
#include <QTemporaryDir>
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
                      .arg(1 + number / 1440 % 28, 2, 10, QLatin1Char('0'));
    record.time = QStringLiteral("%1:%2:%3")
                      .arg(number / 60 % 24, 2, 10, QLatin1Char('0'))
                      .arg(number % 60, 2, 10, QLatin1Char('0'))
                      .arg(number * 7 % 60, 2, 10, QLatin1Char('0'));
    record.number = static_cast<std::int32_t>(number % 100000);
    record.userId = QStringLiteral("OP%1").arg(number % 1000);
    record.productId = QStringLiteral("FLOUR25");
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
    // The CSV path gets the records as the library hands them over.
    QByteArray date, time, userId, productId;
    const zefocli::RecordAt recordAt = [&](std::int64_t index) {
      const ArchiveRecord& record = records[static_cast<std::size_t>(kRecords - index)];
      date = record.date.toLocal8Bit();
      time = record.time.toLocal8Bit();
      userId = record.userId.toLocal8Bit();
      productId = record.productId.toLocal8Bit();
      return AlibiRecord{record.recordNumber, date.constData(),      time.constData(), record.number,
                         userId.constData(),  productId.constData(), record.net,       record.gross,
                         record.tare,         record.unit,           record.decimals,  record.stable};
    };
    const Cost csv = CostOf([&] {
      zefocli::WriteRecords(recordAt, kRecords, "REC_ID;TIME;NUM;USER_ID;PROD_ID;NET;GROSS;TARE;UNIT;STB\r\n",
                            zefocli::RecordFormat::Csv, zefocli::Language::English,
                            folder.filePath(QStringLiteral("records.csv")).toStdString());
    });

    ArchiveSettings settings;
    settings.file = folder.filePath(QStringLiteral("archive.sqlite"));
    ReadToArchive read{{QStringLiteral("WPS 510"), 123456},
                       QStringLiteral("bench"),
                       QStringLiteral("REC_ID;TIME;NUM;USER_ID;PROD_ID;NET;GROSS;TARE;UNIT;STB\r\n"),
                       records};
    ImportCounts counts;
    const Cost archive = CostOf([&] {
      ArchiveDatabase database(settings);
      counts = ArchiveRead(database, read);
    });
    if (counts.added != kRecords) {
      std::fprintf(stderr, "archive_bench: %lld records archived, not %lld\n", static_cast<long long>(counts.added),
                   static_cast<long long>(kRecords));
      return 1;
    }
    std::printf("1000000 records: CSV %.2f s CPU (%.2f s wall), archive %.2f s CPU (%.2f s wall)\n", csv.cpu, csv.wall,
                archive.cpu, archive.wall);
    zefobench::PrintFigure("archive_vs_csv_1m_records", archive.cpu / csv.cpu, zefobench::Limit::AtMost, 3);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "archive_bench: %s\n", error.what());
    return 1;
  }
  return 0;
}
