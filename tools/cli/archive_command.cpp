// "archive": the scales the archive holds, a scale's records exported, and
// the archive's chains verified.
#include "archive_command.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>
#include <cstdio>
#include <memory>
#include <optional>

#include "archive_database.h"
#include "archive_import.h"
#include "archive_queries.h"
#include "chain_verify.h"
#include "checksum_file.h"
#include "cli_errors.h"
#include "cli_options.h"
#include "commands.h"
#include "library_read.h"
#include "output_file.h"
#include "record_output.h"
#include "visible_text.h"

namespace zefocli {
namespace {

// Qt finds its SQL drivers through the application object; the tool has
// none until the archive is needed.
void EnsureQtApplication() {
  if (QCoreApplication::instance() != nullptr) return;
  static int argc = 1;
  static char name[] = "zefoscale-cli";
  static char* argv[] = {name, nullptr};
  static QCoreApplication application(argc, argv);
}

std::unique_ptr<ArchiveDatabase> OpenArchive() {
  EnsureQtApplication();
  try {
    QSettings settings(QStringLiteral("ZEFO"), QStringLiteral("ScaleManager"));
    return std::make_unique<ArchiveDatabase>(LoadArchiveSettings(settings));
  } catch (const ArchiveError& error) {
    throw FailedError(error.what());
  }
}

std::string Utf8(const QString& text) { return text.toStdString(); }

// The scale as a line on the terminal may name it: its type came from the scale.
std::string Describe(const ArchivedScale& scale) {
  return VisibleText(Utf8(scale.identity.type)) + " " + std::to_string(scale.identity.serialNumber);
}

struct ArchiveOptions {
  std::optional<long long> serial;
  std::optional<std::string> type;
  std::string output;  // empty: standard output
  RecordExport how;
};

ArchiveOptions ParseArchiveOptions(const std::string& command, const CliOptions& cli, bool exports) {
  const std::vector<std::string>& words = cli.arguments;
  ArchiveOptions options;
  options.how.encoding = cli.encoding;
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::string& word = words[i];
    const auto value = [&](const char* wants) -> const std::string& {
      if (i + 1 >= words.size()) throw UsageError("archive " + command + " " + word + " wants " + wants);
      return words[++i];
    };
    if (word == "--scale") {
      options.serial = WholeNumber(word, value("a serial number"), -2147483648LL, 2147483647LL, "a serial number");
    } else if (word == "--type") {
      options.type = value("a scale type");
    } else if (exports && (word == "-o" || word == "--output")) {
      options.output = value("a file name");
      if (options.output == "-") options.output.clear();
    } else if (exports && word == "--format") {
      const std::string& format = value("csv, jsonl or tsv");
      if (format == "csv") {
        options.how.format = RecordFormat::Csv;
      } else if (format == "jsonl") {
        options.how.format = RecordFormat::Jsonl;
      } else if (format == "tsv") {
        options.how.format = RecordFormat::Tsv;
      } else {
        throw UsageError("archive export --format wants csv, jsonl or tsv, not '" + format + "'");
      }
    } else if (exports && word == "--lang") {
      const std::string& language = value("pl or en");
      if (language != "pl" && language != "en") {
        throw UsageError("archive export --lang wants pl or en, not '" + language + "'");
      }
      options.how.language = language == "pl" ? Language::Polish : Language::English;
    } else if (exports && word == "--excel") {
      options.how.forExcel = true;
    } else if (exports && word == "--spreadsheet-safe") {
      options.how.spreadsheetSafe = true;
    } else {
      throw UsageError("archive " + command + " does not take '" + word + "' (see zefoscale-cli archive --help)");
    }
  }
  if (exports && !options.serial) throw UsageError("archive export wants --scale SERIAL");
  return options;
}

// The scales the options pick: all, or those of the serial number (and type).
std::vector<ArchivedScale> PickScales(ArchiveDatabase& archive, const ArchiveOptions& options) {
  std::vector<ArchivedScale> scales =
      options.serial ? ScalesWithSerial(archive, *options.serial) : ArchivedScales(archive);
  if (options.type) {
    std::erase_if(scales, [&](const ArchivedScale& scale) { return Utf8(scale.identity.type) != *options.type; });
  }
  if (scales.empty() && (options.serial || options.type)) {
    throw FailedError("the archive " + Utf8(archive.Where()) + " holds no scale " +
                      (options.type ? *options.type + " " : std::string()) +
                      (options.serial ? std::to_string(*options.serial) : std::string()) +
                      " (see zefoscale-cli archive scales)");
  }
  return scales;
}

int ListScales(ArchiveDatabase& archive) {
  const std::vector<ArchivedScale> scales = ArchivedScales(archive);
  if (scales.empty()) {
    std::fprintf(stderr, "the archive %s holds no records yet\n", Utf8(archive.Where()).c_str());
    return kExitSuccess;
  }
  std::printf("type\tserial number\trecords\tconflicts\timports\tlast import (UTC)\n");
  for (const ArchivedScale& scale : scales) {
    std::printf("%s\t%d\t%lld\t%lld\t%lld\t%s\n", VisibleText(Utf8(scale.identity.type)).c_str(),
                scale.identity.serialNumber, scale.recordCount, scale.conflicts, scale.imports,
                Utf8(scale.lastImport).c_str());
  }
  return kExitSuccess;
}

// Serves archived records as the library would, last archived at index 1,
// so that the writers put the first archived record first, their texts the
// bytes the scale sent.
class ArchivedRecordSource {
 public:
  explicit ArchivedRecordSource(std::vector<StoredRecord> records) : records_(std::move(records)) {}

  AlibiRecord operator()(std::int64_t index) {
    const ArchiveRecord& record = records_.at(records_.size() - static_cast<std::size_t>(index)).record;
    return AlibiRecordOf(record);
  }

  std::int64_t Count() const { return static_cast<std::int64_t>(records_.size()); }

 private:
  std::vector<StoredRecord> records_;
};

int ExportScale(ArchiveDatabase& archive, const ArchiveOptions& options, bool quiet) {
  const std::vector<ArchivedScale> scales = PickScales(archive, options);
  if (scales.size() > 1) {
    throw UsageError("the archive holds " + std::to_string(scales.size()) + " scales with serial number " +
                     std::to_string(*options.serial) + ": add --type (see zefoscale-cli archive scales)");
  }
  const ArchivedScale& scale = scales.front();
  OutputFile output(options.output);
  std::optional<OutputFile> checksum = ChecksumBeside(output, options.how.format == RecordFormat::Csv);
  ArchivedRecordSource source(ArchivedRecords(archive, scale.id));
  const std::string header = scale.columnHeader.isEmpty()
                                 ? std::string("REC_ID;TIME;NUM;USER_ID;PROD_ID;NET;GROSS;TARE;UNIT;STB\r\n")
                                 : scale.columnHeader.toStdString();
  const RecordsWritten written =
      WriteRecords(std::ref(source), source.Count(), header, options.how, output.TemporaryPath());
  output.Commit();
  if (checksum) CommitText(*checksum, CsvChecksumLine(output.Target()));
  if (written.unreadable > 0) {
    throw FailedError(std::to_string(written.unreadable) + " archived records could not be written (" +
                      written.lastError + ")");
  }
  if (!quiet) {
    std::fprintf(stderr, "%lld records of %s written to %s\n", static_cast<long long>(written.written),
                 Describe(scale).c_str(), output.ToStandardOutput() ? "standard output" : output.Target().c_str());
  }
  return kExitSuccess;
}

int VerifyScales(ArchiveDatabase& archive, const ArchiveOptions& options) {
  int broken = 0;
  for (const ArchivedScale& scale : PickScales(archive, options)) {
    const ChainCheck check = VerifyChain(scale, ArchivedRecords(archive, scale.id));
    if (check.firstBreak) {
      ++broken;
      std::printf("%s: BROKEN at %s\n", Describe(scale).c_str(),
                  VisibleText(Utf8(DescribeBreak(*check.firstBreak))).c_str());
    } else {
      std::printf("%s: %lld records, chain intact\n", Describe(scale).c_str(), static_cast<long long>(check.checked));
    }
  }
  if (broken > 0) {
    throw FailedError("the archive " + Utf8(archive.Where()) + " was changed outside this program: " +
                      std::to_string(broken) + (broken == 1 ? " scale" : " scales") + " with a broken chain");
  }
  return kExitSuccess;
}

}  // namespace

int UseArchive(CZEFOScaleInterface&, const CliOptions& options) {
  const std::vector<std::string>& words = options.arguments;
  const std::string command = words.empty() ? std::string() : words.front();
  if (command != "scales" && command != "export" && command != "verify") {
    throw UsageError(command.empty() ? "archive wants scales, export or verify"
                                     : "archive wants scales, export or verify, not '" + command + "'");
  }
  const ArchiveOptions archiveOptions = ParseArchiveOptions(command, options, command == "export");
  if (command == "scales" && words.size() > 1) throw UsageError("archive scales takes no options");
  std::unique_ptr<ArchiveDatabase> archive = OpenArchive();
  try {
    if (command == "scales") return ListScales(*archive);
    if (command == "export") return ExportScale(*archive, archiveOptions, options.quiet);
    return VerifyScales(*archive, archiveOptions);
  } catch (const ArchiveError& error) {
    throw FailedError(error.what());
  }
}

std::string ArchiveCompleteRead(CZEFOScaleInterface& scale, std::int64_t count, const std::string& encoding) {
  std::int64_t unreadable = 0;
  ScaleTextDecoder decoder(encoding);
  const ReadToArchive read = ReadFromLibrary(scale, count, unreadable, decoder);
  std::unique_ptr<ArchiveDatabase> archive = OpenArchive();
  ImportCounts counts;
  try {
    counts = ArchiveRead(*archive, read);
  } catch (const ArchiveError& error) {
    throw FailedError(std::string("the records were not archived: ") + error.what());
  }
  std::string note =
      std::to_string(counts.added) + " new records archived, " + std::to_string(counts.known) + " already known";
  if (counts.conflicting > 0) {
    note += ", " + std::to_string(counts.conflicting) + " differing from the archived record of the same number, " +
            "date and time (kept beside it as conflicts)";
  }
  if (unreadable > 0) note += "; " + std::to_string(unreadable) + " unreadable records not archived";
  return note;
}

std::string CsvChecksumLine(const std::string& path) {
  try {
    return ChecksumLineOf(QString::fromLocal8Bit(path.c_str())).toStdString();
  } catch (const ArchiveError& error) {
    throw FailedError(error.what());
  }
}

}  // namespace zefocli
