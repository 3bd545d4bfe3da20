#include "csvexport.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "csv_sheet.h"
#include "record_cell_text.h"
#include "record_formats.h"
#include "record_table.h"

namespace Csvexport {
namespace {

[[noreturn]] void Fail(const QFile& file, const char* what, int systemError = 0) {
  // An unbuffered write that the system cuts short (a full disk) leaves Qt
  // without a reason of its own: the system's is taken where it failed.
  const std::string reason = systemError != 0 ? std::strerror(systemError) : file.errorString().toStdString();
  throw std::runtime_error(file.fileName().toStdString() + " " + what + ": " + reason);
}

}  // namespace

void ExportTableToCsv(const RecordTable& table, const std::vector<int>& columns, const QStringList& titles,
                      const QString& fileName, const QLocale& locale, const CsvTextRules& rules) {
  QFile file(fileName);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) Fail(file, "cannot be created");
  CsvSheet sheet(
      [&file](std::string_view bytes) {
        const auto size = static_cast<qint64>(bytes.size());
        errno = 0;
        if (file.write(bytes.data(), size) != size) Fail(file, "cannot be written", errno);
      },
      rules);
  std::vector<std::string> titleTexts;
  for (const QString& title : titles) titleTexts.push_back(title.toStdString());
  sheet.AppendTitleLine(titleTexts);
  MomentTexts moments(CellFormatsOf(locale));
  CsvLines(table, columns, moments, rules).Write(sheet, table.VisibleRows());
  sheet.Flush();
}

QString CsvFileName(const QString& chosen) {
  if (chosen.contains(QStringLiteral(".csv"), Qt::CaseInsensitive)) return chosen;
  return chosen + QStringLiteral(".csv");
}

}  // namespace Csvexport
