// Archiving the records of every read that ended well (a setting, on by
// default), with the note of what was new in the status bar. The records
// are taken from the library here, so that a next read cannot change them;
// the archive is written on the worker's thread.
//
// The archive view: one archived scale's records in the record table, where
// filter, sort, copy and export work as for a read. The archive is read on
// the loader's thread; a read started meanwhile wins.
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <exception>

#include "archive_scale_dialog.h"
#include "archive_settings.h"
#include "archive_view_loader.h"
#include "archive_worker.h"
#include "library_read.h"
#include "main_form.h"
#include "message_presenter.h"
#include "record_formats.h"
#include "record_table_model.h"
#include "ui_texts.h"

namespace {

ArchiveSettings StoredArchiveSettings() {
  QSettings settings(QStringLiteral("ZEFO"), QStringLiteral("ScaleManager"));
  return LoadArchiveSettings(settings);
}

}  // namespace

void TMainForm::ArchiveFinishedRead() {
  QSettings settings(QStringLiteral("ZEFO"), QStringLiteral("ScaleManager"));
  const QString archiveAfterRead =
      QLatin1String(archive_keys::kGroup) + u'/' + QLatin1String(archive_keys::kArchiveAfterRead);
  if (!settings.value(archiveAfterRead, true).toBool()) return;
  ArchiveOutcome failure;
  try {
    std::int64_t unreadable = 0;
    ScaleTextDecoder decoder(ScaleTextEncoding());
    ReadToArchive read = ReadFromLibrary(*ScaleInterface, ExpectedRecords, unreadable, decoder);
    ArchiveSettings archiveSettings = StoredArchiveSettings();
    if (!archiveWorker_) {
      archiveWorker_ = std::make_unique<ArchiveWorker>();
      connect(archiveWorker_.get(), &ArchiveWorker::Finished, this, &TMainForm::ShowArchiveOutcome);
    }
    StatusMessage->setText(WindowText(u"archiving"));
    StatusMessage->setToolTip(QString());
    archiveWorker_->Start(std::move(archiveSettings), std::move(read));
    return;
  } catch (const std::exception& error) {
    failure.reason = QString::fromLocal8Bit(error.what());
  }
  ShowArchiveOutcome(failure);
}

void TMainForm::ShowArchiveOutcome(const ArchiveOutcome& outcome) {
  if (outcome.archived) {
    QString note = WindowText(u"archived").arg(outcome.counts.added).arg(outcome.counts.known);
    if (outcome.counts.conflicting > 0) note += WindowText(u"archiveConflicts").arg(outcome.counts.conflicting);
    StatusMessage->setText(note);
    StatusMessage->setToolTip(outcome.where);
    return;
  }
  // The read itself succeeded: its records stay in the table.
  StatusMessage->setText(WindowText(u"archiveFailed"));
  StatusMessage->setToolTip(outcome.reason);
  messages_.Show(UiText(u"error"), WindowText(u"archiveFailed") + u'\n' + outcome.reason,
                 MessagePresenter::Icon::Warning);
}

bool TMainForm::ArchiveViewBusy() const { return archiveView_ && archiveView_->Busy(); }

void TMainForm::CancelArchiveView() {
  if (archiveView_) archiveView_->Cancel();
}

void TMainForm::btnArchiwumClick() {
  if (!btnArchiwum->isEnabled()) return;
  try {
    ArchiveSettings settings = StoredArchiveSettings();
    if (!archiveView_) {
      archiveView_ = std::make_unique<ArchiveViewLoader>();
      connect(archiveView_.get(), &ArchiveViewLoader::ScalesListed, this, &TMainForm::ChooseArchivedScale);
      connect(archiveView_.get(), &ArchiveViewLoader::RecordsLoaded, this, &TMainForm::ShowArchivedRecords);
      connect(archiveView_.get(), &ArchiveViewLoader::Failed, this, &TMainForm::ShowArchiveViewFailure);
    }
    archiveView_->ListScales(std::move(settings));
  } catch (const std::exception& error) {
    ShowArchiveViewFailure(QString::fromLocal8Bit(error.what()));
    return;
  }
  StatusMessage->setText(WindowText(u"archiveOpening"));
  StatusMessage->setToolTip(QString());
  UpdateReadControls();
}

void TMainForm::ChooseArchivedScale(const std::vector<ArchivedScale>& scales) {
  UpdateReadControls();
  StatusMessage->clear();
  if (scales.empty()) {
    messages_.Show(WindowText(u"archiveView"), WindowText(u"archiveEmpty"), MessagePresenter::Icon::Information);
    return;
  }
  auto* dialog = new ArchiveScaleDialog(scales, this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialog, &QDialog::accepted, this, [this, dialog] { LoadArchivedScale(dialog->Chosen()); });
  dialog->open();
}

void TMainForm::LoadArchivedScale(const ArchivedScale& scale) {
  // A read started while the dialog was open has the table now.
  if (ReadInProgress() || filler_) return;
  const RecordTexts texts = CurrentRecordTexts();
  try {
    archiveView_->LoadRecords(
        StoredArchiveSettings(), scale,
        {texts.titles, texts.stability, texts.conflict.title, texts.conflict.mark, ScaleTextEncoding()}, UserLocale());
  } catch (const std::exception& error) {
    ShowArchiveViewFailure(QString::fromLocal8Bit(error.what()));
    return;
  }
  StatusMessage->setText(WindowText(u"archiveLoading").arg(scale.identity.type).arg(scale.identity.serialNumber));
  UpdateReadControls();
}

void TMainForm::ShowArchivedRecords(const ArchivedScale& scale, const std::shared_ptr<ArchivedTable>& loaded) {
  recordModel_->Reshape([&](RecordTable& table) { table = std::move(loaded->table); });
  tableComplete_ = true;
  SetReadPhase(ReadPhase::Idle);
  SetPhaseText(WindowText(u"archiveButton"));
  lbTyp->setText(scale.identity.type);
  lbNrSeryjny->setText(QString::number(scale.identity.serialNumber));
  lbDataProdukcji->clear();
  FitSettingsPanel();
  FillUnitList();
  chbDataClick();
  SizeColumns();
  // Nobody takes the archive for a fresh read of the scale.
  QString note = WindowText(u"archiveShown")
                     .arg(scale.identity.type)
                     .arg(scale.identity.serialNumber)
                     .arg(recordModel_->Table().RowCount());
  if (loaded->conflicts > 0) {
    note += WindowText(u"archiveShownConflicts").arg(loaded->conflicts).arg(WindowText(u"conflictColumn"));
  }
  if (loaded->unreadable > 0) note += WindowText(u"archiveShownUnreadable").arg(loaded->unreadable);
  StatusMessage->setText(note);
  StatusMessage->setToolTip(QString::fromStdString(loaded->lastError));
}

void TMainForm::ShowArchiveViewFailure(const QString& reason) {
  UpdateReadControls();
  StatusMessage->setText(WindowText(u"archiveOpenFailed"));
  StatusMessage->setToolTip(reason);
  // What the table showed stays.
  messages_.Show(UiText(u"error"), WindowText(u"archiveOpenFailed") + u'\n' + reason, MessagePresenter::Icon::Warning);
}
