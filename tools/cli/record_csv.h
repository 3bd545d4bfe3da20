#ifndef ZEFO_TOOLS_CLI_RECORD_CSV_H
#define ZEFO_TOOLS_CLI_RECORD_CSV_H

#include <cstdint>
#include <string>

#include "cell_formats.h"
#include "csv_sheet.h"
#include "record_output.h"
#include "record_titles.h"

namespace zefocli {

// The records as the manager's CSV export writes them (see WriteRecords),
// in the user's locale: on Linux through the manager's own record table
// and export, elsewhere through WritePlainCsv.
RecordsWritten WriteCsv(const RecordAt& recordAt, std::int64_t stored, const std::string& columnHeader,
                        const RecordExport& how, const std::string& path);

// The same file without Qt, in the words and formats given. A column header
// whose columns would have to read a record's value as another type (a date
// in the net column) is refused with FailedError: only the manager's table
// converts between types. The scale's texts are read in `encoding`.
RecordsWritten WritePlainCsv(const RecordAt& recordAt, std::int64_t stored, const std::string& columnHeader,
                             const RecordWords& words, const CellFormats& formats, const std::string& encoding,
                             const CsvTextRules& rules, const std::string& path);

}  // namespace zefocli

#endif
