// The archive view's database work away from the window's thread: listing
// the archived scales, then loading one scale's records. A million records
// take seconds, and an archive on another computer may keep the window
// waiting for its answer.
#ifndef ZEFO_MANAGER_ARCHIVE_VIEW_LOADER_H
#define ZEFO_MANAGER_ARCHIVE_VIEW_LOADER_H

#include <QLocale>
#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "archive_queries.h"
#include "archive_settings.h"
#include "archived_table.h"

// Owns the one thread that reads the archive; lives on the window's thread,
// where its signals arrive. A request made while one runs, or a Cancel,
// makes the earlier one's result go unheard.
class ArchiveViewLoader : public QObject {
  Q_OBJECT

 public:
  explicit ArchiveViewLoader(QObject* parent = nullptr);
  // Stops the loading still running and waits for its thread.
  ~ArchiveViewLoader() override;
  ArchiveViewLoader(const ArchiveViewLoader&) = delete;
  ArchiveViewLoader& operator=(const ArchiveViewLoader&) = delete;

  // ScalesListed or Failed follows.
  void ListScales(ArchiveSettings settings);
  // RecordsLoaded or Failed follows.
  void LoadRecords(ArchiveSettings settings, ArchivedScale scale, ArchivedTableTexts texts, QLocale locale);
  // The request running is stopped; nothing of it is heard.
  void Cancel();
  bool Busy() const { return busy_; }

 signals:
  void ScalesListed(const std::vector<ArchivedScale>& scales);
  void RecordsLoaded(const ArchivedScale& scale, const std::shared_ptr<ArchivedTable>& table);
  void Failed(const QString& reason);

 private:
  template <class Work>
  void Run(Work work);

  std::thread thread_;
  // Set to end the running request early; read by its thread.
  std::atomic<bool> stop_{false};
  // Which request's result the window still wants; window's thread only.
  unsigned request_ = 0;
  // A request runs whose result has not been heard; window's thread only.
  bool busy_ = false;
};

#endif
