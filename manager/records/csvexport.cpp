#include "csvexport.h"

#include <QFile>
#include <stdexcept>
#include <string>

#include "record_cell_text.h"
#include "record_formats.h"
#include "record_table.h"

namespace Csvexport {
namespace {

constexpr std::size_t kFlushBytes = 1 << 20;

// Collects the file's bytes and hands them to the file a megabyte at a time.
class CsvWriter {
 public:
  explicit CsvWriter(const QString& fileName) : file_(fileName) {
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) Fail("cannot be created");
    buffer_.reserve(kFlushBytes + 4096);
  }

  std::string& Buffer() { return buffer_; }

  void EndLine() {
    buffer_ += "\r\n";
    if (buffer_.size() >= kFlushBytes) Flush();
  }

  void Flush() {
    const auto size = static_cast<qint64>(buffer_.size());
    if (size > 0 && file_.write(buffer_.data(), size) != size) Fail("cannot be written");
    buffer_.clear();
  }

 private:
  [[noreturn]] void Fail(const char* what) {
    throw std::runtime_error(file_.fileName().toStdString() + " " + what + ": " + file_.errorString().toStdString());
  }

  QFile file_;
  std::string buffer_;
};

}  // namespace

void ExportTableToCsv(const RecordTable& table, const std::vector<int>& columns, const QStringList& titles,
                      const QString& fileName, const QLocale& locale) {
  CsvWriter writer(fileName);
  std::string& out = writer.Buffer();
  for (const QString& title : titles) {
    out += title.toStdString();
    out += ';';
  }
  writer.EndLine();
  CellTextWriter cells(locale);
  for (const std::uint32_t row : table.VisibleRows()) {
    for (const int column : columns) {
      cells.Append(out, table, row, column);
      out += ';';
    }
    writer.EndLine();
  }
  writer.Flush();
}

QString CsvFileName(const QString& chosen) {
  if (chosen.contains(QStringLiteral(".csv"), Qt::CaseInsensitive)) return chosen;
  return chosen + QStringLiteral(".csv");
}

}  // namespace Csvexport
