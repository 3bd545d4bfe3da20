// Archiving the records of every read that ended well (a setting, on by
// default), with the note of what was new in the status bar. The records
// are taken from the library here, so that a next read cannot change them;
// the archive is written on the worker's thread.
#include <QLabel>
#include <QSettings>
#include <exception>

#include "archive_settings.h"
#include "archive_worker.h"
#include "library_read.h"
#include "main_form.h"
#include "message_presenter.h"
#include "ui_texts.h"

void TMainForm::ArchiveFinishedRead() {
  QSettings settings(QStringLiteral("ZEFO"), QStringLiteral("ScaleManager"));
  const QString archiveAfterRead =
      QLatin1String(archive_keys::kGroup) + u'/' + QLatin1String(archive_keys::kArchiveAfterRead);
  if (!settings.value(archiveAfterRead, true).toBool()) return;
  ArchiveOutcome failure;
  try {
    std::int64_t unreadable = 0;
    ReadToArchive read = ReadFromLibrary(*ScaleInterface, ExpectedRecords, unreadable);
    ArchiveSettings archiveSettings = LoadArchiveSettings(settings);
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
