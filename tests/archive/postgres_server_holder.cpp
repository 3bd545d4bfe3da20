// Starts a test PostgreSQL server, prints the folder that holds it, then
// waits until its standard input ends: a test program that a test kills,
// and the server of the tool's archive tests.
//
// Usage: postgres_server_holder [SETTINGS_FILE]
// Given a settings file, it also makes a new database, names it in that
// file's group "Archive" as the manager and the tool read it, and prints the
// folder of the server's programs (psql among them) as a second line.
// Ends with 77, a skipped test's code, where PostgreSQL is not installed.
#include <QCoreApplication>
#include <QSettings>
#include <cstdio>
#include <exception>

#include "archive_settings.h"
#include "postgres_server.h"

namespace {

constexpr int kNotInstalled = 77;

void WriteArchiveSettings(const QString& file, const ArchiveSettings& archive) {
  QSettings settings(file, QSettings::IniFormat);
  settings.beginGroup(QLatin1String(archive_keys::kGroup));
  settings.setValue(QLatin1String(archive_keys::kKind), QStringLiteral("postgresql"));
  settings.setValue(QLatin1String(archive_keys::kHost), archive.host);
  settings.setValue(QLatin1String(archive_keys::kPort), archive.port);
  settings.setValue(QLatin1String(archive_keys::kDatabaseName), archive.database);
  settings.setValue(QLatin1String(archive_keys::kUser), archive.user);
  settings.setValue(QLatin1String(archive_keys::kPasswordFile), archive.passwordFile);
  settings.endGroup();
  settings.sync();
  if (settings.status() != QSettings::NoError) throw std::runtime_error("cannot write the settings file");
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  if (PostgresServer::BinaryFolder().isEmpty()) {
    std::fprintf(stderr, "postgres_server_holder: PostgreSQL is not installed\n");
    return kNotInstalled;
  }
  try {
    PostgresServer server;
    std::printf("%s\n", server.Folder().toLocal8Bit().constData());
    if (argc > 1) {
      WriteArchiveSettings(QString::fromLocal8Bit(argv[1]), server.NewDatabase());
      std::printf("%s\n", PostgresServer::BinaryFolder().toLocal8Bit().constData());
    }
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "postgres_server_holder: %s\n", error.what());
    return 1;
  }
  return 0;
}
