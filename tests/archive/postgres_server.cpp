#include "postgres_server.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <stdexcept>

namespace {

constexpr const char* kUser = "zefo";

int FreeLoopbackPort() {
  QTcpServer probe;
  if (!probe.listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("no free port on 127.0.0.1");
  return probe.serverPort();
}

std::unique_ptr<PostgresServer>& Shared() {
  static std::unique_ptr<PostgresServer> server;
  return server;
}

// A throwaway cluster's password, new for every run.
QByteArray NewPassword() {
  QByteArray bytes(16, '\0');
  for (char& byte : bytes) byte = static_cast<char>(QRandomGenerator::system()->bounded(256));
  return bytes.toHex();
}

}  // namespace

QString PostgresServer::BinaryFolder() {
  const QString bin = QStringLiteral("/usr/lib/postgresql/15/bin");
  return QFile::exists(bin + QStringLiteral("/initdb")) && QFile::exists(bin + QStringLiteral("/pg_ctl")) ? bin
                                                                                                          : QString();
}

PostgresServer::PostgresServer() : bin_(BinaryFolder()), password_(NewPassword()) {
  if (!folder_.isValid()) throw std::runtime_error("no temporary folder for the PostgreSQL cluster");
  if (bin_.isEmpty()) throw std::runtime_error("PostgreSQL 15 is not installed");
  const QString root = folder_.path();
  QFile(root).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                             QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
  QFile passwordFile(root + QStringLiteral("/password"));
  if (!passwordFile.open(QIODevice::WriteOnly) || passwordFile.write(password_ + '\n') < 0) {
    throw std::runtime_error("cannot write the cluster's password file");
  }
  passwordFile.close();
  QDir(root).mkdir(QStringLiteral("data"));
  QDir(root).mkdir(QStringLiteral("socket"));
  if (geteuid() == 0) {
    owner_ = QStringLiteral("nobody");
    passwordFile.setPermissions(QFile::ReadOwner | QFile::ReadOther);
    for (const char* sub : {"/data", "/socket"}) {
      if (QProcess::execute(QStringLiteral("chown"), {owner_, root + QLatin1String(sub)}) != 0) {
        throw std::runtime_error("cannot hand the cluster's folder to the user nobody");
      }
    }
  }
  // From here on the folder and any server in it go with this program.
  watcher_ = std::make_unique<ServerWatcher>(
      root, AsOwner(bin_ + QStringLiteral("/pg_ctl"),
                    {QStringLiteral("stop"), QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("-D"),
                     root + QStringLiteral("/data")}));
  Run(bin_ + QStringLiteral("/initdb"),
      {QStringLiteral("-D"), root + QStringLiteral("/data"), QStringLiteral("-U"), QLatin1String(kUser),
       QStringLiteral("--pwfile=") + passwordFile.fileName(), QStringLiteral("--auth=scram-sha-256"),
       QStringLiteral("--no-sync"), QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C")});
  // Another program may take the port between the probe and the start: try again then.
  for (int attempt = 0;; ++attempt) {
    port_ = FreeLoopbackPort();
    try {
      Run(bin_ + QStringLiteral("/pg_ctl"),
          {QStringLiteral("start"), QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("120"),
           QStringLiteral("-D"), root + QStringLiteral("/data"), QStringLiteral("-l"),
           root + QStringLiteral("/socket/server.log"), QStringLiteral("-o"),
           QStringLiteral("-c listen_addresses=127.0.0.1 -p %1 -k %2 -c fsync=off")
               .arg(port_)
               .arg(root + QStringLiteral("/socket"))});
      running_ = true;
      return;
    } catch (const std::runtime_error&) {
      if (attempt == 2) throw;
    }
  }
}

PostgresServer::~PostgresServer() { Stop(); }

void PostgresServer::Stop() noexcept {
  if (!running_) return;
  running_ = false;
  try {
    Run(bin_ + QStringLiteral("/pg_ctl"),
        {QStringLiteral("stop"), QStringLiteral("-w"), QStringLiteral("-m"), QStringLiteral("fast"),
         QStringLiteral("-D"), folder_.path() + QStringLiteral("/data")});
  } catch (const std::exception&) {
    // the folder goes anyway; a server left running has lost its files
  }
}

QStringList PostgresServer::AsOwner(const QString& program, const QStringList& arguments) const {
  if (owner_.isEmpty()) return QStringList{program} + arguments;
  return QStringList{QStringLiteral("runuser"), QStringLiteral("-u"), owner_, QStringLiteral("--"), program} +
         arguments;
}

QString PostgresServer::Run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  const QStringList command = AsOwner(program, arguments);
  process.start(command.first(), command.mid(1));
  if (!process.waitForFinished(180000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    throw std::runtime_error(
        (program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(process.readAll())).toStdString());
  }
  return QString::fromLocal8Bit(process.readAll());
}

ArchiveSettings PostgresServer::NewDatabase() {
  const QString name = QStringLiteral("archive_%1").arg(++databases_);
  {
    QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("postgres-admin"));
    admin.setHostName(QStringLiteral("127.0.0.1"));
    admin.setPort(port_);
    admin.setDatabaseName(QStringLiteral("postgres"));
    admin.setUserName(QLatin1String(kUser));
    admin.setPassword(QString::fromLatin1(password_));
    if (!admin.open())
      throw std::runtime_error("cannot log in to the test server: " + admin.lastError().text().toStdString());
    QSqlQuery create(admin);
    // The name is the test's own counter, never outside input.
    if (!create.exec(QStringLiteral("CREATE DATABASE ") + name)) {
      throw std::runtime_error("cannot create a database: " + create.lastError().text().toStdString());
    }
    admin.close();
  }
  QSqlDatabase::removeDatabase(QStringLiteral("postgres-admin"));
  ArchiveSettings settings;
  settings.kind = ArchiveSettings::Kind::PostgreSQL;
  settings.host = QStringLiteral("127.0.0.1");
  settings.port = port_;
  settings.database = name;
  settings.user = QLatin1String(kUser);
  settings.passwordFile = folder_.path() + QStringLiteral("/password");
  return settings;
}

PostgresServer* SharedPostgresServer(QString& skipReason) {
  if (Shared()) return Shared().get();
  if (PostgresServer::BinaryFolder().isEmpty()) {
    skipReason =
        QStringLiteral("PostgreSQL 15 is not installed (/usr/lib/postgresql/15/bin): apt-get install postgresql");
    return nullptr;
  }
  Shared() = std::make_unique<PostgresServer>();
  return Shared().get();
}

void StopSharedPostgresServer() { Shared().reset(); }
