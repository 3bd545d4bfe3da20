// The test server goes with the test program that started it, also when
// that program is killed and its destructors never run.
#include "postgres_server.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

namespace {

// The server's process id, from the file the server keeps in its data folder.
qint64 ServerProcess(const QString& folder) {
  QFile pidFile(folder + QStringLiteral("/data/postmaster.pid"));
  if (!pidFile.open(QIODevice::ReadOnly)) return 0;
  return pidFile.readLine().trimmed().toLongLong();
}

// Whether the process runs a program of the folder: the server names its
// data folder on its command line. A finished process that nobody reaped
// has an empty one.
bool RunsFromFolder(qint64 process, const QString& folder) {
  QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(process));
  return commandLine.open(QIODevice::ReadOnly) && commandLine.readAll().contains(folder.toLocal8Bit());
}

TEST(PostgresServerTest, AKilledTestProgramLeavesNoServerAndNoFolder) {
  if (PostgresServer::BinaryFolder().isEmpty()) {
    if (qEnvironmentVariableIsSet("ZEFO_REQUIRE_POSTGRES")) FAIL() << "PostgreSQL 15 is not installed";
    GTEST_SKIP() << "PostgreSQL 15 is not installed";
  }
  QProcess holder;
  holder.start(QStringLiteral(ZEFO_POSTGRES_SERVER_HOLDER));
  ASSERT_TRUE(holder.waitForStarted());
  QDeadlineTimer started(180000);
  while (!holder.canReadLine() && holder.state() == QProcess::Running && !started.hasExpired()) {
    holder.waitForReadyRead(1000);
  }
  ASSERT_TRUE(holder.canReadLine()) << holder.readAllStandardError().toStdString();
  const QString folder = QString::fromLocal8Bit(holder.readLine().trimmed());
  const qint64 server = ServerProcess(folder);
  ASSERT_NE(server, 0);
  ASSERT_TRUE(RunsFromFolder(server, folder));

  holder.kill();
  ASSERT_TRUE(holder.waitForFinished());
  QDeadlineTimer cleaned(120000);
  while ((RunsFromFolder(server, folder) || QFileInfo::exists(folder)) && !cleaned.hasExpired()) {
    QThread::msleep(100);
  }
  EXPECT_FALSE(RunsFromFolder(server, folder)) << "the server of " << folder.toStdString() << " still runs";
  EXPECT_FALSE(QFileInfo::exists(folder)) << folder.toStdString() << " is still there";
}

}  // namespace
