#ifndef ZEFO_ARCHIVE_QT_RECORD_WRITER_H
#define ZEFO_ARCHIVE_QT_RECORD_WRITER_H

#include <QSqlQuery>
#include <QVariantList>

#include "record_writer.h"

// Rows through Qt SQL, several to a statement: one statement per row costs
// most of an import's time on a database across the network.
class QtRecordWriter final : public RecordWriter {
 public:
  QtRecordWriter(ArchiveDatabase& database, const RecordImport& import);
  void Add(const RecordRow& row) override;
  void Finish() override;

 private:
  void Insert(QSqlQuery& statement);

  ArchiveDatabase& database_;
  RecordImport import_;
  QSqlQuery full_;
  QVariantList values_;
};

#endif
