// The read as the window follows it, against the scripted stand-in library:
// what ends a read, what the table shows afterwards, and when Export is
// offered.
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "startup_test_support.h"

namespace {

constexpr int kWaitMs = 60'000;
const char kHeader[] = "REC_ID;TIME;NUM;USER_ID;PROD_ID;NET;GROSS;TARE;UNIT;STB\r\n";

// Runs the event loop while a message is "open", as a modal box does: a
// notification queued meanwhile is handled inside it.
class ModalPresenter final : public MessagePresenter {
 public:
  void Show(const QString& caption, const QString& text, Icon) override {
    messages << caption + u'|' + text;
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
  }
  QStringList messages;
};

int Count(const QString& log, const QString& line) { return static_cast<int>(log.split(u'\n').count(line)); }

}  // namespace

class ReadFlowTest : public QObject {
  Q_OBJECT

 private:
  ModalPresenter messages_;
  std::unique_ptr<TMainForm> window_;
  QTemporaryDir files_;

  void Open() {
    window_ = OpenWindow(messages_, StubScaleLibrary());
    window_->Eth->setChecked(true);
  }

  void Read() {
    QTest::mouseClick(window_->btnOdczytaj, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(window_->btnOdczytaj->isEnabled(), kWaitMs);
  }

  QString Export(const QString& name) {
    auto* dialog = window_->findChild<QFileDialog*>(QStringLiteral("SaveCSVDialog"));
    QTest::mouseClick(window_->btnCsvExport, Qt::LeftButton);
    if (!dialog->isVisible()) return {};
    const QString path = files_.filePath(name);
    dialog->selectFile(path);
    QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
    return path;
  }

 private slots:
  void init() {
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    ReplaceStore({});
    Stub::Reset();
    messages_.messages.clear();
  }

  void cleanup() { window_.reset(); }

  void emptyHeaderEndsTheReadBeforeItsMessageBox() {
    // Status 1 is queued behind status 0; the box's event loop must not
    // take it for a finished read.
    Open();
    Stub::Reset();  // the port detection's calls
    Stub::ScriptRead("", 3, 0, true);
    Read();
    QCOMPARE(messages_.messages,
             QStringList{QStringLiteral("Błąd!|Nie udało się połączyć!\nthe listing has no column header")});
    QCOMPARE(window_->PhaseText(), QStringLiteral("Błąd!"));
    QVERIFY(!window_->btnCsvExport->isEnabled());
    QCOMPARE(Count(Stub::Log(), QStringLiteral("Disconnect")), 1);
    QCoreApplication::processEvents();
    QCOMPARE(window_->PhaseText(), QStringLiteral("Błąd!"));
  }

  void failedFillShowsTheRowsStoredBeforeIt() {
    // Records 5, 4 and 3 are stored; record 2 stops the fill.
    Stub::ScriptRead(kHeader, 5, 2, true);
    Open();
    Read();
    QCOMPARE(window_->PhaseText(), QStringLiteral("Błąd!"));
    QCOMPARE(window_->DBGrid1->model()->rowCount(), 3);
    QCOMPARE(window_->lbLiczbaRekordow->text(), QStringLiteral("3"));
    QCOMPARE(window_->DBGrid1->model()->index(0, 0).data().toString(), QStringLiteral("5"));
    QVERIFY(!window_->btnCsvExport->isEnabled());
    QVERIFY(window_->StatusPanel0->toolTip().contains(QStringLiteral("scripted record failure")));
  }

  void exportIsOfferedOnlyForAFinishedRead() {
    Stub::ScriptRead(kHeader, 3, 0, true);
    Open();
    QVERIFY(!window_->btnCsvExport->isEnabled());
    QCOMPARE(Export(QStringLiteral("nothing.csv")), QString());

    Read();
    QCOMPARE(window_->PhaseText(), QStringLiteral("Sukces!"));
    QVERIFY(window_->btnCsvExport->isEnabled());
    const QString path = Export(QStringLiteral("three.csv"));
    QVERIFY(!path.isEmpty());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll().count("\r\n"), 4);
    QCOMPARE(window_->StatusMessage->text(), QStringLiteral("Zapisano wierszy: 3 do pliku %1").arg(path));

    // A read that has not finished: no export while it runs, nor of the
    // part kept after a cancel.
    Stub::ScriptRead(kHeader, 4, 0, false);
    QTest::mouseClick(window_->btnOdczytaj, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(window_->PhaseText(), QStringLiteral("Odczyt"), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(window_->lbLiczbaRekordow->text(), QStringLiteral("4"), kWaitMs);
    QVERIFY(!window_->btnCsvExport->isEnabled());
    QVERIFY(window_->btnStop->isVisibleTo(window_.get()));
    QTest::mouseClick(window_->btnStop, Qt::LeftButton);
    QCOMPARE(window_->PhaseText(), QStringLiteral("Anulowano"));
    QTRY_VERIFY_WITH_TIMEOUT(window_->btnOdczytaj->isEnabled(), kWaitMs);
    QCOMPARE(window_->DBGrid1->model()->rowCount(), 4);
    QVERIFY(!window_->btnCsvExport->isEnabled());
    QVERIFY(!window_->btnStop->isVisibleTo(window_.get()));
    QVERIFY(messages_.messages.isEmpty());
  }
};

STARTUP_TEST_MAIN(ReadFlowTest)

#include "read_flow_test.moc"
