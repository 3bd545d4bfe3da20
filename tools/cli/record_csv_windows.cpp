#include "record_csv.h"
#include "user_cell_formats.h"

namespace zefocli {

RecordsWritten WriteCsv(const RecordAt& recordAt, std::int64_t stored, const std::string& columnHeader,
                        Language language, const std::string& path) {
  const RecordWords& words = language == Language::Polish ? PolishRecordWords() : EnglishRecordWords();
  return WritePlainCsv(recordAt, stored, columnHeader, words, UserCellFormats(), path);
}

}  // namespace zefocli
