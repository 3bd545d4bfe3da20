#include "archive_settings.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

namespace {

QString Text(const QSettings& settings, const char* key) { return settings.value(key).toString().trimmed(); }

}  // namespace

QString DefaultArchiveFile() {
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  return QDir(data).filePath(QStringLiteral("ZEFO/ScaleManager/archive.sqlite"));
}

ArchiveSettings LoadArchiveSettings(QSettings& settings) {
  settings.beginGroup(archive_keys::kGroup);
  ArchiveSettings archive;
  const QString kind = Text(settings, archive_keys::kKind).toLower();
  const bool clearPassword = settings.contains(QStringLiteral("Password"));
  archive.file = Text(settings, archive_keys::kFile);
  archive.host = Text(settings, archive_keys::kHost);
  const QString port = Text(settings, archive_keys::kPort);
  archive.database = Text(settings, archive_keys::kDatabaseName);
  archive.user = Text(settings, archive_keys::kUser);
  archive.passwordFile = Text(settings, archive_keys::kPasswordFile);
  archive.passwordVariable = Text(settings, archive_keys::kPasswordVariable);
  settings.endGroup();

  if (clearPassword) {
    throw ArchiveError(
        "the archive settings hold a password in clear: remove \"Password\" from the group \"Archive\" and name a "
        "\"Password file\" or a \"Password variable\" instead");
  }
  if (kind.isEmpty() || kind == QLatin1String("sqlite")) return archive;
  if (kind != QLatin1String("postgresql")) {
    throw ArchiveError("the archive setting \"Database\" must be sqlite or postgresql, not \"" + kind.toStdString() +
                       "\"");
  }
  archive.kind = ArchiveSettings::Kind::PostgreSQL;
  if (!port.isEmpty()) {
    bool number = false;
    archive.port = port.toInt(&number);
    if (!number || archive.port < 1 || archive.port > 65535) {
      throw ArchiveError("the archive setting \"Port\" must be a port number from 1 to 65535, not \"" +
                         port.toStdString() + "\"");
    }
  }
  if (archive.host.isEmpty() || archive.database.isEmpty()) {
    throw ArchiveError(
        "a PostgreSQL archive needs the settings \"Host\" and \"Name\" (the database) in the group "
        "\"Archive\"");
  }
  return archive;
}

QString ReadArchivePassword(const ArchiveSettings& settings) {
  if (!settings.passwordFile.isEmpty()) {
    QFile file(settings.passwordFile);
    if (!file.open(QIODevice::ReadOnly)) {
      throw ArchiveError("the archive's password file " + settings.passwordFile.toStdString() +
                         " cannot be read: " + file.errorString().toStdString());
    }
    QByteArray line = file.readLine();
    while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
    return QString::fromUtf8(line);
  }
  if (!settings.passwordVariable.isEmpty()) {
    const QByteArray name = settings.passwordVariable.toLocal8Bit();
    if (!qEnvironmentVariableIsSet(name.constData())) {
      throw ArchiveError("the environment variable " + name.toStdString() +
                         " that should hold the archive's password is not set");
    }
    return qEnvironmentVariable(name.constData());
  }
  return {};
}
