// The window on a real X server (the test runs under xvfb-run): a long read
// survives a language switch, a decimal comma filters without a message box,
// a connection that never completes leaves the window alive, a slow read
// shows rows before it ends, the grid sorts, copies and keeps the user's
// place; the statistics under it follow the filter, and the chart draws,
// zooms and saves the rows in view.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGraphicsView>
#include <QHeaderView>
#include <QImage>
#include <QImageReader>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "radio_group.h"
#include "record_chart.h"
#include "startup_test_support.h"
#include "zefosim/virtual_scale.h"

namespace {

constexpr int kWaitMs = 180'000;

// The program's own modal boxes; a watcher closes any that opens and
// remembers its text, so that a box fails the test instead of hanging it.
class BoxWatch : public QObject {
 public:
  BoxWatch() {
    connect(&timer_, &QTimer::timeout, this, [this] {
      ++looks;
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box != nullptr && box->isVisible()) {
          texts << box->text();
          box->done(QMessageBox::Ok);
        }
      }
    });
    timer_.start(50);
  }
  QStringList texts;
  int looks = 0;  // how often the watch has looked for boxes

 private:
  QTimer timer_;
};

// A loopback listener whose queue is full: a connect to it never completes.
class UnansweredListener {
 public:
  UnansweredListener() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(listener_, 0) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      qFatal("cannot listen on the loopback address");
    }
    port_ = ntohs(address.sin_port);
    for (int filler = 0; filler < 4; ++filler) {
      const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      ::connect(fd, reinterpret_cast<sockaddr*>(&address), length);
      fillers_.push_back(fd);
      sockaddr_in local{};
      socklen_t localLength = sizeof local;
      getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength);
      fillerPorts_.push_back(ntohs(local.sin_port));
    }
  }
  ~UnansweredListener() {
    for (const int fd : fillers_) close(fd);
    close(listener_);
  }
  UnansweredListener(const UnansweredListener&) = delete;
  UnansweredListener& operator=(const UnansweredListener&) = delete;
  quint16 Port() const { return port_; }

  // Whether someone other than the fillers still tries to connect, and the
  // system has sent its first try again: a second has passed without the
  // attempt being given up.
  bool AttemptOutstandingAfterARetry() const {
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly)) return false;
    table.readLine();  // the column titles
    for (QByteArray line = table.readLine(); !line.isEmpty(); line = table.readLine()) {
      // sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt ...
      const QList<QByteArray> fields = line.simplified().split(' ');
      if (fields.size() < 7) continue;
      const quint16 localPort = fields[1].split(':').value(1).toUShort(nullptr, 16);
      const quint16 remotePort = fields[2].split(':').value(1).toUShort(nullptr, 16);
      const bool synSent = fields[3] == "02";
      const bool retried = fields[6].toUInt(nullptr, 16) >= 1;
      const bool filler = std::find(fillerPorts_.begin(), fillerPorts_.end(), localPort) != fillerPorts_.end();
      if (remotePort == port_ && synSent && retried && !filler) return true;
    }
    return false;
  }

 private:
  int listener_ = -1;
  std::vector<int> fillers_;
  std::vector<quint16> fillerPorts_;
  quint16 port_ = 0;
};

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return QObject::eventFilter(watched, event);
  }
};

QStringList ColumnCells(const QTableView& grid, const QString& title) {
  const int column = static_cast<int>(GridTitles(grid).indexOf(title));
  QStringList cells;
  for (int row = 0; row < grid.model()->rowCount(); ++row) cells << grid.model()->index(row, column).data().toString();
  return cells;
}

void ClickTitle(QTableView& grid, const QString& title) {
  QHeaderView* header = grid.horizontalHeader();
  const int column = static_cast<int>(GridTitles(grid).indexOf(title));
  QTest::mouseClick(
      header->viewport(), Qt::LeftButton, {},
      QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2));
}

// The record numbers of the selected rows, in view order.
QStringList SelectedRecords(const QTableView& grid) {
  QStringList records;
  for (int row = 0; row < grid.model()->rowCount(); ++row) {
    if (grid.selectionModel()->isRowSelected(row)) records << grid.model()->index(row, 0).data().toString();
  }
  return records;
}

// Pixels of the chart's series colour in a picture; the points' centres
// and the line's middle keep the colour exactly, their edges blend.
int SeriesColouredPixels(const QImage& picture) {
  const QColor wanted = RecordChart::kSeriesColour;
  int pixels = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const QColor seen = picture.pixelColor(x, y);
      if (std::abs(seen.red() - wanted.red()) + std::abs(seen.green() - wanted.green()) +
              std::abs(seen.blue() - wanted.blue()) <=
          24) {
        ++pixels;
      }
    }
  }
  return pixels;
}

// Drags with the left button over the chart from one share of the plot's
// width to another, half way down.
void DragOverChart(RecordChart& chart, double fromShare, double toShare) {
  QWidget* surface = qobject_cast<QGraphicsView*>(chart.View())->viewport();
  const int y = surface->height() / 2;
  const QPoint from(static_cast<int>(surface->width() * fromShare), y);
  const QPoint to(static_cast<int>(surface->width() * toShare), y);
  QTest::mousePress(surface, Qt::LeftButton, {}, from);
  QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(surface->mapToGlobal(to)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(surface, &move);
  QTest::mouseRelease(surface, Qt::LeftButton, {}, to);
}

}  // namespace

class WindowXvfbTest : public QObject {
  Q_OBJECT

 private:
  MessageBoxPresenter messages_;
  std::unique_ptr<zefosim::VirtualScale> scale_;
  std::unique_ptr<TMainForm> window_;
  QTemporaryDir files_;

  void OpenOverTcp(quint16 port) {
    window_ = OpenWindow(messages_, RealScaleLibrary());
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    QTest::mouseClick(window_->btnUstawienia, Qt::LeftButton);
    window_->Eth->setChecked(true);
    window_->ip->setText(QStringLiteral("127.0.0.1"));
    window_->port->setText(QString::number(port));
  }

  // The virtual scale with these options, and a new window set to read it.
  void OpenOverTcp(const zefosim::Options& options) {
    scale_ = std::make_unique<zefosim::VirtualScale>(options);
    OpenOverTcp(scale_->listenTcp("127.0.0.1"));
  }

  void ReadFromScale() {
    QTest::mouseClick(window_->btnOdczytaj, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(window_->btnOdczytaj->isEnabled(), kWaitMs);
  }

  // The window's chart, in sight, once it shows the newest rows.
  RecordChart& ShownChart() {
    auto* chart = window_->findChild<RecordChart*>(QStringLiteral("recordChart"));
    window_->findChild<QTabWidget*>(QStringLiteral("analysisTabs"))->setCurrentWidget(chart);
    WaitForChart(*chart);
    return *chart;
  }

  static void WaitForChart(const RecordChart& chart) {
    QTRY_VERIFY_WITH_TIMEOUT(!chart.Drawing(), kWaitMs);
    QApplication::processEvents();
  }

  // A scale holding these record lines, read into a new window.
  void ReadRecordLines(const QByteArray& lines) {
    const QString records = files_.filePath(QStringLiteral("lines.txt"));
    QFile file(records);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(lines);
    file.close();
    zefosim::Options options;
    options.recordsFile = records.toStdString();
    OpenOverTcp(options);
    ReadFromScale();
  }

 private slots:
  void init() {
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    ReplaceStore({});
  }

  void cleanup() {
    window_.reset();
    scale_.reset();
  }

  void languageSwitchAfterALongReadKeepsEveryRecord() {
    BoxWatch boxes;
    zefosim::Options options;
    options.records = 2000;
    OpenOverTcp(options);
    ReadFromScale();
    QCOMPARE(window_->PhaseText(), QStringLiteral("Sukces!"));
    QCOMPARE(window_->DBGrid1->model()->rowCount(), 2000);

    QTest::mouseClick(window_->ENG, Qt::LeftButton);
    QCOMPARE(window_->DBGrid1->model()->rowCount(), 2000);
    QCOMPARE(GridTitles(*window_->DBGrid1), (QStringList{"RecID", "Date_Time", "Number", "UserID", "ProductID", "Net",
                                                         "Gross", "Tare", "Unit", "Stability"}));
    QCOMPARE(window_->PhaseText(), QStringLiteral("Success!"));
    QVERIFY(window_->btnCsvExport->isEnabled());

    auto* dialog = window_->findChild<QFileDialog*>(QStringLiteral("SaveCSVDialog"));
    QTest::mouseClick(window_->btnCsvExport, Qt::LeftButton);
    QTRY_VERIFY(dialog->isVisible());
    const QString path = files_.filePath(QStringLiteral("all.csv"));
    dialog->selectFile(path);
    QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll().count("\r\n"), 2001);
    QCOMPARE(window_->StatusMessage->text(), QStringLiteral("2000 rows written to %1").arg(path));
    QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join(u'\n')));
  }

  void statisticsFollowTheProductFilterAndAgreeWithTheExport() {
    BoxWatch boxes;
    zefosim::Options options;
    options.records = 2000;
    OpenOverTcp(options);
    ReadFromScale();
    QCOMPARE(window_->PhaseText(), QStringLiteral("Sukces!"));
    QAbstractItemModel& grid = *window_->DBGrid1->model();
    const int productColumn = static_cast<int>(GridTitles(*window_->DBGrid1).indexOf(QStringLiteral("ID_produktu")));
    QVERIFY(productColumn >= 0);
    const QString product = grid.index(0, productColumn).data().toString();
    window_->leProdukt->setText(product);
    const int rows = grid.rowCount();
    QVERIFY(rows > 0 && rows < 2000);

    // The panel's figures, per unit, as the exact values behind the texts.
    auto* units = window_->findChild<QTableView*>(QStringLiteral("statisticsUnits"));
    QVERIFY(units != nullptr);
    QVERIFY(units->isVisible());
    const QAbstractItemModel& figures = *units->model();
    QCOMPARE(figures.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Liczba"));
    std::map<QString, double> panelSums;
    qint64 panelCount = 0;
    for (int row = 0; row < figures.rowCount(); ++row) {
      panelCount += figures.index(row, 1).data(Qt::UserRole).toLongLong();
      panelSums[figures.index(row, 0).data(Qt::UserRole).toString()] =
          figures.index(row, 2).data(Qt::UserRole).toDouble();
      // Polish numbers: a decimal comma, never a point.
      const QString mean = figures.index(row, 3).data().toString();
      QVERIFY2(mean.contains(u',') && !mean.contains(u'.'), qPrintable(mean));
    }
    QCOMPARE(panelCount, static_cast<qint64>(rows));

    auto* dialog = window_->findChild<QFileDialog*>(QStringLiteral("SaveCSVDialog"));
    QTest::mouseClick(window_->btnCsvExport, Qt::LeftButton);
    QTRY_VERIFY(dialog->isVisible());
    const QString path = files_.filePath(QStringLiteral("product.csv"));
    dialog->selectFile(path);
    QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    const QList<QByteArray> titles = lines.front().trimmed().split(';');
    const auto net = titles.indexOf("Netto");
    const auto unit = titles.indexOf("Jednostka");
    QVERIFY(net >= 0 && unit >= 0);
    const QLocale polish(QLocale::Polish, QLocale::Poland);
    std::map<QString, double> csvSums;
    int csvRows = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const QList<QByteArray> cells = lines[i].trimmed().split(';');
      if (cells.size() <= std::max(net, unit)) continue;
      ++csvRows;
      bool read = false;
      csvSums[QString::fromUtf8(cells[unit])] += polish.toDouble(QString::fromUtf8(cells[net]), &read);
      QVERIFY2(read, cells[net].constData());
    }
    QCOMPARE(csvRows, rows);
    QCOMPARE(panelSums.size(), csvSums.size());
    for (const auto& [unitText, sum] : csvSums) {
      QVERIFY2(panelSums.count(unitText) == 1, qPrintable(unitText));
      QVERIFY2(std::fabs(panelSums[unitText] - sum) <= 1e-9 * std::max(1.0, std::fabs(sum)),
               qPrintable(QStringLiteral("%1: %2 against %3").arg(unitText).arg(panelSums[unitText]).arg(sum)));
    }
    QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join(u'\n')));
  }

  void decimalCommaFiltersWithoutAMessageBox() {
    BoxWatch boxes;
    ReadRecordLines(
        "4;2024-06-28;10:00:04;104;U;P;200.00;200.00;0;kg;2;1\r\n"
        "3;2024-06-28;10:00:03;103;U;P;150.60;150.60;0;kg;2;1\r\n"
        "2;2024-06-28;10:00:02;102;U;P;150.50;150.50;0;kg;2;1\r\n"
        "1;2024-06-28;10:00:01;101;U;P;150.40;150.40;0;kg;2;1\r\n");
    QCOMPARE(window_->DBGrid1->model()->rowCount(), 4);

    window_->leMasaOd->setFocus();
    QTest::keyClicks(window_->leMasaOd, QStringLiteral("150,5"));
    QCOMPARE(window_->leMasaOd->text(), QStringLiteral("150,5"));
    QCOMPARE(window_->DBGrid1->model()->rowCount(), 3);
    QCOMPARE(window_->lbLiczbaRekordow->text(), QStringLiteral("3"));
    QVERIFY(!window_->leMasaOd->property("unreadable").toBool());
    // A box that the typing queued would have opened once every event
    // queued before this one is handled, and the watch has looked since.
    bool queuedEventsHandled = false;
    QMetaObject::invokeMethod(
        qApp, [&queuedEventsHandled] { queuedEventsHandled = true; }, Qt::QueuedConnection);
    QTRY_VERIFY_WITH_TIMEOUT(queuedEventsHandled, kWaitMs);
    const int looks = boxes.looks;
    QTRY_VERIFY_WITH_TIMEOUT(boxes.looks > looks, kWaitMs);
    QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join(u'\n')));
  }

  void slowReadShowsRowsBeforeItEnds() {
    BoxWatch boxes;
    zefosim::Options options;
    options.records = 400;
    options.replyDelayMs = 10;
    OpenOverTcp(options);
    QTest::mouseClick(window_->btnOdczytaj, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(
        window_->DBGrid1->model()->rowCount() > 0 && window_->PhaseText() == QStringLiteral("Odczyt"), kWaitMs);
    QVERIFY2(window_->StatusMessage->text().startsWith(QStringLiteral("Odebrano rekordów: ")),
             qPrintable(window_->StatusMessage->text()));
    QVERIFY(window_->StatusMessage->text().contains(QStringLiteral("na sekundę")));
    QTRY_VERIFY_WITH_TIMEOUT(window_->btnOdczytaj->isEnabled(), kWaitMs);
    QCOMPARE(window_->PhaseText(), QStringLiteral("Sukces!"));
    // The final fill: every record once, the last received (the oldest
    // record) first.
    QCOMPARE(window_->DBGrid1->model()->rowCount(), 400);
    QCOMPARE(window_->DBGrid1->model()->index(0, 0).data().toString(), QStringLiteral("1"));
    QCOMPARE(window_->DBGrid1->model()->index(399, 0).data().toString(), QStringLiteral("400"));
    QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join(u'\n')));
  }

  void titleClicksSortAndCtrlCCopiesTheSelectedRows() {
    BoxWatch boxes;
    ReadRecordLines(
        "4;2024-06-28;10:00:04;104;U;P;20.00;20.00;0;kg;2;1\r\n"
        "3;2024-06-28;10:00:03;103;U;P;150.60;150.60;0;kg;2;1\r\n"
        "2;2024-06-28;10:00:02;102;U;P;3.50;3.50;0;kg;2;1\r\n"
        "1;2024-06-28;10:00:01;101;U;P;150.40;150.40;0;kg;2;1\r\n");
    QTableView& grid = *window_->DBGrid1;
    const QStringList listing = ColumnCells(grid, QStringLiteral("RecID"));
    ClickTitle(grid, QStringLiteral("Netto"));
    QCOMPARE(ColumnCells(grid, QStringLiteral("RecID")), (QStringList{"2", "4", "1", "3"}));
    QVERIFY(grid.horizontalHeader()->isSortIndicatorShown());
    ClickTitle(grid, QStringLiteral("Netto"));
    QCOMPARE(ColumnCells(grid, QStringLiteral("RecID")), (QStringList{"3", "1", "4", "2"}));
    ClickTitle(grid, QStringLiteral("Netto"));
    QCOMPARE(ColumnCells(grid, QStringLiteral("RecID")), listing);
    QVERIFY(!grid.horizontalHeader()->isSortIndicatorShown());

    QApplication::clipboard()->clear();
    grid.setFocus();
    grid.selectRow(0);
    grid.selectionModel()->select(grid.model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    grid.selectionModel()->select(grid.model()->index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
    QTRY_VERIFY(!QApplication::clipboard()->text().isEmpty());
    const QStringList lines = QApplication::clipboard()->text().split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0].split(u'\t'), GridTitles(grid));
    QCOMPARE(lines[1].split(u'\t').first(), listing[0]);
    QCOMPARE(lines[2].split(u'\t').first(), listing[1]);
    QCOMPARE(lines[3].split(u'\t').first(), listing[3]);
    for (const QString& line : lines) QCOMPARE(line.count(u'\t'), 9);
    QCOMPARE(window_->StatusMessage->text(), QStringLiteral("Skopiowano wierszy: 3"));
    QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join(u'\n')));
  }

  void filterChangeKeepsTheSelectionAndTheTopRecord() {
    BoxWatch boxes;
    zefosim::Options options;
    options.records = 3000;
    OpenOverTcp(options);
    ReadFromScale();
    QTableView& grid = *window_->DBGrid1;
    QCOMPARE(grid.model()->rowCount(), 3000);
    // Well down the table, and two records selected there.
    grid.doItemsLayout();
    grid.scrollTo(grid.model()->index(2000, 0), QAbstractItemView::PositionAtTop);
    QTRY_COMPARE(grid.rowAt(0), 2000);
    const QString top = grid.model()->index(grid.rowAt(0), 0).data().toString();
    grid.selectRow(2001);
    grid.selectionModel()->select(grid.model()->index(2003, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const QStringList selected = SelectedRecords(grid);
    QCOMPARE(selected.size(), 2);

    // Records 1 to 2999 remain: the same records stay selected and on top.
    window_->leIDdo->setText(QStringLiteral("2999"));
    QCOMPARE(grid.model()->rowCount(), 2999);
    QCOMPARE(SelectedRecords(grid), selected);
    QCOMPARE(grid.model()->index(grid.rowAt(0), 0).data().toString(), top);

    // Clear filters brings every record back, still in place.
    QTest::mouseClick(window_->btnWyczyscFiltry, Qt::LeftButton);
    QCOMPARE(window_->leIDdo->text(), QString());
    QCOMPARE(grid.model()->rowCount(), 3000);
    QCOMPARE(SelectedRecords(grid), selected);
    QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join(u'\n')));
  }

  void unitFilterListsTheUnitsOfTheRead() {
    BoxWatch boxes;
    ReadRecordLines(
        "4;2024-06-28;10:00:04;104;U;P;200.00;200.00;0;kg;2;1\r\n"
        "3;2024-06-28;10:00:03;103;U;P;150.00;150.00;0;g;2;1\r\n"
        "2;2024-06-28;10:00:02;102;U;P;2.50;2.50;0;kg;2;1\r\n"
        "1;2024-06-28;10:00:01;101;U;P;900.00;900.00;0;g;2;1\r\n");
    QComboBox& units = *window_->cbJednostka;
    QCOMPARE(units.count(), 3);
    QCOMPARE(units.itemText(1), QStringLiteral("g"));
    QCOMPARE(units.itemText(2), QStringLiteral("kg"));
    // A bound over grams and kilograms at once is marked.
    window_->leMasaOd->setText(QStringLiteral("100"));
    QCOMPARE(window_->DBGrid1->model()->rowCount(), 3);
    QVERIFY(units.property("unreadable").toBool());
    units.setCurrentIndex(2);
    QCOMPARE(ColumnCells(*window_->DBGrid1, QStringLiteral("RecID")), QStringList{"4"});
    QVERIFY(!units.property("unreadable").toBool());
    QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join(u'\n')));
  }

  void aReadDrawsItsPointsOnTheChart() {
    BoxWatch boxes;
    zefosim::Options options;
    options.records = 2000;
    OpenOverTcp(options);
    RecordChart& chart = ShownChart();
    QCOMPARE(SeriesColouredPixels(chart.View()->grab().toImage()), 0);
    QCOMPARE(chart.Title(), QStringLiteral("Brak rekordów do narysowania"));

    ReadFromScale();
    // The chart's job may not have started yet when the read button comes
    // back: wait for its points, not only for no job running.
    QTRY_VERIFY_WITH_TIMEOUT(!chart.Drawing() && !chart.Points().isEmpty(), kWaitMs);
    QApplication::processEvents();
    const QList<QPointF> points = chart.Points();
    QVERIFY2(points.size() <= 4 * chart.View()->width(), qPrintable(QString::number(points.size())));
    QVERIFY2(chart.Title().startsWith(QStringLiteral("Masa netto [")), qPrintable(chart.Title()));
    const QImage picture = chart.View()->grab().toImage();
    QVERIFY2(SeriesColouredPixels(picture) > 100, qPrintable(QString::number(SeriesColouredPixels(picture))));
    // The README's picture of the window after a read.
    const QByteArray keep = qgetenv("ZEFO_WINDOW_PICTURE");
    if (!keep.isEmpty()) QVERIFY(window_->grab().save(QString::fromLocal8Bit(keep), "PNG"));
    QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join(u'\n')));
  }

  // A scale set up on a Polish system sends Windows-1250: the table, its
  // filter and the device labels read it as Polish; the setting decides.
  void eightBitTextsReadInTheScaleTextEncoding() {
    const QByteArray lines =
        "2;2024-06-28;10:00:02;2;\xa3\xf3\x64\x9f;M\xb9ka;1.000;1.250;0.250;kg;3;1\n"
        "1;2024-06-28;10:00:01;1;OP1;<b>Chleb</b>;2.000;2.250;0.250;kg;3;1\n";
    for (const auto& [encoding, user] : {std::pair{QString(), QStringLiteral("Łódź")},
                                         std::pair{QStringLiteral("utf-8"), QStringLiteral("\uFFFD\uFFFDd\uFFFD")}}) {
      ReplaceStore(encoding.isEmpty() ? QMap<QString, QString>{}
                                      : QMap<QString, QString>{{QStringLiteral("Scale text encoding"), encoding}});
      BoxWatch boxes;
      ReadRecordLines(lines);
      QCOMPARE(window_->PhaseText(), QStringLiteral("Sukces!"));
      QCOMPARE(window_->cbKodowanie->currentText(), encoding.isEmpty() ? QStringLiteral("auto") : encoding);
      const QAbstractItemModel& grid = *window_->DBGrid1->model();
      const QStringList titles = GridTitles(*window_->DBGrid1);
      const auto cell = [&](int row, const char* title) {
        return grid.index(row, static_cast<int>(titles.indexOf(QLatin1String(title)))).data().toString();
      };
      QCOMPARE(cell(1, "ID_uzytkownika"), user);  // the last line received is the first row
      if (!encoding.isEmpty()) continue;
      QCOMPARE(cell(1, "ID_produktu"), QStringLiteral("Mąka"));
      window_->leProdukt->setText(QStringLiteral("Mąka"));
      QCOMPARE(grid.rowCount(), 1);
      window_->leProdukt->clear();
      QCOMPARE(grid.rowCount(), 2);
      // For review: the window with the Polish texts.
      const QByteArray keep = qgetenv("ZEFO_POLISH_TEXTS_PICTURE");
      if (!keep.isEmpty()) QVERIFY(window_->grab().save(QString::fromLocal8Bit(keep), "PNG"));
      QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join(u'\n')));
    }
  }

  void theChartFollowsTheFilterWithItsMassBand() {
    BoxWatch boxes;
    ReadRecordLines(
        "4;2024-06-28;10:00:04;104;U;P;200.00;200.00;0;kg;2;1\r\n"
        "3;2024-06-28;10:00:03;103;U;P;150.60;150.60;0;kg;2;1\r\n"
        "2;2024-06-28;10:00:02;102;U;P;150.50;150.50;0;kg;2;1\r\n"
        "1;2024-06-28;10:00:01;101;U;P;150.40;150.40;0;kg;2;1\r\n");
    RecordChart& chart = ShownChart();
    QCOMPARE(chart.Points().size(), 4);
    QVERIFY(!chart.BandShown());
    QCOMPARE(chart.Title(), QStringLiteral("Masa netto [kg] w czasie"));

    window_->leMasaOd->setText(QStringLiteral("150,5"));
    WaitForChart(chart);
    QCOMPARE(chart.Points().size(), 3);
    for (const QPointF& point : chart.Points()) QVERIFY(point.y() >= 150.5);
    QVERIFY(chart.BandShown());

    // A bound on the tare is no bound of the net: no band on a net chart.
    window_->rgMasa->SetItemIndex(2);
    WaitForChart(chart);
    QVERIFY(!chart.BandShown());

    QTest::mouseClick(window_->btnWyczyscFiltry, Qt::LeftButton);
    WaitForChart(chart);
    QCOMPARE(chart.Points().size(), 4);
    QVERIFY(!chart.BandShown());
    QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join(u'\n')));
  }

  void theChartDrawsOneUnitAndSaysWhichItLeftOut() {
    BoxWatch boxes;
    ReadRecordLines(
        "5;2024-06-28;10:00:05;105;U;P;7.00;7.00;0;kg;2;1\r\n"
        "4;2024-06-28;10:00:04;104;U;P;200.00;200.00;0;kg;2;1\r\n"
        "3;2024-06-28;10:00:03;103;U;P;150.00;150.00;0;g;2;1\r\n"
        "2;2024-06-28;10:00:02;102;U;P;2.50;2.50;0;kg;2;1\r\n"
        "1;2024-06-28;10:00:01;101;U;P;900.00;900.00;0;g;2;1\r\n");
    RecordChart& chart = ShownChart();
    QCOMPARE(chart.Title(), QStringLiteral("Masa netto [kg] w czasie; pominięte rekordy w innych jednostkach (g): 2"));
    QCOMPARE(chart.Points().size(), 3);

    window_->cbJednostka->setCurrentIndex(1);
    WaitForChart(chart);
    QCOMPARE(chart.Title(), QStringLiteral("Masa netto [g] w czasie"));
    QList<qreal> masses;
    for (const QPointF& point : chart.Points()) masses << point.y();
    QCOMPARE(masses, (QList<qreal>{900, 150}));

    QTest::mouseClick(window_->ENG, Qt::LeftButton);
    WaitForChart(chart);
    QCOMPARE(chart.Title(), QStringLiteral("Net mass [g] over time"));
    QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join(u'\n')));
  }

  void draggingOverTheChartZoomsAndARightClickGoesBack() {
    BoxWatch boxes;
    zefosim::Options options;
    options.records = 2000;
    OpenOverTcp(options);
    ReadFromScale();
    RecordChart& chart = ShownChart();
    const QDateTime from = chart.ShownFrom();
    const QDateTime to = chart.ShownTo();
    const qint64 whole = from.msecsTo(to);
    QVERIFY(whole > 0);

    DragOverChart(chart, 0.4, 0.7);
    WaitForChart(chart);
    QVERIFY2(chart.ShownFrom() > from && chart.ShownTo() < to,
             qPrintable(chart.ShownFrom().toString(Qt::ISODate) + " " + chart.ShownTo().toString(Qt::ISODate)));
    QVERIFY(chart.ShownFrom().msecsTo(chart.ShownTo()) < whole / 2);
    // Thinned again for the range in view: every point inside it.
    QVERIFY(!chart.Points().isEmpty());
    for (const QPointF& point : chart.Points()) {
      QVERIFY(point.x() >= static_cast<qreal>(chart.ShownFrom().toMSecsSinceEpoch()));
      QVERIFY(point.x() <= static_cast<qreal>(chart.ShownTo().toMSecsSinceEpoch()));
    }

    QTest::mouseClick(qobject_cast<QGraphicsView*>(chart.View())->viewport(), Qt::RightButton);
    WaitForChart(chart);
    QCOMPARE(chart.ShownFrom(), from);
    QCOMPARE(chart.ShownTo(), to);

    DragOverChart(chart, 0.2, 0.5);
    WaitForChart(chart);
    QVERIFY(chart.ShownFrom().msecsTo(chart.ShownTo()) < whole);
    QTest::mouseClick(window_->findChild<QPushButton*>(QStringLiteral("btnChartResetZoom")), Qt::LeftButton);
    WaitForChart(chart);
    QCOMPARE(chart.ShownFrom(), from);
    QCOMPARE(chart.ShownTo(), to);
    QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join(u'\n')));
  }

  void saveAsPngWritesAReadablePictureOrSaysWhyNot() {
    BoxWatch boxes;
    zefosim::Options options;
    options.records = 300;
    OpenOverTcp(options);
    ReadFromScale();
    // The archive's note comes last after a read; the save's note follows it.
    QTRY_VERIFY_WITH_TIMEOUT(window_->StatusMessage->text().startsWith(QStringLiteral("Zarchiwizowano")), kWaitMs);
    RecordChart& chart = ShownChart();
    auto* dialog = window_->findChild<QFileDialog*>(QStringLiteral("SaveChartDialog"));
    QTest::mouseClick(window_->findChild<QPushButton*>(QStringLiteral("btnChartSavePng")), Qt::LeftButton);
    QTRY_VERIFY(dialog->isVisible());
    const QString path = files_.filePath(QStringLiteral("chart.png"));
    dialog->selectFile(files_.filePath(QStringLiteral("chart")));
    QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
    QTRY_COMPARE(window_->StatusMessage->text(), QStringLiteral("Zapisano wykres do pliku %1").arg(path));
    QImageReader reader(path);
    QCOMPARE(reader.format(), QByteArray("png"));
    const QImage saved = reader.read();
    QVERIFY2(!saved.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(saved.size(), chart.View()->size() * chart.View()->devicePixelRatio());
    QVERIFY(SeriesColouredPixels(saved) > 0);
    QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join(u'\n')));

    // A folder that does not exist: the user is told where and why, and
    // nothing is left behind.
    const QString nowhere = files_.filePath(QStringLiteral("missing/chart.png"));
    QTest::mouseClick(window_->findChild<QPushButton*>(QStringLiteral("btnChartSavePng")), Qt::LeftButton);
    QTRY_VERIFY(dialog->isVisible());
    dialog->selectFile(nowhere);
    QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
    QTRY_COMPARE(boxes.texts.size(), 1);
    QVERIFY2(boxes.texts[0].startsWith(QStringLiteral("Nie udało się zapisać wykresu do pliku %1: ").arg(nowhere)),
             qPrintable(boxes.texts[0]));
    QVERIFY(!QFile::exists(nowhere));
    QVERIFY(!window_->StatusMessage->text().contains(nowhere));
  }

  void connectionThatNeverCompletesCanBeCancelled() {
    BoxWatch boxes;
    UnansweredListener listener;
    OpenOverTcp(listener.Port());
    PaintCounter paints;
    window_->StatusPanel0->installEventFilter(&paints);

    QTest::mouseClick(window_->btnOdczytaj, Qt::LeftButton);
    QCOMPARE(window_->PhaseText(), QStringLiteral("Łączenie…"));
    // The window keeps painting while the connection is attempted.
    const int before = paints.paints;
    QTRY_VERIFY_WITH_TIMEOUT(paints.paints > before, 10'000);
    QVERIFY(window_->btnStop->isVisible());
    // Still connecting after the system's first retry, a second later: the
    // address takes the attempt, it does not refuse it.
    QTRY_VERIFY_WITH_TIMEOUT(listener.AttemptOutstandingAfterARetry(), kWaitMs);
    QCOMPARE(window_->PhaseText(), QStringLiteral("Łączenie…"));

    QTest::mouseClick(window_->btnStop, Qt::LeftButton);
    QCOMPARE(window_->PhaseText(), QStringLiteral("Anulowano"));
    QVERIFY(!window_->btnStop->isVisible());
    // Read comes back once the library has let go of the attempt; nothing
    // about the cancelled attempt is reported.
    QTRY_VERIFY_WITH_TIMEOUT(window_->btnOdczytaj->isEnabled(), kWaitMs);
    QCOMPARE(window_->PhaseText(), QStringLiteral("Anulowano"));
    QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join(u'\n')));
  }
};

STARTUP_TEST_MAIN(WindowXvfbTest)

#include "window_xvfb_test.moc"
