// Whole reads through the window: the real library against the virtual scale
// over TCP and over a pseudo-terminal, then the filter and the export.
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>

#include "startup_test_support.h"
#include "zefosim/virtual_scale.h"

namespace {

// Generous bounds: the machine is shared and slow at times.
constexpr int kReadTimeoutMs = 180'000;

const QString kSuccess = QStringLiteral("Sukces!");
const QString kError = QStringLiteral("Błąd!");

// One record line of the scale, split as the scale meant it, with the texts
// the grid should show for it in Polish.
struct ExpectedRow {
  qint64 id = 0;
  QStringList cells;
  double net = 0;
  QString product;
};

QString PolishMass(const QString& field) {
  return QLocale(QLocale::Polish, QLocale::Poland).toString(field.toDouble(), 'g', 15);
}

ExpectedRow Expect(const std::string& line) {
  const QStringList fields = QString::fromStdString(line).trimmed().split(u';');
  ExpectedRow row;
  row.id = fields[0].toLongLong();
  const QDateTime moment(QDate::fromString(fields[1], QStringLiteral("yyyy-MM-dd")),
                         QTime::fromString(fields[2], QStringLiteral("HH:mm:ss")));
  const QString dateTime = moment.time() == QTime(0, 0) ? moment.toString(QStringLiteral("d.MM.yyyy"))
                                                        : moment.toString(QStringLiteral("d.MM.yyyy HH:mm:ss"));
  row.net = fields[6].toDouble();
  row.product = fields[5];
  row.cells = {fields[0],           dateTime,          fields[3],          fields[4], fields[5],
               PolishMass(fields[6]), PolishMass(fields[7]), PolishMass(fields[8]), fields[9],
               fields[11].toInt() != 0 ? QStringLiteral("Tak") : QStringLiteral("Nie")};
  return row;
}

QStringList GridRow(const QTableView& grid, int row) {
  QStringList cells;
  for (int column = 0; column < grid.model()->columnCount(); ++column) {
    cells << grid.model()->index(row, column).data().toString();
  }
  return cells;
}

}  // namespace

class ReadE2eTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<zefosim::VirtualScale> scale_;
  RecordingPresenter messages_;
  std::unique_ptr<TMainForm> window_;
  QTemporaryDir files_;

  void StartScale(zefosim::Options options) { scale_ = std::make_unique<zefosim::VirtualScale>(std::move(options)); }

  zefosim::Options WithRecords(std::uint64_t count) {
    zefosim::Options options;
    options.records = count;
    return options;
  }

  zefosim::Options WithLines(const QStringList& lines) {
    const QString path = files_.filePath(QStringLiteral("records.txt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write %s", qPrintable(path));
    for (const QString& line : lines) file.write((line + QStringLiteral("\r\n")).toUtf8());
    zefosim::Options options;
    options.recordsFile = path.toStdString();
    return options;
  }

  void OpenWindowOverTcp() {
    const std::uint16_t port = scale_->listenTcp("127.0.0.1");
    window_ = OpenWindow(messages_, RealScaleLibrary());
    window_->Eth->setChecked(true);
    window_->ip->setText(QStringLiteral("127.0.0.1"));
    window_->port->setText(QString::number(port));
  }

  // Presses Read and waits for the read to end either way.
  void Read() {
    QTest::mouseClick(window_->btnOdczytaj, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(window_->btnOdczytaj->isEnabled(), kReadTimeoutMs);
  }

  std::vector<ExpectedRow> ExpectedRows() const {
    // The grid shows the last line received first.
    std::vector<ExpectedRow> rows;
    const auto lines = scale_->recordLines();
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) rows.push_back(Expect(*line));
    return rows;
  }

  void VerifyGridShows(const std::vector<ExpectedRow>& rows) {
    const QTableView& grid = *window_->DBGrid1;
    QCOMPARE(grid.model()->rowCount(), static_cast<int>(rows.size()));
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
      const QStringList shown = GridRow(grid, row);
      if (shown != rows[static_cast<std::size_t>(row)].cells) {
        QFAIL(qPrintable(QStringLiteral("row %1 shows %2, expected %3")
                             .arg(row)
                             .arg(shown.join(u'|'), rows[static_cast<std::size_t>(row)].cells.join(u'|'))));
      }
    }
  }

  QString ExportThroughTheDialog(const QString& chosenName) {
    auto* dialog = window_->findChild<QFileDialog*>(QStringLiteral("SaveCSVDialog"));
    if (dialog == nullptr) return QStringLiteral("no save dialog");
    QTest::mouseClick(window_->btnCsvExport, Qt::LeftButton);
    if (!dialog->isVisible()) return QStringLiteral("the save dialog did not open");
    dialog->selectFile(chosenName);
    // What the dialog's Save button does.
    QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
    return {};
  }

 private slots:
  void init() {
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    messages_.messages.clear();
    ReplaceStore({});
  }

  void cleanup() {
    window_.reset();
    scale_.reset();
    qunsetenv("ZEFOSCALE_COMPORTS");
  }

  void tcpReadShowsEveryRecordNewestLast() {
    StartScale(WithRecords(10'000));
    OpenWindowOverTcp();
    Read();
    QCOMPARE(window_->PhaseText(), kSuccess);
    QCOMPARE(window_->lbLiczbaRekordow->text(), QStringLiteral("10000"));
    QCOMPARE(window_->lbTyp->text(), QStringLiteral("ZS600"));
    QCOMPARE(window_->lbNrSeryjny->text(), QStringLiteral("4107232"));
    QCOMPARE(window_->lbDataProdukcji->text(), QStringLiteral("2023-05-17"));
    QCOMPARE(window_->ProgressBar1->value(), 0);
    QVERIFY(window_->btnCsvExport->isEnabled());
    QCOMPARE(GridTitles(*window_->DBGrid1),
             (QStringList{"RecID", "Data_Czas", "Numer", "ID_uzytkownika", "ID_produktu", "Netto", "Brutto", "Tara",
                          "Jednostka", "Stabilnosc"}));
    const auto rows = ExpectedRows();
    VerifyGridShows(rows);
    QCOMPARE(rows.back().id, 10'000);
    QVERIFY(messages_.messages.isEmpty());
  }

  void filterNarrowsToNetAndProduct() {
    StartScale(WithRecords(10'000));
    OpenWindowOverTcp();
    Read();
    QCOMPARE(window_->PhaseText(), kSuccess);
    window_->leMasaOd->setText(QStringLiteral("1,5"));
    window_->leProdukt->setText(QStringLiteral("7"));

    std::vector<ExpectedRow> passing;
    for (const ExpectedRow& row : ExpectedRows()) {
      if (row.net >= 1.5 && row.product.contains(u'7')) passing.push_back(row);
    }
    QVERIFY(!passing.empty());
    QVERIFY(passing.size() < 5'000);
    VerifyGridShows(passing);
    QCOMPARE(window_->lbLiczbaRekordow->text(), QString::number(passing.size()));
    QVERIFY(messages_.messages.isEmpty());

    // A text that is no number: the field says so, without a message box,
    // and no row passes while the field shows what the filter cannot take.
    window_->leMasaOd->setText(QStringLiteral("1,5x"));
    QVERIFY(messages_.messages.isEmpty());
    QVERIFY(window_->leMasaOd->property("unreadable").toBool());
    QCOMPARE(window_->leMasaOd->toolTip(),
             QStringLiteral("W tym polu można wprowadzać tylko cyfry i znak dziesiętny."));
    QCOMPARE(window_->DBGrid1->model()->rowCount(), 0);
    QCOMPARE(window_->lbLiczbaRekordow->text(), QStringLiteral("0"));
    // Half typed, "1," is 1.
    window_->leMasaOd->setText(QStringLiteral("1,"));
    QVERIFY(!window_->leMasaOd->property("unreadable").toBool());
    QVERIFY(window_->leMasaOd->toolTip().isEmpty());
    int fromOne = 0;
    for (const ExpectedRow& row : ExpectedRows()) fromOne += row.net >= 1 && row.product.contains(u'7') ? 1 : 0;
    QCOMPARE(window_->DBGrid1->model()->rowCount(), fromOne);
    window_->leMasaOd->clear();
    window_->leProdukt->clear();
    QCOMPARE(window_->DBGrid1->model()->rowCount(), 10'000);
    QVERIFY(messages_.messages.isEmpty());
  }

  void languageSwitchKeepsTheReadRecords() {
    StartScale(WithLines({"2;2024-06-28;00:00:00;102;OP7;B1047;0.125;0.125;0.000;g;3;0",
                          "1;2024-06-27;23:59:59;101;U1;SALT;600;600;0;lb;0;1"}));
    OpenWindowOverTcp();
    Read();
    QCOMPARE(window_->PhaseText(), kSuccess);
    QTest::mouseClick(window_->ENG, Qt::LeftButton);

    QCOMPARE(GridTitles(*window_->DBGrid1), (QStringList{"RecID", "Date_Time", "Number", "UserID", "ProductID", "Net",
                                                         "Gross", "Tare", "Unit", "Stability"}));
    QCOMPARE(window_->DBGrid1->model()->rowCount(), 2);
    QCOMPARE(GridRow(*window_->DBGrid1, 0).last(), QStringLiteral("Yes"));
    QCOMPARE(GridRow(*window_->DBGrid1, 1).last(), QStringLiteral("No"));
    QCOMPARE(window_->lbTyp->text(), QStringLiteral("ZS600"));
    QCOMPARE(window_->lbNrSeryjny->text(), QStringLiteral("4107232"));
    QCOMPARE(window_->lbLiczbaRekordow->text(), QStringLiteral("2"));
    QCOMPARE(window_->PhaseText(), QStringLiteral("Success!"));
    QVERIFY(window_->btnCsvExport->isEnabled());
    // The filter names the columns by their new titles.
    window_->leProdukt->setText(QStringLiteral("SALT"));
    QCOMPARE(window_->DBGrid1->model()->rowCount(), 1);
    window_->leProdukt->clear();

    const QString chosen = files_.filePath(QStringLiteral("english.csv"));
    QCOMPARE(ExportThroughTheDialog(chosen), QString());
    QFile written(chosen);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), QByteArray("RecID;Date_Time;Number;UserID;ProductID;Net;Gross;Tare;Unit;Stability;\r\n"
                                           "1;27.06.2024 23:59:59;101;U1;SALT;600;600;0;lb;Yes;\r\n"
                                           "2;28.06.2024;102;OP7;B1047;0,125;0,125;0;g;No;\r\n"));

    QTest::mouseClick(window_->PL, Qt::LeftButton);
    QCOMPARE(GridTitles(*window_->DBGrid1).at(1), QStringLiteral("Data_Czas"));
    QCOMPARE(GridRow(*window_->DBGrid1, 0).last(), QStringLiteral("Tak"));
    QCOMPARE(window_->PhaseText(), kSuccess);
    QVERIFY(messages_.messages.isEmpty());
  }

  void cancelWhileReadingKeepsTheRecordsReceived() {
    // One byte per write: the listing takes minutes unless cancelled.
    zefosim::Options options = WithRecords(200);
    options.faults.trickle = true;
    options.faults.trickleGapMs = 2;
    StartScale(options);
    OpenWindowOverTcp();
    QTest::mouseClick(window_->btnOdczytaj, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(window_->ProgressBar1->value() >= 2, kReadTimeoutMs);
    QVERIFY(!window_->btnOdczytaj->isEnabled());
    QVERIFY(!window_->btnCsvExport->isEnabled());
    QTest::mouseClick(window_->btnStop, Qt::LeftButton);
    QCOMPARE(window_->PhaseText(), QStringLiteral("Anulowano"));
    QTRY_VERIFY_WITH_TIMEOUT(window_->btnOdczytaj->isEnabled(), kReadTimeoutMs);

    // The records that came, newest first, as a finished read would show them.
    const int kept = window_->DBGrid1->model()->rowCount();
    QVERIFY2(kept >= 4 && kept < 200, qPrintable(QString::number(kept)));
    const auto lines = scale_->recordLines();
    std::vector<ExpectedRow> received;
    for (int line = kept - 1; line >= 0; --line) received.push_back(Expect(lines[static_cast<std::size_t>(line)]));
    VerifyGridShows(received);
    QCOMPARE(window_->lbLiczbaRekordow->text(), QString::number(kept));
    QCOMPARE(window_->PhaseText(), QStringLiteral("Anulowano"));
    QVERIFY(!window_->btnCsvExport->isEnabled());
    QVERIFY(messages_.messages.isEmpty());
    // The scale can be read again at once.
    scale_.reset();
    StartScale(WithRecords(20));
    window_->port->setText(QString::number(scale_->listenTcp("127.0.0.1")));
    Read();
    QCOMPARE(window_->PhaseText(), kSuccess);
    QCOMPARE(window_->DBGrid1->model()->rowCount(), 20);
  }

  void exportWritesTheVisibleRowsByteForByte() {
    StartScale(WithLines({"3;2024-06-28;16:45:07;103;ADMIN;FLOUR25;12.50;13.75;1.25;kg;2;1",
                          "2;2024-06-28;00:00:00;102;OP7;B1047;0.125;0.125;0.000;g;3;0",
                          "1;2024-06-27;23:59:59;101;U1;SALT;600;600;0;lb;0;1"}));
    OpenWindowOverTcp();
    Read();
    QCOMPARE(window_->PhaseText(), kSuccess);
    const QString chosen = files_.filePath(QStringLiteral("report"));
    QCOMPARE(ExportThroughTheDialog(chosen), QString());
    QFile written(chosen + QStringLiteral(".csv"));
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(),
             QByteArray("RecID;Data_Czas;Numer;ID_uzytkownika;ID_produktu;Netto;Brutto;Tara;Jednostka;Stabilnosc;\r\n"
                        "1;27.06.2024 23:59:59;101;U1;SALT;600;600;0;lb;Tak;\r\n"
                        "2;28.06.2024;102;OP7;B1047;0,125;0,125;0;g;Nie;\r\n"
                        "3;28.06.2024 16:45:07;103;ADMIN;FLOUR25;12,5;13,75;1,25;kg;Tak;\r\n"));

    window_->leProdukt->setText(QStringLiteral("L"));  // FLOUR25 and SALT
    window_->leMasaDo->setText(QStringLiteral("100"));  // FLOUR25 only
    const QString filtered = files_.filePath(QStringLiteral("Filtered.CSV"));
    QCOMPARE(ExportThroughTheDialog(filtered), QString());
    QFile filteredFile(filtered);
    QVERIFY(filteredFile.open(QIODevice::ReadOnly));
    QCOMPARE(filteredFile.readAll(),
             QByteArray("RecID;Data_Czas;Numer;ID_uzytkownika;ID_produktu;Netto;Brutto;Tara;Jednostka;Stabilnosc;\r\n"
                        "3;28.06.2024 16:45:07;103;ADMIN;FLOUR25;12,5;13,75;1,25;kg;Tak;\r\n"));
  }

  void exportToAFolderThatIsNotThereIsShownAsAnError() {
    StartScale(WithLines({"1;2024-06-27;23:59:59;101;U1;SALT;600;600;0;lb;0;1"}));
    OpenWindowOverTcp();
    Read();
    QCOMPARE(ExportThroughTheDialog(files_.filePath(QStringLiteral("missing/report.csv"))), QString());
    QCOMPARE(messages_.messages.size(), 1);
    QCOMPARE(messages_.messages.first().icon, MessagePresenter::Icon::Error);
    QVERIFY2(messages_.messages.first().text.contains(QStringLiteral("missing/report.csv")),
             qPrintable(messages_.messages.first().text));
  }

  void unreadableRecordsDoNotHideTheOthers() {
    // The second line's stability field is not a number; its time is no time.
    StartScale(WithLines({"3;2024-06-28;16:45:07;103;ADMIN;FLOUR25;12.50;13.75;1.25;kg;2;1",
                          "2;2024-06-28;10:00:00;102;OP7;B1047;0.125;0.125;0.000;g;3;yes",
                          "1;2024-06-27;29:99:00;101;U1;SALT;600;600;0;lb;0;1",
                          "0;2024-06-26;08:00:00;100;U1;SALT;5;5;0;lb;0;0"}));
    OpenWindowOverTcp();
    Read();
    QCOMPARE(window_->PhaseText(), kSuccess);
    QCOMPARE(window_->DBGrid1->model()->rowCount(), 2);
    QCOMPARE(GridRow(*window_->DBGrid1, 0).first(), QStringLiteral("0"));
    QCOMPARE(GridRow(*window_->DBGrid1, 1).first(), QStringLiteral("3"));
    QCOMPARE(window_->lbLiczbaRekordow->text(), QStringLiteral("2"));
    QCOMPARE(messages_.messages.size(), 1);
    QCOMPARE(messages_.messages.first().icon, MessagePresenter::Icon::Warning);
    QVERIFY2(messages_.messages.first().text.startsWith(QStringLiteral("Błąd odczytu danych: 2")),
             qPrintable(messages_.messages.first().text));
  }

  // Every kind of connection explains a failure the same way: a box with
  // what went wrong and, where the transport knows it, why.
  void failureIsExplainedTheSameWayForEveryKind_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("scaleListens");
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("reasonHolds");
    QTest::newRow("Ethernet, nobody listens") << "Ethernet" << false << "Nie udało się połączyć!"
                                              << "127.0.0.1";
    QTest::newRow("COM, no such port") << "COM" << false << "Nie udało się połączyć!"
                                       << "COM9";
    QTest::newRow("Ethernet, scale silent") << "Ethernet" << true << "Pusta odpowiedź."
                                            << "";
    QTest::newRow("COM, scale silent") << "COM" << true << "Pusta odpowiedź."
                                       << "";
  }

  void failureIsExplainedTheSameWayForEveryKind() {
    QFETCH(QString, kind);
    QFETCH(bool, scaleListens);
    QFETCH(QString, what);
    QFETCH(QString, reasonHolds);
    zefosim::Options options = WithRecords(5);
    options.faults.neverAnswer = true;
    StartScale(options);
    if (kind == QLatin1String("COM")) {
      qputenv("ZEFOSCALE_COMPORTS", QByteArray("COM7=") + QByteArray::fromStdString(scale_->openPty()));
      window_ = OpenWindow(messages_, RealScaleLibrary());
      window_->COM->setChecked(true);
      // COM9 is mapped to no device.
      if (!scaleListens) window_->availCom->addItem(QStringLiteral("COM9"));
      window_->availCom->setCurrentIndex(window_->availCom->findText(
          scaleListens ? QStringLiteral("COM7") : QStringLiteral("COM9"), Qt::MatchStartsWith));
    } else {
      OpenWindowOverTcp();
      if (!scaleListens) scale_.reset();
    }
    Read();
    QCOMPARE(window_->PhaseText(), kError);
    QVERIFY(window_->btnOdczytaj->isEnabled());
    QVERIFY(window_->btnRefresh->isEnabled());
    QCOMPARE(window_->DBGrid1->model()->rowCount(), 0);
    QCOMPARE(messages_.messages.size(), 1);
    const RecordingPresenter::Message& shown = messages_.messages.first();
    QCOMPARE(shown.caption, kError);
    QCOMPARE(shown.icon, MessagePresenter::Icon::Information);
    const QStringList lines = shown.text.split(u'\n');
    QCOMPARE(lines[0], what);
    if (!reasonHolds.isEmpty()) {
      QCOMPARE(lines.size(), 2);
      QVERIFY2(lines[1].contains(reasonHolds), qPrintable(lines[1]));
      QCOMPARE(window_->StatusPanel0->toolTip(), lines[1]);
    }
  }

  void secondReadReplacesTheRows() {
    StartScale(WithRecords(30));
    OpenWindowOverTcp();
    Read();
    window_->leIDod->setText(QStringLiteral("11"));
    QCOMPARE(window_->DBGrid1->model()->rowCount(), 20);
    Read();
    QCOMPARE(window_->PhaseText(), kSuccess);
    // The filter controls keep their contents and apply to the new rows.
    QCOMPARE(window_->DBGrid1->model()->rowCount(), 20);
    window_->leIDod->clear();
    VerifyGridShows(ExpectedRows());
  }

  void longFillLetsTheWindowRunBetweenBatches() {
    StartScale(WithRecords(50'000));
    OpenWindowOverTcp();
    window_->show();
    QList<int> parsingProgress;
    int parsingTicks = 0;
    connect(window_->ProgressBar1, &QProgressBar::valueChanged, this, [&](int value) {
      if (window_->PhaseText() == QStringLiteral("Parsowanie")) parsingProgress << value;
    });
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&] {
      if (window_->PhaseText() == QStringLiteral("Parsowanie")) ++parsingTicks;
    });
    ticker.start(0);
    Read();
    QCOMPARE(window_->PhaseText(), kSuccess);
    QCOMPARE(window_->DBGrid1->model()->rowCount(), 50'000);
    QVERIFY2(parsingProgress.size() >= 2, qPrintable(QStringLiteral("%1 steps").arg(parsingProgress.size())));
    QVERIFY(std::is_sorted(parsingProgress.begin(), parsingProgress.end()));
    QVERIFY2(parsingTicks > 0, "the event loop never ran while the table was filled");
  }

  void readOverAPseudoTerminal() {
    StartScale(WithRecords(300));
    qputenv("ZEFOSCALE_COMPORTS", QByteArray("COM7=") + QByteArray::fromStdString(scale_->openPty()));
    window_ = OpenWindow(messages_, RealScaleLibrary());
    window_->COM->setChecked(true);
    const int com7 = window_->availCom->findText(QStringLiteral("COM7"), Qt::MatchStartsWith);
    QVERIFY2(com7 >= 0, qPrintable(QStringLiteral("ports listed: %1").arg(window_->availCom->count())));
    window_->availCom->setCurrentIndex(com7);
    Read();
    QCOMPARE(window_->PhaseText(), kSuccess);
    QCOMPARE(window_->lbLiczbaRekordow->text(), QStringLiteral("300"));
    VerifyGridShows(ExpectedRows());
  }
};

STARTUP_TEST_MAIN(ReadE2eTest)

#include "read_e2e_test.moc"
