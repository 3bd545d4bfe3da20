// "read": the whole alibi memory into a file or onto standard output.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#include "archive_command.h"
#include "cli_errors.h"
#include "commands.h"
#include "connection.h"
#include "interrupt.h"
#include "output_file.h"
#include "progress_bar.h"
#include "record_output.h"
#include "scale_text_decoder.h"
#include "visible_text.h"

namespace zefocli {
namespace {

struct ReadOptions {
  std::string output;  // empty: standard output
  RecordExport how;
  std::string infoJson;
  bool keepPartial = false;
  bool archive = false;
};

ReadOptions ParseReadOptions(const CliOptions& options) {
  const std::vector<std::string>& words = options.arguments;
  ReadOptions read;
  read.how.encoding = options.encoding;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    const auto value = [&](const char* wants) -> const std::string& {
      if (i + 1 >= words.size()) throw UsageError("read " + word + " wants " + wants);
      return words[++i];
    };
    if (word == "-o" || word == "--output") {
      read.output = value("a file name");
      if (read.output == "-") read.output.clear();
    } else if (word == "--format") {
      const std::string& format = value("csv, jsonl or tsv");
      if (format == "csv") {
        read.how.format = RecordFormat::Csv;
      } else if (format == "jsonl") {
        read.how.format = RecordFormat::Jsonl;
      } else if (format == "tsv") {
        read.how.format = RecordFormat::Tsv;
      } else {
        throw UsageError("read --format wants csv, jsonl or tsv, not '" + format + "'");
      }
    } else if (word == "--lang") {
      const std::string& language = value("pl or en");
      if (language != "pl" && language != "en") throw UsageError("read --lang wants pl or en, not '" + language + "'");
      read.how.language = language == "pl" ? Language::Polish : Language::English;
    } else if (word == "--excel") {
      read.how.forExcel = true;
    } else if (word == "--spreadsheet-safe") {
      read.how.spreadsheetSafe = true;
    } else if (word == "--info-json") {
      read.infoJson = value("a file name");
    } else if (word == "--keep-partial") {
      read.keepPartial = true;
    } else if (word == "--archive") {
      read.archive = true;
    } else {
      throw UsageError("read does not take '" + word + "' (see zefoscale-cli read --help)");
    }
  }
  return read;
}

// What the library's listener reports, handed to the waiting command. The
// callbacks store and return at once: the read never waits for the terminal.
std::mutex statusMutex;  // guards finalStatus
std::condition_variable statusChanged;
int finalStatus = -1;
std::atomic<bool> headerArrived{false};
std::atomic<ProgressBar*> progressBar{nullptr};

void OnProgress(double fraction) {
  if (ProgressBar* bar = progressBar.load()) bar->Report(fraction);
}

void OnStatus(int status) {
  if (status == kAlibiHeaderComplete) {
    headerArrived.store(true);
    return;
  }
  std::lock_guard lock(statusMutex);
  finalStatus = status;
  statusChanged.notify_all();
}

// Waits for the read's end, drawing the bar; empty when Ctrl-C came first.
std::optional<int> WaitForEnd(CZEFOScaleInterface& scale, ProgressBar& bar) {
  bool totalKnown = false;
  std::unique_lock lock(statusMutex);
  for (;;) {
    if (statusChanged.wait_for(lock, std::chrono::milliseconds(200),
                               [] { return finalStatus >= 0 || Interrupted(); })) {
      break;
    }
    if (!totalKnown && headerArrived.load()) {
      bar.SetTotal(scale.GetAlibiRecordCount());
      totalKnown = true;
    }
    lock.unlock();
    bar.Draw();
    lock.lock();
  }
  if (finalStatus >= 0) return finalStatus;
  return std::nullopt;
}

// How many record lines the library holds after a read that did not end
// well: those from index 1 until the first the list does not have.
std::int64_t StoredRecords(CZEFOScaleInterface& scale) {
  std::int64_t index = 0;
  for (;; ++index) {
    try {
      scale.GetAlibiRecord(index + 1);
    } catch (const std::out_of_range&) {
      return index;
    } catch (const std::exception&) {
      // an unreadable line still counts
    }
  }
}

std::string WithoutLineEnd(std::string text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
  return text;
}

void WriteInfoJson(OutputFile& file, const DeviceInfo& info, std::int64_t count, ScaleTextDecoder& decoder) {
  std::string out = "{\"type\":";
  AppendJsonString(out, decoder.ToUtf8(info.type));
  out += ",\"serialNumber\":" + std::to_string(info.serialNumber) + ",\"productionDate\":";
  AppendJsonString(out, decoder.ToUtf8(info.productionDate));
  out += ",\"recordCount\":" + std::to_string(count) + ",\"columns\":";
  AppendJsonString(out, WithoutLineEnd(decoder.ToUtf8(info.info5)));
  out += "}\n";
  CommitText(file, out);
}

// Why a read ended without its column header: how far the listing's header
// came tells what was wrong with it. Its lines come in the order device
// type, serial number, production date, record count, column header.
std::string HeaderFault(const DeviceInfo& info, ScaleTextDecoder& decoder) {
  if (Text(info.type).empty()) return "the scale did not answer the listing request";
  if (Text(info.productionDate).empty()) {
    return std::string("the listing's header broke off after its ") +
           (info.serialNumber >= 0 ? "serial number (line 2 of 5)" : "device type (line 1 of 5)");
  }
  return "the listing's header has no record count: its line 4 is missing or not a whole number from 0 (type " +
         VisibleText(decoder.ToUtf8(info.type)) + ", serial number " + std::to_string(info.serialNumber) + ")";
}

void Say(const CliOptions& options, const std::string& text) {
  if (!options.quiet) std::fprintf(stderr, "%s\n", text.c_str());
}

std::string Where(const OutputFile& output) {
  return output.ToStandardOutput() ? std::string("standard output") : output.Target();
}

}  // namespace

int ReadAlibiMemory(CZEFOScaleInterface& scale, const CliOptions& options) {
  const ReadOptions read = ParseReadOptions(options);
  {
    std::lock_guard lock(statusMutex);
    finalStatus = -1;
  }
  headerArrived.store(false);
  // A file that cannot be written stops the read before it starts.
  OutputFile output(read.output);
  std::optional<OutputFile> checksum = ChecksumBeside(output, read.how.format == RecordFormat::Csv);
  std::optional<OutputFile> infoJson;
  if (!read.infoJson.empty()) infoJson.emplace(read.infoJson, "the device information");
  CatchInterrupts();

  std::optional<int> status;
  {
    OpenConnection connection(scale);
    ProgressBar bar(options.quiet, "records");
    progressBar.store(&bar);
    if (!scale.ReadAlibi(OnProgress, OnStatus)) {
      progressBar.store(nullptr);
      throw FailedError("the read did not start" + WithLastError(scale));
    }
    status = WaitForEnd(scale, bar);
    if (!status) scale.StopListener();  // Ctrl-C: no callback comes after this
    progressBar.store(nullptr);
    bar.Finish(status == kAlibiListingComplete);
  }

  const bool complete = status == kAlibiListingComplete;
  const DeviceInfo info = scale.GetDeviceInfo();
  const std::string columnHeader = Text(info.info5);
  const std::int64_t announced = columnHeader.empty() ? 0 : scale.GetAlibiRecordCount();
  ScaleTextDecoder decoder(options.encoding);
  if (!columnHeader.empty()) {
    if (infoJson) {
      WriteInfoJson(*infoJson, info, announced, decoder);
    } else {
      Say(options, "type: " + VisibleText(decoder.ToUtf8(info.type)) +
                       ", serial number: " + std::to_string(info.serialNumber) + ", production date: " +
                       VisibleText(decoder.ToUtf8(info.productionDate)) + ", records: " + std::to_string(announced));
    }
  }

  const std::int64_t stored = complete ? announced : StoredRecords(scale);
  RecordsWritten written;
  if (complete) {
    // The archive takes the records before the file can fail (a full disk,
    // an unwritable checksum), so that they are never in neither. An
    // archive that refuses them still leaves the file to be written.
    std::optional<FailedError> notArchived;
    if (read.archive) {
      try {
        Say(options, ArchiveCompleteRead(scale, stored, options.encoding));
      } catch (const FailedError& error) {
        notArchived = error;
      }
    }
    try {
      written = WriteRecords(scale, stored, columnHeader, read.how, output.TemporaryPath());
      output.Commit();
      if (checksum) CommitText(*checksum, CsvChecksumLine(output.Target()));
    } catch (const FailedError& error) {
      if (!read.archive || notArchived) throw;
      throw FailedError(std::string(error.what()) + "; the records are archived");
    }
    if (notArchived) throw *notArchived;
    if (written.unreadable > 0) {
      throw FailedError(std::to_string(written.unreadable) + " of " + std::to_string(stored) +
                        " records could not be read (" + written.lastError + "); the other " +
                        std::to_string(written.written) + " are in " + Where(output));
    }
    Say(options, std::to_string(written.written) + " records written to " + Where(output));
    return kExitSuccess;
  }

  if (stored > 0) written = WriteRecords(scale, stored, columnHeader, read.how, output.TemporaryPath());
  std::string what = !status                ? "interrupted"
                     : columnHeader.empty() ? HeaderFault(info, decoder) + WithLastError(scale)
                                            : "the read failed" + WithLastError(scale);
  what += " after " + std::to_string(stored) + " of " + std::to_string(announced) + " records";
  if (written.written > 0 && (read.keepPartial || output.ToStandardOutput())) {
    what += "; those read are in " + output.KeepPartial();
  } else if (written.written > 0) {
    what += "; nothing was written (--keep-partial keeps them in " + read.output + ".partial)";
  }
  if (!status) {
    std::fprintf(stderr, "zefoscale-cli: %s\n", VisibleText(what).c_str());
    return kExitInterrupted;
  }
  throw FailedError(what);
}

}  // namespace zefocli
