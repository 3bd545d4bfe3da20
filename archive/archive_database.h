#ifndef ZEFO_ARCHIVE_ARCHIVE_DATABASE_H
#define ZEFO_ARCHIVE_ARCHIVE_DATABASE_H

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include "archive_settings.h"

struct sqlite3;

// One open connection to the archive, its schema brought up to date. The
// few places where SQLite and PostgreSQL differ are answered here. Every
// statement is prepared and takes its values bound, never spliced in.
// One object per thread: Qt's connections are not shared between threads.
class ArchiveDatabase {
 public:
  // Opens the database the settings name and migrates its schema; throws
  // ArchiveError saying what failed (a missing driver, a refused login, a
  // file that cannot be created).
  explicit ArchiveDatabase(const ArchiveSettings& settings);
  ~ArchiveDatabase();
  ArchiveDatabase(const ArchiveDatabase&) = delete;
  ArchiveDatabase& operator=(const ArchiveDatabase&) = delete;

  bool IsPostgreSQL() const { return postgres_; }
  // The file or host and database, for messages.
  const QString& Where() const { return where_; }

  // A prepared statement; ArchiveError when the database refuses it.
  QSqlQuery Prepare(const QString& sql);
  // Runs a prepared statement with its bound values; ArchiveError on failure.
  static void Run(QSqlQuery& query);
  // SQLite's own handle of this connection, for work where Qt's per-value
  // cost dominates; null for PostgreSQL.
  sqlite3* SqliteHandle() const;

  // A transaction that writes: on SQLite it takes the write lock at once, so
  // that two processes archiving at the same moment wait for each other
  // rather than fail half-way.
  void BeginWrite();
  void Commit();
  void Rollback() noexcept;

 private:
  void RunText(const QString& sql);
  void Migrate();

  QString connectionName_;
  QSqlDatabase database_;
  bool postgres_ = false;
  QString where_;
};

// Rolls back unless committed: an import that fails leaves nothing behind.
class WriteTransaction {
 public:
  explicit WriteTransaction(ArchiveDatabase& database) : database_(database) { database_.BeginWrite(); }
  ~WriteTransaction() {
    if (!committed_) database_.Rollback();
  }
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;
  void Commit() {
    database_.Commit();
    committed_ = true;
  }

 private:
  ArchiveDatabase& database_;
  bool committed_ = false;
};

#endif
