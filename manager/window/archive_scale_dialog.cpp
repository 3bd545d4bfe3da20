#include "archive_scale_dialog.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "record_formats.h"
#include "ui_texts.h"

QString ArchivedScaleLine(const ArchivedScale& scale) {
  // Imports are kept in UTC; the user reads local time.
  const QDateTime imported = QDateTime::fromString(scale.lastImport, Qt::ISODateWithMs);
  const QString when =
      imported.isValid() ? UserLocale().toString(imported.toLocalTime(), QLocale::ShortFormat) : scale.lastImport;
  QString line = WindowText(u"archivedScale")
                     .arg(scale.identity.type)
                     .arg(scale.identity.serialNumber)
                     .arg(scale.recordCount)
                     .arg(when);
  if (scale.conflicts > 0) line += WindowText(u"archivedScaleConflicts").arg(scale.conflicts);
  return line;
}

ArchiveScaleDialog::ArchiveScaleDialog(const std::vector<ArchivedScale>& scales, QWidget* parent)
    : QDialog(parent), scales_(scales) {
  setObjectName(QStringLiteral("ArchiveScaleDialog"));
  setWindowTitle(WindowText(u"archiveView"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(WindowText(u"chooseArchivedScale"), this));
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("archivedScales"));
  for (const ArchivedScale& scale : scales_) list_->addItem(ArchivedScaleLine(scale));
  list_->setCurrentRow(0);
  list_->setMinimumWidth(list_->sizeHintForColumn(0) + 40);
  layout->addWidget(list_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(WindowText(u"showArchive"));
  buttons->button(QDialogButtonBox::Cancel)->setText(WindowText(u"cancel"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
  layout->addWidget(buttons);
}

const ArchivedScale& ArchiveScaleDialog::Chosen() const {
  const int row = list_->currentRow();
  return scales_[row >= 0 && row < static_cast<int>(scales_.size()) ? static_cast<std::size_t>(row) : 0];
}
