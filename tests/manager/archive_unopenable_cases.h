// Settings under which the archive cannot be opened, shared by the tests of
// archiving a read and of the archive view: each gives the setting's key,
// its value and a part of the reason the window must show.
#ifndef ZEFO_TESTS_MANAGER_ARCHIVE_UNOPENABLE_CASES_H
#define ZEFO_TESTS_MANAGER_ARCHIVE_UNOPENABLE_CASES_H

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

// Adds the rows (columns key, value, reason) and writes the plain file
// "plain" in `files` that two of them need.
inline void AddUnopenableArchiveRows(const QTemporaryDir& files) {
  QFile plain(files.filePath(QStringLiteral("plain")));
  if (!plain.open(QIODevice::WriteOnly) || plain.write("no database, only words\n") < 0) {
    qFatal("cannot write %s", qPrintable(plain.fileName()));
  }
  plain.close();
  QTest::addColumn<QString>("key");
  QTest::addColumn<QString>("value");
  QTest::addColumn<QString>("reason");
  QTest::newRow("unknown database kind") << QStringLiteral("Archive/Database") << QStringLiteral("oracle")
                                         << QStringLiteral("sqlite or postgresql");
  // Found out on the archive's thread, when it makes the archive's folder.
  QTest::newRow("folder under a plain file")
      << QStringLiteral("Archive/File") << files.filePath(QStringLiteral("plain/archive.sqlite"))
      << QStringLiteral("cannot be created");
  // Found out by SQLite at the first statement.
  QTest::newRow("not a database") << QStringLiteral("Archive/File") << files.filePath(QStringLiteral("plain"))
                                  << QStringLiteral("plain");
}

#endif
