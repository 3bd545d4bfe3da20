// Archives reads of records FIRST..LAST of one scale, READS times, and
// prints the counts of each import: one station of a plant.
// Usage: archive_writer sqlite FILE FIRST LAST READS
//        archive_writer postgresql HOST PORT DATABASE USER PASSWORD_FILE FIRST LAST READS
#include <QCoreApplication>
#include <cstdio>
#include <exception>

#include "archive_backends.h"
#include "archive_database.h"
#include "archive_import.h"

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const QStringList arguments = QCoreApplication::arguments().mid(1);
  const bool postgres = arguments.value(0) == QLatin1String("postgresql");
  const int rangeAt = postgres ? 6 : 2;
  if (arguments.size() != rangeAt + 3) {
    std::fprintf(stderr,
                 "usage: archive_writer sqlite FILE | postgresql HOST PORT DATABASE USER PASSWORD_FILE, "
                 "then FIRST LAST READS\n");
    return 2;
  }
  ArchiveSettings settings;
  if (postgres) {
    settings.kind = ArchiveSettings::Kind::PostgreSQL;
    settings.host = arguments[1];
    settings.port = arguments[2].toInt();
    settings.database = arguments[3];
    settings.user = arguments[4];
    settings.passwordFile = arguments[5];
  } else {
    settings.file = arguments[1];
  }
  const qint64 first = arguments[rangeAt].toLongLong();
  const qint64 last = arguments[rangeAt + 1].toLongLong();
  const int reads = arguments[rangeAt + 2].toInt();
  try {
    ArchiveDatabase database(settings);
    const ReadToArchive read{{QStringLiteral("WPS 510"), 4242},
                             QCoreApplication::applicationName(),
                             QStringLiteral("REC_ID;TIME\r\n"),
                             RecordsNumbered(first, last)};
    for (int i = 0; i < reads; ++i) {
      const ImportCounts counts = ArchiveRead(database, read);
      std::printf("added %lld known %lld conflicting %lld\n", static_cast<long long>(counts.added),
                  static_cast<long long>(counts.known), static_cast<long long>(counts.conflicting));
      std::fflush(stdout);
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "archive_writer: %s\n", error.what());
    return 1;
  }
  return 0;
}
