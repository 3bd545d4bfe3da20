#include "archive_worker.h"

#include <exception>
#include <utility>

#include "archive_database.h"

ArchiveWorker::ArchiveWorker(QObject* parent) : QObject(parent) {}

ArchiveWorker::~ArchiveWorker() {
  // A result the thread posts meanwhile is dropped with this object.
  if (thread_.joinable()) thread_.join();
}

void ArchiveWorker::Start(ArchiveSettings settings, ReadToArchive read) {
  if (thread_.joinable()) thread_.join();
  thread_ = std::thread([this, settings = std::move(settings), read = std::move(read)] {
    ArchiveOutcome outcome;
    try {
      ArchiveDatabase archive(settings);
      outcome.counts = ArchiveRead(archive, read);
      outcome.where = archive.Where();
      outcome.archived = true;
    } catch (const std::exception& error) {
      outcome.reason = QString::fromLocal8Bit(error.what());
    } catch (...) {
      outcome.reason = QStringLiteral("unknown error");
    }
    // Posted, so that the window hears of it on its own thread.
    QMetaObject::invokeMethod(
        this, [this, outcome = std::move(outcome)] { emit Finished(outcome); }, Qt::QueuedConnection);
  });
}
