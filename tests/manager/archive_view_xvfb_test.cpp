// The archive view on a real X server (the test runs under xvfb-run): the
// records archived by a read come back into the table as the read showed
// them, records that came back with other content are marked, an archive
// that cannot be opened says why, and a read afterwards takes the table
// back.
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "archive_settings.h"
#include "archive_unopenable_cases.h"
#include "startup_test_support.h"
#include "zefosim/virtual_scale.h"

namespace {

constexpr int kWaitMs = 180'000;

// Every cell of the grid's rows, column by column as titled, in view order.
QList<QStringList> GridRows(const QTableView& grid, int columns) {
  QList<QStringList> rows;
  for (int row = 0; row < grid.model()->rowCount(); ++row) {
    QStringList cells;
    for (int column = 0; column < columns; ++column) cells << grid.model()->index(row, column).data().toString();
    rows << cells;
  }
  return rows;
}

QStringList ColumnCells(const QTableView& grid, const QString& title) {
  const int column = static_cast<int>(GridTitles(grid).indexOf(title));
  QStringList cells;
  for (int row = 0; row < grid.model()->rowCount(); ++row) cells << grid.model()->index(row, column).data().toString();
  return cells;
}

const QString kArchivedNote = QStringLiteral("Zarchiwizowano nowych rekordów: %1, znanych już: %2");

}  // namespace

class ArchiveViewXvfbTest : public QObject {
  Q_OBJECT

 private:
  RecordingPresenter messages_;
  std::unique_ptr<zefosim::VirtualScale> scale_;
  std::unique_ptr<TMainForm> window_;
  QTemporaryDir files_;

  // A new window set to read the virtual scale with these options.
  void OpenOnScale(const zefosim::Options& options) {
    window_.reset();
    scale_ = std::make_unique<zefosim::VirtualScale>(options);
    window_ = OpenWindow(messages_, RealScaleLibrary());
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    QTest::mouseClick(window_->btnUstawienia, Qt::LeftButton);
    window_->Eth->setChecked(true);
    window_->ip->setText(QStringLiteral("127.0.0.1"));
    window_->port->setText(QString::number(scale_->listenTcp("127.0.0.1")));
  }

  // Reads the scale and waits for the archive's note.
  void ReadAndArchive(const QString& note) {
    QTest::mouseClick(window_->btnOdczytaj, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(window_->btnOdczytaj->isEnabled(), kWaitMs);
    QCOMPARE(window_->PhaseText(), QStringLiteral("Sukces!"));
    QTRY_COMPARE_WITH_TIMEOUT(window_->StatusMessage->text(), note, kWaitMs);
  }

  // A scale holding these record lines.
  zefosim::Options ScaleWithLines(const QByteArray& lines) {
    const QString path = files_.filePath(QStringLiteral("lines-%1.txt").arg(++files_made_));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
    file.write(lines);
    file.close();
    zefosim::Options options;
    options.recordsFile = path.toStdString();
    return options;
  }

  // Opens the archive view and returns its choice of scales, or null when
  // none opens.
  QDialog* OpenArchiveView() {
    QTest::mouseClick(window_->btnArchiwum, Qt::LeftButton);
    QDialog* dialog = nullptr;
    const bool opened = QTest::qWaitFor(
        [&] {
          dialog = window_->findChild<QDialog*>(QStringLiteral("ArchiveScaleDialog"));
          return dialog != nullptr && dialog->isVisible();
        },
        kWaitMs);
    if (!opened) return nullptr;
    return dialog;
  }

  // Shows the archived records of the scale on this line of the choice.
  void ShowScale(QDialog* dialog, int line) {
    auto* list = dialog->findChild<QListWidget*>(QStringLiteral("archivedScales"));
    list->setCurrentRow(line);
    dialog->accept();
    QTRY_VERIFY_WITH_TIMEOUT(window_->StatusMessage->text().startsWith(QStringLiteral("Archiwum wagi ")), kWaitMs);
  }

  int files_made_ = 0;

 private slots:
  void init() {
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    ReplaceStore({});
    QFile::remove(DefaultArchiveFile());
    messages_.messages.clear();
  }

  void cleanup() {
    window_.reset();
    scale_.reset();
  }

  void archivedRecordsComeBackAsTheReadShowedThem() {
    zefosim::Options options;
    options.records = 300;
    OpenOnScale(options);
    ReadAndArchive(kArchivedNote.arg(300).arg(0));
    const QStringList readTitles = GridTitles(*window_->DBGrid1);
    const QList<QStringList> readRows = GridRows(*window_->DBGrid1, static_cast<int>(readTitles.size()));
    QCOMPARE(readRows.size(), 300);

    // A new window: nothing of the read is left but the archive.
    OpenOnScale(options);
    QDialog* dialog = OpenArchiveView();
    QVERIFY(dialog != nullptr);
    auto* list = dialog->findChild<QListWidget*>(QStringLiteral("archivedScales"));
    QCOMPARE(list->count(), 1);
    QVERIFY2(list->item(0)->text().startsWith(QStringLiteral("ZS600 nr 4107232: rekordów 300, ostatni import ")),
             qPrintable(list->item(0)->text()));
    ShowScale(dialog, 0);

    QCOMPARE(window_->StatusMessage->text(),
             QStringLiteral("Archiwum wagi ZS600 nr 4107232: rekordów 300 (nie jest to odczyt z wagi)"));
    QCOMPARE(GridTitles(*window_->DBGrid1), readTitles + QStringList{QStringLiteral("Konflikt")});
    QCOMPARE(GridRows(*window_->DBGrid1, static_cast<int>(readTitles.size())), readRows);
    QCOMPARE(ColumnCells(*window_->DBGrid1, QStringLiteral("Konflikt")), QStringList(300, QString()));
    QCOMPARE(window_->lbTyp->text(), QStringLiteral("ZS600"));
    QCOMPARE(window_->lbNrSeryjny->text(), QStringLiteral("4107232"));
    QVERIFY(window_->btnCsvExport->isEnabled());

    // The filter works on the archive as on a read.
    QTest::keyClicks(window_->leIDdo, QStringLiteral("10"));
    QCOMPARE(window_->DBGrid1->model()->rowCount(), 10);
    QCOMPARE(window_->lbLiczbaRekordow->text(), QStringLiteral("10"));
    window_->leIDdo->clear();

    // A read takes the table back.
    ReadAndArchive(kArchivedNote.arg(0).arg(300));
    QCOMPARE(GridTitles(*window_->DBGrid1), readTitles);
    QCOMPARE(GridRows(*window_->DBGrid1, static_cast<int>(readTitles.size())), readRows);
    QVERIFY(messages_.messages.isEmpty());
  }

  void recordsThatCameBackOtherwiseAreMarkedAsConflicts() {
    OpenOnScale(
        ScaleWithLines("3;2024-06-28;10:00:03;103;U;P;30.00;30.00;0;kg;2;1\r\n"
                       "2;2024-06-28;10:00:02;102;U;P;20.00;20.00;0;kg;2;1\r\n"
                       "1;2024-06-28;10:00:01;101;U;P;10.00;10.00;0;kg;2;1\r\n"));
    ReadAndArchive(kArchivedNote.arg(3).arg(0));
    // The same scale, record 2 with another mass under the same key.
    OpenOnScale(
        ScaleWithLines("3;2024-06-28;10:00:03;103;U;P;30.00;30.00;0;kg;2;1\r\n"
                       "2;2024-06-28;10:00:02;102;U;P;25.00;25.00;0;kg;2;1\r\n"
                       "1;2024-06-28;10:00:01;101;U;P;10.00;10.00;0;kg;2;1\r\n"));
    ReadAndArchive(kArchivedNote.arg(0).arg(2) + QStringLiteral(", innych niż zarchiwizowane (konflikty): 1"));

    QDialog* dialog = OpenArchiveView();
    QVERIFY(dialog != nullptr);
    QVERIFY2(dialog->findChild<QListWidget*>()->item(0)->text().endsWith(QStringLiteral(", konfliktów: 1")),
             qPrintable(dialog->findChild<QListWidget*>()->item(0)->text()));
    ShowScale(dialog, 0);
    QCOMPARE(window_->StatusMessage->text(),
             QStringLiteral("Archiwum wagi ZS600 nr 4107232: rekordów 4 (nie jest to odczyt z wagi), "
                            "konfliktów: 1 (kolumna „Konflikt”)"));
    // In archive order: the first read, then the differing record beside it.
    QCOMPARE(ColumnCells(*window_->DBGrid1, QStringLiteral("RecID")), (QStringList{"1", "2", "3", "2"}));
    QCOMPARE(ColumnCells(*window_->DBGrid1, QStringLiteral("Konflikt")), (QStringList{"", "", "", "różni się"}));
    QCOMPARE(ColumnCells(*window_->DBGrid1, QStringLiteral("Netto")).at(3), QStringLiteral("25"));

    // Another language renames the conflict column and its marks with the others.
    QTest::mouseClick(window_->ENG, Qt::LeftButton);
    QVERIFY2(GridTitles(*window_->DBGrid1).endsWith(QStringLiteral("Conflict")),
             qPrintable(GridTitles(*window_->DBGrid1).join(u';')));
    QCOMPARE(ColumnCells(*window_->DBGrid1, QStringLiteral("Conflict")), (QStringList{"", "", "", "differs"}));
    QCOMPARE(ColumnCells(*window_->DBGrid1, QStringLiteral("Net")).at(3), QStringLiteral("25"));
    QTest::mouseClick(window_->PL, Qt::LeftButton);
    QCOMPARE(ColumnCells(*window_->DBGrid1, QStringLiteral("Konflikt")), (QStringList{"", "", "", "różni się"}));
    QVERIFY(messages_.messages.isEmpty());
  }

  void theChosenScaleIsTheOneShown() {
    OpenOnScale(ScaleWithLines("1;2024-06-28;10:00:01;101;U;P;10.00;10.00;0;kg;2;1\r\n"));
    ReadAndArchive(kArchivedNote.arg(1).arg(0));
    zefosim::Options other = ScaleWithLines(
        "2;2024-06-29;11:00:02;202;U;P;7.50;7.50;0;kg;2;1\r\n"
        "1;2024-06-29;11:00:01;201;U;P;5.00;5.00;0;kg;2;1\r\n");
    other.identity.serialNumber = "99";
    OpenOnScale(other);
    ReadAndArchive(kArchivedNote.arg(2).arg(0));

    QDialog* dialog = OpenArchiveView();
    QVERIFY(dialog != nullptr);
    auto* list = dialog->findChild<QListWidget*>(QStringLiteral("archivedScales"));
    QCOMPARE(list->count(), 2);
    // Ordered by type and serial number.
    QVERIFY2(list->item(1)->text().startsWith(QStringLiteral("ZS600 nr 4107232: rekordów 1")),
             qPrintable(list->item(1)->text()));
    ShowScale(dialog, 1);
    QCOMPARE(ColumnCells(*window_->DBGrid1, QStringLiteral("Numer")), QStringList{"101"});
    QCOMPARE(window_->lbNrSeryjny->text(), QStringLiteral("4107232"));
  }

  void anArchiveThatCannotBeOpenedSaysWhy_data() { AddUnopenableArchiveRows(files_); }

  // The view names the reason, shows no choice of scales, and the window
  // goes on: the view can be tried again and a read works. (Archiving a read
  // under the same settings is checked in archive_window_test.)
  void anArchiveThatCannotBeOpenedSaysWhy() {
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, reason);
    ReplaceStore({{key, value}});
    zefosim::Options options;
    options.records = 5;
    OpenOnScale(options);
    QTest::mouseClick(window_->btnArchiwum, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(window_->StatusMessage->text(), QStringLiteral("Nie udało się otworzyć archiwum."),
                              kWaitMs);
    QCOMPARE(messages_.messages.size(), 1);
    QVERIFY2(messages_.messages.front().text.contains(reason), qPrintable(messages_.messages.front().text));
    QVERIFY(window_->findChild<QDialog*>(QStringLiteral("ArchiveScaleDialog")) == nullptr);
    // The window goes on: the archive view can be tried again, and a read works.
    QVERIFY(window_->btnArchiwum->isEnabled());
    QTest::mouseClick(window_->btnOdczytaj, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(window_->btnOdczytaj->isEnabled(), kWaitMs);
    QCOMPARE(window_->DBGrid1->model()->rowCount(), 5);
  }

  void anEmptyArchiveSaysHowRecordsGetThere() {
    zefosim::Options options;
    options.records = 1;
    OpenOnScale(options);
    QTest::mouseClick(window_->btnArchiwum, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(messages_.messages.size(), 1, kWaitMs);
    QVERIFY2(messages_.messages.front().text.contains(QStringLiteral("po każdym udanym odczycie")),
             qPrintable(messages_.messages.front().text));
    QVERIFY(window_->findChild<QDialog*>(QStringLiteral("ArchiveScaleDialog")) == nullptr);
  }
};

STARTUP_TEST_MAIN(ArchiveViewXvfbTest)
#include "archive_view_xvfb_test.moc"
