#ifndef ZEFO_TESTS_ARCHIVE_POSTGRES_SERVER_H
#define ZEFO_TESTS_ARCHIVE_POSTGRES_SERVER_H

#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "archive_settings.h"
#include "server_watcher.h"

// A PostgreSQL server of the test's own: a cluster made by Debian's initdb
// in a temporary folder, owned by an ordinary user (the server refuses to
// run as root), listening on 127.0.0.1 on a free port with its socket in
// that folder, a password login for its one user. Stopped and removed by
// the destructor, or by its watcher when the test program is killed.
class PostgresServer {
 public:
  // The folder of Debian's PostgreSQL programs, empty when they are missing.
  static QString BinaryFolder();

  // Starts the server; throws std::runtime_error with initdb's or pg_ctl's
  // words when it cannot.
  PostgresServer();
  ~PostgresServer();
  PostgresServer(const PostgresServer&) = delete;
  PostgresServer& operator=(const PostgresServer&) = delete;

  // The temporary folder that holds the cluster, its socket and its log.
  QString Folder() const { return folder_.path(); }

  // Settings for a new, empty database of this server; the password comes
  // from a file in the server's folder.
  ArchiveSettings NewDatabase();

 private:
  // The command line that runs the program as the server's owner.
  QStringList AsOwner(const QString& program, const QStringList& arguments) const;
  QString Run(const QString& program, const QStringList& arguments);
  void Stop() noexcept;

  QTemporaryDir folder_;
  QString bin_;
  QByteArray password_;
  QString owner_;  // the user that runs the server's programs; empty: this one
  int port_ = 0;
  bool running_ = false;
  int databases_ = 0;
  // After the folder: gone before the folder is removed.
  std::unique_ptr<ServerWatcher> watcher_;
};

// The one server of a test program, started by the first test that needs it
// and stopped when the program ends (see ArchiveTestEnvironment). Null, with
// a skip message set, when the programs are missing.
PostgresServer* SharedPostgresServer(QString& skipReason);
void StopSharedPostgresServer();

#endif
