// Archiving from the window: every finished read lands in the archive with
// a note of what was new, unless the setting turns it off; every export
// gets its checksum file. The archive is written beside the window, which
// stays usable meanwhile and, when closed, waits for it.
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "archive_settings.h"
#include "archive_unopenable_cases.h"
#include "startup_test_support.h"

namespace {

constexpr int kWaitMs = 60'000;
const char kHeader[] = "REC_ID;TIME;NUM;USER_ID;PROD_ID;NET;GROSS;TARE;UNIT;STB\r\n";

// Another process writing to the archive: holds its write lock until
// released, so that the window's archiving has to wait for it.
class ArchiveLock {
 public:
  ArchiveLock() {
    auto database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kName);
    database.setDatabaseName(DefaultArchiveFile());
    held_ = database.open() && QSqlQuery(database).exec(QStringLiteral("BEGIN IMMEDIATE"));
  }
  ~ArchiveLock() { Release(); }
  ArchiveLock(const ArchiveLock&) = delete;
  ArchiveLock& operator=(const ArchiveLock&) = delete;

  bool Held() const { return held_; }
  void Release() {
    if (!QSqlDatabase::contains(kName)) return;
    {
      auto database = QSqlDatabase::database(kName);
      QSqlQuery(database).exec(QStringLiteral("ROLLBACK"));
      database.close();
    }
    QSqlDatabase::removeDatabase(kName);
    held_ = false;
  }

 private:
  static inline const QString kName = QStringLiteral("test-archive-lock");
  bool held_ = false;
};

const QString kArchiving = QStringLiteral("Archiwizowanie rekordów…");

}  // namespace

class ArchiveWindowTest : public QObject {
  Q_OBJECT

 private:
  RecordingPresenter messages_;
  std::unique_ptr<TMainForm> window_;
  QTemporaryDir files_;

  void OpenAndRead(std::int64_t records) {
    window_ = OpenWindow(messages_, StubScaleLibrary());
    window_->Eth->setChecked(true);
    Stub::Reset();
    Stub::ScriptRead(kHeader, records, 0, true);
    QTest::mouseClick(window_->btnOdczytaj, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(window_->btnOdczytaj->isEnabled(), kWaitMs);
  }

 private slots:
  void init() {
    ReplaceStore({});
    Stub::Reset();
    messages_.messages.clear();
    QFile::remove(DefaultArchiveFile());
  }

  void cleanup() { window_.reset(); }

  void finishedReadsAreArchivedOnceWithANote() {
    OpenAndRead(3);
    QTRY_COMPARE_WITH_TIMEOUT(window_->StatusMessage->text(),
                              QStringLiteral("Zarchiwizowano nowych rekordów: 3, znanych już: 0"), kWaitMs);
    window_.reset();
    OpenAndRead(3);
    QTRY_COMPARE_WITH_TIMEOUT(window_->StatusMessage->text(),
                              QStringLiteral("Zarchiwizowano nowych rekordów: 0, znanych już: 3"), kWaitMs);
    QVERIFY(messages_.messages.isEmpty());
  }

  void theWindowStaysUsableWhileTheArchiveIsBusy() {
    ArchiveLock lock;
    QVERIFY(lock.Held());
    OpenAndRead(3);
    // The read is over and its records can be exported while the archive waits.
    QCOMPARE(window_->StatusMessage->text(), kArchiving);
    QVERIFY(window_->btnCsvExport->isEnabled());
    lock.Release();
    QTRY_COMPARE_WITH_TIMEOUT(window_->StatusMessage->text(),
                              QStringLiteral("Zarchiwizowano nowych rekordów: 3, znanych już: 0"), kWaitMs);
    QVERIFY(messages_.messages.isEmpty());
  }

  void aWindowClosedWhileArchivingWaitsAndLosesNothing() {
    {
      ArchiveLock lock;
      QVERIFY(lock.Held());
      OpenAndRead(3);
      QCOMPARE(window_->StatusMessage->text(), kArchiving);
    }
    window_.reset();
    OpenAndRead(3);
    QTRY_COMPARE_WITH_TIMEOUT(window_->StatusMessage->text(),
                              QStringLiteral("Zarchiwizowano nowych rekordów: 0, znanych już: 3"), kWaitMs);
    QVERIFY(messages_.messages.isEmpty());
  }

  void archivingCanBeTurnedOff() {
    ReplaceStore({{QStringLiteral("Archive/Archive after read"), QStringLiteral("false")}});
    OpenAndRead(3);
    QVERIFY(window_->StatusMessage->text().isEmpty());
    QVERIFY(!QFile::exists(DefaultArchiveFile()));
  }

  void archiveThatCannotBeOpenedIsReportedAndTheRecordsStay_data() { AddUnopenableArchiveRows(files_); }

  // Archiving after a read names the reason and the records read stay for
  // export. (The archive view under the same settings is checked in
  // archive_view_xvfb_test.)
  void archiveThatCannotBeOpenedIsReportedAndTheRecordsStay() {
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, reason);
    ReplaceStore({{key, value}});
    OpenAndRead(3);
    QTRY_COMPARE_WITH_TIMEOUT(window_->StatusMessage->text(), QStringLiteral("Nie udało się zarchiwizować rekordów."),
                              kWaitMs);
    QCOMPARE(messages_.messages.size(), 1);
    QVERIFY2(messages_.messages.front().text.contains(reason), qPrintable(messages_.messages.front().text));
    QVERIFY(window_->btnCsvExport->isEnabled());
  }

  void exportWritesAChecksumThatSha256sumAccepts() {
    OpenAndRead(3);
    auto* dialog = window_->findChild<QFileDialog*>(QStringLiteral("SaveCSVDialog"));
    QTest::mouseClick(window_->btnCsvExport, Qt::LeftButton);
    QVERIFY(dialog->isVisible());
    dialog->selectFile(files_.filePath(QStringLiteral("odczyt.csv")));
    QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(files_.filePath(QStringLiteral("odczyt.csv.sha256"))), kWaitMs);
    QProcess check;
    check.setWorkingDirectory(files_.path());
    check.start(QStringLiteral("sha256sum"), {QStringLiteral("-c"), QStringLiteral("odczyt.csv.sha256")});
    QVERIFY(check.waitForFinished(kWaitMs));
    QCOMPARE(check.exitCode(), 0);
  }
};

STARTUP_TEST_MAIN(ArchiveWindowTest)
#include "archive_window_test.moc"
