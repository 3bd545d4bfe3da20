#ifndef ZEFO_TOOLS_CLI_RECORD_OUTPUT_H
#define ZEFO_TOOLS_CLI_RECORD_OUTPUT_H

#include <cstdint>
#include <functional>
#include <string>

#include "zefoscale.h"

namespace zefocli {

enum class RecordFormat { Csv, Jsonl, Tsv };
enum class Language { Polish, English };

// How records are written.
struct RecordExport {
  RecordFormat format = RecordFormat::Csv;
  Language language = Language::Polish;
  std::string encoding = "auto";  // what the scale's texts read as (ScaleTextDecoder)
  bool forExcel = false;          // CSV: a UTF-8 byte-order mark first, by which Excel knows the file is UTF-8
  bool spreadsheetSafe = false;   // CSV and TSV: a text a spreadsheet would run as a formula begins with '
};

struct RecordsWritten {
  std::int64_t written = 0;
  std::int64_t unreadable = 0;  // records the library could not split, or with a time that is none
  std::string lastError;        // why the last unreadable one was
};

// Writes the records the library holds, index `stored` down to 1 (the rows
// in the manager's order), to `path`, replacing what it holds.
// CSV: the manager's export, through the manager's own record table and
// writer: column titles from the listing's column header line `columnHeader`
// in the language given, values in the user's locale, ';' after each, CR LF.
// JSON lines and tab-separated values: the record's fields, the date and
// time in ISO 8601, masses rounded to the record's decimal places with '.'.
// Throws FailedError when the file cannot be written or the column header
// gives no table a record fits in.
// Every file is UTF-8, the scale's texts read in the export's encoding.
RecordsWritten WriteRecords(CZEFOScaleInterface& scale, std::int64_t stored, const std::string& columnHeader,
                            const RecordExport& how, const std::string& path);

// The record at an index from 1, with the library's contract: its texts stay
// valid until the next call; std::invalid_argument or std::out_of_range for
// one that cannot be read.
using RecordAt = std::function<AlibiRecord(std::int64_t index)>;

// The same for records from elsewhere than the library (the archive).
RecordsWritten WriteRecords(const RecordAt& recordAt, std::int64_t stored, const std::string& columnHeader,
                            const RecordExport& how, const std::string& path);

// The text as a JSON string, quotes included: quotes, backslashes and
// control characters escaped (\u00XX). The text must be valid UTF-8.
void AppendJsonString(std::string& out, std::string_view text);

// Hands the records, index `stored` down to 1, to `write` one by one. A
// record that cannot be read, or that `write` refuses with
// std::invalid_argument, is counted as unreadable with its reason; the
// others as written.
RecordsWritten ForEachRecord(const RecordAt& recordAt, std::int64_t stored,
                             const std::function<void(const AlibiRecord& record)>& write);

}  // namespace zefocli

#endif
