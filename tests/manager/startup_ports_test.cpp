// Port detection: the lists the library's answers give, and the selection
// kept across a refresh.
#include <pty.h>
#include <unistd.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "startup_test_support.h"

namespace {

QStringList Entries(const QComboBox* list) {
  QStringList entries;
  for (int index = 0; index < list->count(); ++index) entries << list->itemText(index);
  return entries;
}

// A pseudo-terminal pair, closed at the end of the test.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    char name[256] = {};
    if (openpty(&controller_, &device_, name, nullptr, nullptr) == 0) path_ = QString::fromLocal8Bit(name);
  }
  ~PseudoTerminal() {
    if (path_.isEmpty()) return;
    close(controller_);
    close(device_);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;
  QString Path() const { return path_; }

 private:
  int controller_ = -1;
  int device_ = -1;
  QString path_;
};

}  // namespace

class StartupPortsTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    ReplaceStore({});
    Stub::Reset();
  }

  void listsNamedComPortsWithTheirPaths() {
    PseudoTerminal terminal;
    QVERIFY(!terminal.Path().isEmpty());
    qputenv("ZEFOSCALE_COMPORTS",
            QStringLiteral("COM7=%1,COM250=/nonexistent/zefo-port").arg(terminal.Path()).toLocal8Bit());
    ReplaceStore({{"Last Used", "COM"}, {"COM_port", "7"}});
    RecordingPresenter messages;
    const auto window = OpenWindow(messages, RealScaleLibrary());
    window->show();
    window->btnUstawieniaClick();
    qunsetenv("ZEFOSCALE_COMPORTS");

    QVERIFY(Entries(window->availCom).contains(QStringLiteral("COM7")));
    QVERIFY(!Entries(window->availCom).contains(QStringLiteral("COM250")));  // no such device
    QCOMPARE(window->availCom->currentText(), QStringLiteral("COM7"));
    QCOMPARE(window->availCom->currentData(Qt::ToolTipRole).toString(), terminal.Path());
    QCOMPARE(window->lbPortPath->text(), terminal.Path());
    QVERIFY(window->lbPortPath->isVisible());
    // The real library has no USB driver here: no devices, no message.
    QCOMPARE(window->availUSB->count(), 0);
    QVERIFY(messages.messages.isEmpty());
  }

  void fillsTheListsFromTheAnswers_data() {
    QTest::addColumn<QByteArray>("count");
    QTest::addColumn<QByteArray>("comports");
    QTest::addColumn<QStringList>("usbEntries");
    QTest::addColumn<QStringList>("comEntries");
    const QByteArray none;  // a null answer
    QTest::newRow("three devices, two ports") << QByteArray("3") << QByteArray("COM1\r\nCOM4\r\n")
                                              << QStringList{"USB3", "USB2", "USB1"} << QStringList{"COM1", "COM4"};
    QTest::newRow("last port without line end is lost")
        << QByteArray("1") << QByteArray("COM1\r\nCOM4") << QStringList{"USB1"} << QStringList{"COM1"};
    QTest::newRow("library's order kept")
        << QByteArray("0") << QByteArray("COM9\r\nCOM2\r\n") << QStringList{} << QStringList{"COM9", "COM2"};
    QTest::newRow("no device list") << QByteArray("?") << QByteArray("") << QStringList{} << QStringList{};
    QTest::newRow("null answers") << none << none << QStringList{} << QStringList{};
    QTest::newRow("not a number") << QByteArray("two") << QByteArray("\r\n") << QStringList{} << QStringList{""};
    QTest::newRow("negative") << QByteArray("-2") << QByteArray("COM1\r\n") << QStringList{} << QStringList{"COM1"};
  }

  void fillsTheListsFromTheAnswers() {
    QFETCH(QByteArray, count);
    QFETCH(QByteArray, comports);
    QFETCH(QStringList, usbEntries);
    QFETCH(QStringList, comEntries);
    Stub::SetAnswer(1, "count", count.isNull() ? nullptr : count.constData());
    Stub::SetAnswer(0, "comports", comports.isNull() ? nullptr : comports.constData());
    RecordingPresenter messages;
    const auto window = OpenWindow(messages, StubScaleLibrary());
    QCOMPARE(Entries(window->availUSB), usbEntries);
    QCOMPARE(Entries(window->availCom), comEntries);
    QVERIFY(messages.messages.isEmpty());
  }

  void absurdDeviceCountIsBounded() {
    Stub::SetAnswer(1, "count", "2000000000");
    RecordingPresenter messages;
    const auto window = OpenWindow(messages, StubScaleLibrary());
    QCOMPARE(window->availUSB->count(), 127);
    QCOMPARE(window->availUSB->itemText(0), QStringLiteral("USB127"));
  }

  void failingDetectionIsShownAndTheOtherKindStillListed_data() {
    QTest::addColumn<QString>("failing");
    QTest::addColumn<QStringList>("usbEntries");
    QTest::addColumn<QStringList>("comEntries");
    QTest::addColumn<QString>("shown");
    QTest::newRow("USB") << "count" << QStringList{} << QStringList{"COM1", "COM3"}
                         << "Nie udało się wykryć urządzeń USB:\nscripted failure";
    QTest::newRow("serial") << "comports" << QStringList{"USB2", "USB1"} << QStringList{}
                            << "Nie udało się wykryć portów COM:\nscripted failure";
  }

  void failingDetectionIsShownAndTheOtherKindStillListed() {
    QFETCH(QString, failing);
    QFETCH(QStringList, usbEntries);
    QFETCH(QStringList, comEntries);
    QFETCH(QString, shown);
    Stub::SetAnswer(1, "count", "2");
    Stub::SetAnswer(0, "comports", "COM1\r\nCOM3\r\n");
    Stub::FailParameter(failing.toLatin1().constData());
    RecordingPresenter messages;
    // At start-up the window still opens.
    const auto window = OpenWindow(messages, StubScaleLibrary());
    QCOMPARE(Entries(window->availUSB), usbEntries);
    QCOMPARE(Entries(window->availCom), comEntries);
    QCOMPARE(messages.messages.size(), 1);
    QCOMPARE(messages.messages[0].text, shown);
    QCOMPARE(messages.messages[0].icon, MessagePresenter::Icon::Warning);
    // And again when the user asks.
    window->btnRefreshClick();
    QCOMPARE(messages.messages.size(), 2);
    QCOMPARE(Entries(window->availCom), comEntries);
  }

  void asksEachKindForItsListAndEndsOnSerial() {
    Stub::SetAnswer(1, "count", "1");
    RecordingPresenter messages;
    const auto window = OpenWindow(messages, StubScaleLibrary());
    Stub::Reset();
    window->btnRefreshClick();
    QCOMPARE(Stub::Log(), QStringLiteral("kind=1\nkind=0\n"));
  }

  void pathsShowOnlyWhereKnown() {
    Stub::SetAnswer(0, "comports", "COM1\r\nCOM2\r\n");
    Stub::SetAnswer(0, "comportpaths", "COM1=/dev/ttyS0\r\n");
    RecordingPresenter messages;
    const auto window = OpenWindow(messages, StubScaleLibrary());
    window->show();
    window->btnUstawieniaClick();
    window->COM->setChecked(true);
    const QList<QPair<QString, QString>> shown = {{"COM1", "/dev/ttyS0"}, {"COM2", ""}};
    for (const auto& [name, path] : shown) {
      window->availCom->setCurrentText(name);
      QCOMPARE(window->lbPortPath->text(), path);
      QCOMPARE(window->lbPortPath->isVisible(), !path.isEmpty());
    }
    window->USB->setChecked(true);
    QVERIFY(!window->lbPortPath->isVisible());
  }

  void refreshKeepsTheSelectionWhilePresent_data() {
    QTest::addColumn<QByteArray>("portsAfter");
    QTest::addColumn<QString>("selectedAfter");
    QTest::newRow("still there") << QByteArray("COM1\r\nCOM4\r\n") << "COM4";
    QTest::newRow("moved in the list") << QByteArray("COM4\r\nCOM9\r\n") << "COM4";
    QTest::newRow("gone") << QByteArray("COM1\r\n") << "";
  }

  void refreshKeepsTheSelectionWhilePresent() {
    QFETCH(QByteArray, portsAfter);
    QFETCH(QString, selectedAfter);
    Stub::SetAnswer(0, "comports", "COM1\r\nCOM4\r\n");
    Stub::SetAnswer(1, "count", "2");
    ReplaceStore({{"Last Used", "COM"}, {"COM_baudrate", "9600"}, {"COM_bits", "8"}, {"COM_parity", "None"}});
    RecordingPresenter messages;
    const auto window = OpenWindow(messages, StubScaleLibrary());
    window->availCom->setCurrentText(QStringLiteral("COM4"));
    window->availUSB->setCurrentText(QStringLiteral("USB1"));
    window->baudRate->setCurrentText(QStringLiteral("4800"));

    Stub::SetAnswer(0, "comports", portsAfter.constData());
    QTest::mouseClick(window->btnRefresh, Qt::LeftButton);

    QCOMPARE(window->availCom->currentText(), selectedAfter);
    QCOMPARE(window->availUSB->currentText(), QStringLiteral("USB1"));
    // The chosen kind and the line settings are not touched.
    QVERIFY(window->COM->isChecked());
    QCOMPARE(window->baudRate->currentText(), QStringLiteral("4800"));
    QCOMPARE(window->bits->currentText(), QStringLiteral("8"));
    QCOMPARE(window->parity->currentText(), QStringLiteral("None"));
  }

  void storedPortThatIsMissingSelectsNothing_data() {
    QTest::addColumn<QString>("storedPort");
    QTest::addColumn<QString>("selected");
    QTest::newRow("found") << "12"
                           << "COM12";
    QTest::newRow("not found") << "13"
                               << "";
    QTest::newRow("empty") << ""
                           << "";
  }

  void storedPortThatIsMissingSelectsNothing() {
    QFETCH(QString, storedPort);
    QFETCH(QString, selected);
    Stub::SetAnswer(0, "comports", "com12\r\nCOM1\r\n");
    ReplaceStore({{"COM_port", storedPort}});
    RecordingPresenter messages;
    const auto window = OpenWindow(messages, StubScaleLibrary());
    // Matched without regard to case: the library's "com12" is COM12.
    QCOMPARE(window->availCom->currentText().toUpper(), selected);
  }

  void refreshIsRefusedWhileAReadRuns() {
    RecordingPresenter messages;
    const auto window = OpenWindow(messages, StubScaleLibrary());
    for (bool reading : {true, false, true, false}) {
      window->btnOdczytaj->setEnabled(!reading);
      QCOMPARE(window->btnRefresh->isEnabled(), !reading);
    }
  }

  void listsTheUsbDevicesOfTheDriver() {
    // The real library with the stand-in driver and its two devices.
    qputenv("ZEFOSCALE_FTD2XX", ZEFO_FAKE_FTD2XX);
    qputenv("ZEFO_FAKE_D2XX_DEVICES", "2");
    RecordingPresenter messages;
    const auto window = OpenWindow(messages, RealScaleLibrary());
    qunsetenv("ZEFOSCALE_FTD2XX");
    qunsetenv("ZEFO_FAKE_D2XX_DEVICES");
    QCOMPARE(Entries(window->availUSB), (QStringList{"USB2", "USB1"}));
    QVERIFY(messages.messages.isEmpty());
  }
};

STARTUP_TEST_MAIN(StartupPortsTest)
#include "startup_ports_test.moc"
