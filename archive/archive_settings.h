#ifndef ZEFO_ARCHIVE_ARCHIVE_SETTINGS_H
#define ZEFO_ARCHIVE_ARCHIVE_SETTINGS_H

#include <QString>
#include <stdexcept>

class QSettings;

// Where the archive lives. By default an SQLite file in the user's data
// folder; a PostgreSQL database when the settings name one, so that the
// stations of a plant share one archive. The password is never part of the
// settings: it comes from a file or from an environment variable.
struct ArchiveSettings {
  enum class Kind { SQLite, PostgreSQL };
  Kind kind = Kind::SQLite;
  QString file;  // SQLite; empty: DefaultArchiveFile()
  QString host;
  int port = 5432;
  QString database;
  QString user;
  QString passwordFile;      // first line of this file, when named
  QString passwordVariable;  // else this environment variable, when named
};

// Anything that keeps the archive from doing its work: the message says
// what failed and, where it can, what to do. It never holds a password.
struct ArchiveError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The settings keys, in the group "Archive" of the manager's settings.
namespace archive_keys {
inline constexpr const char* kGroup = "Archive";
inline constexpr const char* kKind = "Database";  // "sqlite" (default) or "postgresql"
inline constexpr const char* kFile = "File";
inline constexpr const char* kHost = "Host";
inline constexpr const char* kPort = "Port";
inline constexpr const char* kDatabaseName = "Name";
inline constexpr const char* kUser = "User";
inline constexpr const char* kPasswordFile = "Password file";
inline constexpr const char* kPasswordVariable = "Password variable";
inline constexpr const char* kArchiveAfterRead = "Archive after read";  // the manager's; default on
}  // namespace archive_keys

// The SQLite file when the settings name none: "archive.sqlite" in the
// manager's data folder (QStandardPaths::AppDataLocation of organisation
// "ZEFO", application "ScaleManager"), the same for the manager and the tool.
QString DefaultArchiveFile();

// Reads the group "Archive" of `settings`. Throws ArchiveError for an
// unknown database kind, a port that is no port, a PostgreSQL database
// without host or name, and a password stored in the settings in clear.
ArchiveSettings LoadArchiveSettings(QSettings& settings);

// The password for PostgreSQL, from the file or the variable the settings
// name; empty when they name neither. ArchiveError when the file cannot be
// read or the variable is not set.
QString ReadArchivePassword(const ArchiveSettings& settings);

#endif
