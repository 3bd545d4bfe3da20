#include <QString>
#include <QStringList>
#include <stdexcept>
#include <vector>

#include "cli_errors.h"
#include "csvexport.h"
#include "record_csv.h"
#include "record_formats.h"
#include "record_reading.h"
#include "record_table.h"
#include "ui_texts.h"

namespace zefocli {

RecordsWritten WriteCsv(const RecordAt& recordAt, std::int64_t stored, const std::string& columnHeader,
                        const RecordExport& how, const std::string& path) {
  UseTexts(how.language == Language::Polish ? PolishTexts() : EnglishTexts());
  const ColumnTitles titles = {UiText(u"dateTime"), UiText(u"net"),    UiText(u"gross"), UiText(u"tare"), UiText(u"Nr"),
                               UiText(u"userID"),   UiText(u"prodID"), UiText(u"unit"),  UiText(u"stb")};
  const QLocale locale = UserLocale();
  RecordTable table;
  ScaleTextDecoder decoder(how.encoding);
  const std::string header = decoder.ToUtf8(columnHeader);
  table.DefineColumns(BuildColumns(QString::fromStdString(header), titles));
  table.Activate();
  if (stored > 0 && table.ColumnCount() < kRecordPositions) {
    throw FailedError("the listing's column header gives " + std::to_string(table.ColumnCount()) +
                      " columns, too few for a record: " + header);
  }
  const StabilityTexts stability{UiText(u"Y").toStdString(), UiText(u"N").toStdString()};
  if (stored > 0) table.Reserve(static_cast<std::size_t>(stored));
  const RecordsWritten result = ForEachRecord(
      recordAt, stored, [&](const AlibiRecord& record) { AppendRecord(table, record, stability, locale, decoder); });
  table.SetFilter(QString(), false, locale);
  table.Refilter();
  std::vector<int> columns;
  QStringList columnTitles;
  for (int column = 0; column < table.ColumnCount(); ++column) {
    columns.push_back(column);
    columnTitles.push_back(table.Columns()[static_cast<std::size_t>(column)].name);
  }
  try {
    Csvexport::ExportTableToCsv(table, columns, columnTitles, QString::fromStdString(path), locale,
                                {how.spreadsheetSafe, how.forExcel});
  } catch (const std::runtime_error& error) {
    throw FailedError(error.what());
  }
  return result;
}

}  // namespace zefocli
