// Archiving from the window: every finished read lands in the archive with
// a note of what was new, unless the setting turns it off; every export
// gets its checksum file.
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include "archive_settings.h"
#include "startup_test_support.h"

namespace {

constexpr int kWaitMs = 60'000;
const char kHeader[] = "REC_ID;TIME;NUM;USER_ID;PROD_ID;NET;GROSS;TARE;UNIT;STB\r\n";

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
    QCOMPARE(window_->StatusMessage->text(), QStringLiteral("Zarchiwizowano nowych rekordów: 3, znanych już: 0"));
    window_.reset();
    OpenAndRead(3);
    QCOMPARE(window_->StatusMessage->text(), QStringLiteral("Zarchiwizowano nowych rekordów: 0, znanych już: 3"));
    QVERIFY(messages_.messages.isEmpty());
  }

  void archivingCanBeTurnedOff() {
    ReplaceStore({{QStringLiteral("Archive/Archive after read"), QStringLiteral("false")}});
    OpenAndRead(3);
    QVERIFY(window_->StatusMessage->text().isEmpty());
    QVERIFY(!QFile::exists(DefaultArchiveFile()));
  }

  void archiveThatCannotBeOpenedIsReportedAndTheRecordsStay() {
    ReplaceStore({{QStringLiteral("Archive/Database"), QStringLiteral("oracle")}});
    OpenAndRead(3);
    QCOMPARE(window_->StatusMessage->text(), QStringLiteral("Nie udało się zarchiwizować rekordów."));
    QCOMPARE(messages_.messages.size(), 1);
    QVERIFY(messages_.messages.front().text.contains(QStringLiteral("sqlite or postgresql")));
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
