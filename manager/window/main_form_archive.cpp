// Archiving the records of every read that ended well (a setting, on by
// default), with the note of what was new in the status bar.
#include <QLabel>
#include <QSettings>
#include <exception>

#include "archive_database.h"
#include "archive_import.h"
#include "archive_settings.h"
#include "library_read.h"
#include "main_form.h"
#include "message_presenter.h"
#include "ui_texts.h"

void TMainForm::ArchiveFinishedRead() {
  QSettings settings(QStringLiteral("ZEFO"), QStringLiteral("ScaleManager"));
  const QString archiveAfterRead =
      QLatin1String(archive_keys::kGroup) + u'/' + QLatin1String(archive_keys::kArchiveAfterRead);
  if (!settings.value(archiveAfterRead, true).toBool()) return;
  try {
    std::int64_t unreadable = 0;
    const ReadToArchive read = ReadFromLibrary(*ScaleInterface, ExpectedRecords, unreadable);
    ArchiveDatabase archive(LoadArchiveSettings(settings));
    const ImportCounts counts = ArchiveRead(archive, read);
    QString note = WindowText(u"archived").arg(counts.added).arg(counts.known);
    if (counts.conflicting > 0) note += WindowText(u"archiveConflicts").arg(counts.conflicting);
    StatusMessage->setText(note);
    StatusMessage->setToolTip(archive.Where());
  } catch (const std::exception& error) {
    // The read itself succeeded: its records stay in the table.
    const QString why = QString::fromLocal8Bit(error.what());
    StatusMessage->setText(WindowText(u"archiveFailed"));
    StatusMessage->setToolTip(why);
    messages_.Show(UiText(u"error"), WindowText(u"archiveFailed") + u'\n' + why, MessagePresenter::Icon::Warning);
  }
}
