// Archiving a finished read away from the window's thread: a large read
// takes seconds to write, and the window must stay responsive meanwhile.
#ifndef ZEFO_MANAGER_ARCHIVE_WORKER_H
#define ZEFO_MANAGER_ARCHIVE_WORKER_H

#include <QObject>
#include <QString>
#include <thread>

#include "archive_import.h"
#include "archive_settings.h"

// What one archiving ended with: the counts and where they went, or why it
// failed.
struct ArchiveOutcome {
  bool archived = false;
  ImportCounts counts;
  QString where;   // the archive written, when archived
  QString reason;  // why not, when not archived
};

// Owns the one thread that archives; lives on the window's thread. The
// thread opens its own connection to the archive and closes it before it
// ends (Qt's connections stay on the thread that made them).
class ArchiveWorker : public QObject {
  Q_OBJECT

 public:
  explicit ArchiveWorker(QObject* parent = nullptr);
  // Waits for an archiving still running: nothing read is lost.
  ~ArchiveWorker() override;
  ArchiveWorker(const ArchiveWorker&) = delete;
  ArchiveWorker& operator=(const ArchiveWorker&) = delete;

  // Archives `read` into the archive `settings` name, after waiting for the
  // one before. Finished follows on this object's thread.
  void Start(ArchiveSettings settings, ReadToArchive read);

 signals:
  void Finished(const ArchiveOutcome& outcome);

 private:
  std::thread thread_;
};

#endif
