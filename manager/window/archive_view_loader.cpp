#include "archive_view_loader.h"

#include <exception>
#include <utility>

#include "archive_database.h"

ArchiveViewLoader::ArchiveViewLoader(QObject* parent) : QObject(parent) {}

ArchiveViewLoader::~ArchiveViewLoader() {
  // A result the thread posts meanwhile is dropped with this object.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

void ArchiveViewLoader::Cancel() {
  stop_ = true;
  ++request_;
  busy_ = false;
}

// Runs `work` (which reports through a function it is given) on the thread,
// after the request before has ended; a failure becomes Failed.
template <class Work>
void ArchiveViewLoader::Run(Work work) {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  stop_ = false;
  const unsigned request = ++request_;
  busy_ = true;
  thread_ = std::thread([this, request, work = std::move(work)]() mutable {
    // Posted, so that the window hears of it on its own thread, and only
    // while it still wants this request.
    const auto post = [this, request](auto report) {
      QMetaObject::invokeMethod(
          this,
          [this, request, report = std::move(report)] {
            if (request != request_) return;
            busy_ = false;
            report();
          },
          Qt::QueuedConnection);
    };
    try {
      work(post);
    } catch (const std::exception& error) {
      post([this, reason = QString::fromLocal8Bit(error.what())] { emit Failed(reason); });
    } catch (...) {
      post([this] { emit Failed(QStringLiteral("unknown error")); });
    }
  });
}

void ArchiveViewLoader::ListScales(ArchiveSettings settings) {
  Run([this, settings = std::move(settings)](const auto& post) {
    ArchiveDatabase archive(settings);
    post([this, scales = ArchivedScales(archive)] { emit ScalesListed(scales); });
  });
}

void ArchiveViewLoader::LoadRecords(ArchiveSettings settings, ArchivedScale scale, ArchivedTableTexts texts,
                                    QLocale locale) {
  Run([this, settings = std::move(settings), scale = std::move(scale), texts = std::move(texts),
       locale = std::move(locale)](const auto& post) {
    ArchiveDatabase archive(settings);
    auto table = std::make_shared<ArchivedTable>();
    if (!LoadArchivedTable(archive, scale, texts, locale, stop_, *table)) return;
    post([this, scale, table] { emit RecordsLoaded(scale, table); });
  });
}
