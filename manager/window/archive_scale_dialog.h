// The archive view's choice of scale: every scale the archive holds, with
// its type, serial number, record count, conflicts and last import.
#ifndef ZEFO_MANAGER_ARCHIVE_SCALE_DIALOG_H
#define ZEFO_MANAGER_ARCHIVE_SCALE_DIALOG_H

#include <QDialog>
#include <vector>

#include "archive_queries.h"

class QListWidget;

class ArchiveScaleDialog : public QDialog {
  Q_OBJECT

 public:
  // Titles in the language in use; the first scale is chosen.
  ArchiveScaleDialog(const std::vector<ArchivedScale>& scales, QWidget* parent);

  // The scale chosen; the first when none is.
  const ArchivedScale& Chosen() const;

 private:
  std::vector<ArchivedScale> scales_;
  QListWidget* list_ = nullptr;
};

// One line for the scale: "TYPE SERIAL: N records, K conflicts, last import WHEN".
QString ArchivedScaleLine(const ArchivedScale& scale);

#endif
