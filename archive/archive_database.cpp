#include "archive_database.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>

#include "archive_schema.h"

namespace {

std::string Why(const QSqlError& error) {
  const QString text = error.text().trimmed();
  return text.isEmpty() ? std::string("no reason given") : text.toStdString();
}

QString UniqueConnectionName() {
  static QAtomicInteger<quint64> next = 0;
  return QStringLiteral("zefoarchive-%1").arg(next.fetchAndAddRelaxed(1));
}

void RequireDriver(const char* driver, const char* package) {
  if (!QSqlDatabase::isDriverAvailable(QLatin1String(driver))) {
    throw ArchiveError(std::string("the Qt SQL driver ") + driver + " is not installed (Debian: apt-get install " +
                       package + ")");
  }
}

}  // namespace

ArchiveDatabase::ArchiveDatabase(const ArchiveSettings& settings)
    : connectionName_(UniqueConnectionName()), postgres_(settings.kind == ArchiveSettings::Kind::PostgreSQL) {
  if (postgres_) {
    RequireDriver("QPSQL", "libqt6sql6-psql");
    const QString password = ReadArchivePassword(settings);
    database_ = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName_);
    database_.setHostName(settings.host);
    database_.setPort(settings.port);
    database_.setDatabaseName(settings.database);
    database_.setUserName(settings.user);
    database_.setPassword(password);
    database_.setConnectOptions(QStringLiteral("connect_timeout=10"));
    where_ = QStringLiteral("PostgreSQL database %1 on %2:%3").arg(settings.database, settings.host).arg(settings.port);
  } else {
    RequireDriver("QSQLITE", "libqt6sql6-sqlite");
    const QString file = settings.file.isEmpty() ? DefaultArchiveFile() : settings.file;
    const QString folder = QFileInfo(file).absolutePath();
    if (!QDir().mkpath(folder)) {
      throw ArchiveError("the archive's folder " + folder.toStdString() + " cannot be created");
    }
    database_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
    database_.setDatabaseName(file);
    // Another process archiving holds the write lock for the length of one
    // import: wait for it rather than fail.
    database_.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=120000"));
    where_ = file;
  }
  try {
    if (!database_.open()) {
      throw ArchiveError("the archive " + where_.toStdString() + " cannot be opened: " + Why(database_.lastError()));
    }
    // PostgreSQL's notices ("already exists, skipping") are no news to the user.
    if (postgres_) {
      RunText(QStringLiteral("SET client_min_messages = warning"));
    } else {
      RunText(QStringLiteral("PRAGMA foreign_keys = ON"));
      // A new file gets SQLite's largest pages, sixteen times its usual
      // size: a table of millions of rows then needs a sixteenth of the
      // pages, of their splits and of the writes that store them, and an
      // archive is read in long runs of one scale's records. A file that
      // exists keeps the size it was made with.
      RunText(QStringLiteral("PRAGMA page_size = 65536"));
      // 8 MiB of cached pages: an import adds its records at the end of
      // both keys, so the pages it keeps changing are few and the rest are
      // written once, whether now or at the commit. A cache large enough to
      // hold a big import costs more in fresh memory than spilling saves
      // (a million records: 16% more CPU with 64 MiB).
      RunText(QStringLiteral("PRAGMA cache_size = -8192"));
      // A statement's undo record, where one is kept (the pages it changes,
      // so that a refused row undoes its statement alone), stays in memory
      // instead of a temporary file: it never outlives the statement, and
      // the import's own journal is untouched.
      RunText(QStringLiteral("PRAGMA temp_store = MEMORY"));
      sqlite3* const handle = SqliteHandle();
      if (handle == nullptr || !AddSchemaFunctions(handle)) {
        throw ArchiveError("the archive " + where_.toStdString() + " cannot be migrated: SQLite refused its functions");
      }
    }
    Migrate();
  } catch (...) {
    database_.close();
    database_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName_);
    throw;
  }
}

ArchiveDatabase::~ArchiveDatabase() {
  database_.close();
  database_ = QSqlDatabase();
  QSqlDatabase::removeDatabase(connectionName_);
}

QSqlQuery ArchiveDatabase::Prepare(const QString& sql) {
  QSqlQuery query(database_);
  query.setForwardOnly(true);
  if (!query.prepare(sql)) {
    throw ArchiveError("the archive " + where_.toStdString() + " refused a statement: " + Why(query.lastError()));
  }
  return query;
}

void ArchiveDatabase::Run(QSqlQuery& query) {
  if (!query.exec()) throw ArchiveError("the archive refused a change: " + Why(query.lastError()));
}

sqlite3* ArchiveDatabase::SqliteHandle() const {
  if (postgres_) return nullptr;
  const QVariant handle = database_.driver()->handle();
  if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) return nullptr;
  return *static_cast<sqlite3* const*>(handle.constData());
}

// Statements of our own without values: schema changes and transaction
// control, which PostgreSQL does not take as prepared statements.
void ArchiveDatabase::RunText(const QString& sql) {
  QSqlQuery query(database_);
  if (!query.exec(sql)) {
    throw ArchiveError("the archive " + where_.toStdString() + " refused \"" + sql.left(40).toStdString() +
                       "\": " + Why(query.lastError()));
  }
}

void ArchiveDatabase::BeginWrite() { RunText(postgres_ ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE")); }

void ArchiveDatabase::Commit() { RunText(QStringLiteral("COMMIT")); }

void ArchiveDatabase::Rollback() noexcept {
  QSqlQuery query(database_);
  query.exec(QStringLiteral("ROLLBACK"));
}

void ArchiveDatabase::Migrate() {
  WriteTransaction transaction(*this);
  // Stations that start at the same moment take turns at the schema.
  if (postgres_) RunText(QStringLiteral("SELECT pg_advisory_xact_lock(7427301)"));
  RunText(QStringLiteral("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)"));
  QSqlQuery current(database_);
  if (!current.exec(QStringLiteral("SELECT MAX(version) FROM schema_version"))) {
    throw ArchiveError("the archive " + where_.toStdString() +
                       " has no readable schema version: " + Why(current.lastError()));
  }
  const int version = current.next() && !current.isNull(0) ? current.value(0).toInt() : 0;
  current.finish();
  const std::vector<SchemaStep> steps = SchemaSteps(postgres_ ? SqlDialect::PostgreSQL : SqlDialect::SQLite);
  if (version > static_cast<int>(steps.size())) {
    throw ArchiveError("the archive " + where_.toStdString() + " has schema version " + std::to_string(version) +
                       ", newer than this program knows (" + std::to_string(steps.size()) +
                       "): use a newer version of the program");
  }
  for (std::size_t step = static_cast<std::size_t>(version); step < steps.size(); ++step) {
    for (const QString& statement : steps[step]) RunText(statement);
    QSqlQuery record = Prepare(QStringLiteral("INSERT INTO schema_version (version) VALUES (?)"));
    record.addBindValue(static_cast<int>(step + 1));
    Run(record);
  }
  transaction.Commit();
}
