#include "record_csv.h"
#include "user_cell_formats.h"

namespace zefocli {

RecordsWritten WriteCsv(const RecordAt& recordAt, std::int64_t stored, const std::string& columnHeader,
                        const RecordExport& how, const std::string& path) {
  const RecordWords& words = how.language == Language::Polish ? PolishRecordWords() : EnglishRecordWords();
  return WritePlainCsv(recordAt, stored, columnHeader, words, UserCellFormats(), how.encoding,
                       {how.spreadsheetSafe, how.forExcel}, path);
}

}  // namespace zefocli
