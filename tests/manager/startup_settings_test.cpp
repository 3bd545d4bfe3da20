// Start-up state, stored settings and saving them, through whole windows.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTableView>
#include <QTest>
#include <QTimeEdit>

#include "ethernet_defaults.h"
#include "radio_group.h"
#include "startup_test_support.h"
#include "window_memory.h"

namespace {

using Values = QMap<QString, QString>;

const Values kFullStore = {
    {"COM_port", "12"},     {"COM_baudrate", "9600"}, {"COM_parity", "even"}, {"COM_bits", "7"},
    {"USB_device", "2"},    {"USB_baud", "57600"},    {"USB_bits", "8"},      {"USB_parity", "Odd"},
    {"Eth_ip", "10.0.0.9"}, {"Eth_port", "4001"},     {"Language", "PL"},
};

Values With(Values values, const QString& name, const QString& value) {
  values.insert(name, value);
  return values;
}

QString CheckedKind(const TMainForm& window) {
  if (window.COM->isChecked()) return QStringLiteral("COM");
  if (window.USB->isChecked()) return QStringLiteral("USB");
  if (window.Eth->isChecked()) return QStringLiteral("Eth");
  return QStringLiteral("none");
}

// The window's lists answered by the stand-in: COM3 and COM12, USB2 and USB1.
void ScriptPorts() {
  Stub::Reset();
  Stub::SetAnswer(0, "comports", "COM3\r\nCOM12\r\n");
  Stub::SetAnswer(1, "count", "2");
}

}  // namespace

class StartupSettingsTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { ReplaceStore({}); }

  void startsWithDefaultsWithoutStore() {
    RecordingPresenter messages;
    const auto window = OpenWindow(messages, RealScaleLibrary());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    QCOMPARE(window->windowTitle(), QStringLiteral("ZEFO Scale Manager v0.5"));
    QCOMPARE(window->size(), QSize(836, 588));
    QCOMPARE(window->btnOdczytaj->text(), QStringLiteral("Odczytaj"));
    QCOMPARE(window->GroupBox2->title(), QStringLiteral("Filtrowanie rekordów:"));
    for (QLabel* label : {window->lbLiczbaRekordow, window->lbTyp, window->lbNrSeryjny, window->lbDataProdukcji}) {
      QCOMPARE(label->text(), QStringLiteral("---"));
    }
    QVERIFY(!window->RecordTableActive());
    QVERIFY(window->DBGrid1->model() == nullptr || window->DBGrid1->model()->rowCount() == 0);
    QVERIFY(!window->btnCsvExport->isEnabled());
    QVERIFY(window->btnOdczytaj->isEnabled());
    QVERIFY(window->PhaseText().isEmpty());
    QCOMPARE(CheckedKind(*window), QStringLiteral("none"));
    QVERIFY(!window->COM_group->isVisible());
    QVERIFY(!window->Ethernet_group->isVisible());
    QVERIFY(!window->PanUstawienia->isVisible());
    QCOMPARE(window->ip->text(), QString::fromLatin1(kFactoryEthernetAddress));
    QCOMPARE(window->port->text(), QString::fromLatin1(kFactoryEthernetPort));
    QVERIFY(messages.messages.isEmpty());
    // Opening a window writes nothing.
    QVERIFY(StoredValues().isEmpty());
  }

  void fillsTheFixedListsWithoutSelection() {
    RecordingPresenter messages;
    const auto window = OpenWindow(messages, RealScaleLibrary());
    const QStringList rates = {"115200", "57600", "38400", "19200", "9600", "4800", "2400", "1200"};
    const QStringList parities = {"Even", "Odd", "None"};
    const QStringList dataBits = {"7", "8"};
    const QList<QPair<QComboBox*, QStringList>> lists = {
        {window->baudRate, rates}, {window->parity, parities}, {window->bits, dataBits}};
    for (const auto& [list, entries] : lists) {
      QStringList shown;
      for (int index = 0; index < list->count(); ++index) shown << list->itemText(index);
      QCOMPARE(shown, entries);
      QCOMPARE(list->currentIndex(), -1);
    }
  }

  void settingsPanelTogglesWithItsButton() {
    RecordingPresenter messages;
    const auto window = OpenWindow(messages, RealScaleLibrary());
    window->show();
    QCOMPARE(window->PanUstawienia->width(), 202);
    QCOMPARE(window->Panel1->height(), 145);
    for (bool shown : {true, false, true}) {
      QTest::mouseClick(window->btnUstawienia, Qt::LeftButton);
      QCOMPARE(window->PanUstawienia->isVisible(), shown);
    }
  }

  void layoutFollowsTheWindowSize() {
    RecordingPresenter messages;
    const auto window = OpenWindow(messages, RealScaleLibrary());
    window->show();
    window->btnUstawieniaClick();
    QApplication::processEvents();
    const QSize gridAtStart = window->DBGrid1->size();
    window->resize(1200, 800);
    QApplication::processEvents();
    // The table takes the extra room; the two panels keep their size.
    QCOMPARE(window->DBGrid1->width(), gridAtStart.width() + 1200 - 836);
    QCOMPARE(window->DBGrid1->height(), gridAtStart.height() + 800 - 588);
    QCOMPARE(window->Panel1->height(), 145);
    QCOMPARE(window->PanUstawienia->width(), 202);
    QCOMPARE(window->PanUstawienia->height(), window->gridSplitter_->height());
  }

  void settingsPanelShowsEveryTextWhole_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("kind");
    for (const char* language : {"PL", "ENG"}) {
      for (const char* kind : {"COM", "USB", "Ethernet"}) {
        QTest::addRow("%s, %s", language, kind) << language << kind;
      }
    }
  }

  // At the start size, with a device read and a port's path shown, no text
  // of the settings panel is cut off.
  void settingsPanelShowsEveryTextWhole() {
    QFETCH(QString, language);
    QFETCH(QString, kind);
    Stub::Reset();
    Stub::SetAnswer(0, "comports", "COM7\r\n");
    Stub::SetAnswer(0, "comportpaths", "COM7=/dev/ttyUSB0\r\n");
    Stub::SetAnswer(1, "count", "1");
    ReplaceStore({{"Language", language}, {"Last Used", kind}, {"COM_port", "7"}, {"USB_device", "1"}});
    RecordingPresenter messages;
    const auto window = OpenWindow(messages, StubScaleLibrary());
    window->show();
    window->btnUstawieniaClick();
    window->lbTyp->setText(QStringLiteral("ZS600"));
    window->lbNrSeryjny->setText(QStringLiteral("4107232"));
    window->lbDataProdukcji->setText(QStringLiteral("2023-05-17"));
    // A language switch lays the panel out again, as a read does.
    QTest::mouseClick(window->findChild<QWidget*>(language), Qt::LeftButton);
    QApplication::processEvents();
    QCOMPARE(window->size(), QSize(836, 588));
    if (kind == QLatin1String("COM")) QVERIFY(window->lbPortPath->isVisible());
    const QRect panel = window->PanUstawienia->rect();
    for (QWidget* control : window->PanUstawienia->findChildren<QWidget*>()) {
      if (!control->isVisible()) continue;
      if (!qobject_cast<QLabel*>(control) && !qobject_cast<QAbstractButton*>(control)) continue;
      const QString name = control->objectName();
      // A wrapping label shows its text on more lines instead.
      const auto* label = qobject_cast<QLabel*>(control);
      if (label == nullptr || !label->wordWrap())
        QVERIFY2(control->width() >= control->sizeHint().width(), qPrintable(name));
      const QRect shown(control->mapTo(window->PanUstawienia, QPoint(0, 0)), control->size());
      QVERIFY2(shown.left() >= panel.left() && shown.right() <= panel.right(), qPrintable(name));
    }
    QVERIFY(window->DBGrid1->width() > 0);
  }

  void restoresStoredSettings_data() {
    QTest::addColumn<QString>("lastUsed");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("groupTitle");
    QTest::addColumn<QString>("portShown");
    QTest::addColumn<QString>("baud");
    QTest::addColumn<QString>("dataBits");
    QTest::addColumn<QString>("parityShown");
    // The stored parity "even" is matched without regard to case.
    QTest::newRow("COM") << "COM"
                         << "COM"
                         << "COM"
                         << "COM12"
                         << "9600"
                         << "7"
                         << "Even";
    QTest::newRow("USB") << "USB"
                         << "USB"
                         << "USB"
                         << "USB2"
                         << "57600"
                         << "8"
                         << "Odd";
    QTest::newRow("Ethernet") << "Ethernet"
                              << "Eth"
                              << ""
                              << ""
                              << ""
                              << ""
                              << "";
  }

  void restoresStoredSettings() {
    QFETCH(QString, lastUsed);
    QFETCH(QString, kind);
    QFETCH(QString, groupTitle);
    QFETCH(QString, portShown);
    QFETCH(QString, baud);
    QFETCH(QString, dataBits);
    QFETCH(QString, parityShown);
    ReplaceStore(With(kFullStore, "Last Used", lastUsed));
    ScriptPorts();
    RecordingPresenter messages;
    const auto window = OpenWindow(messages, StubScaleLibrary());
    window->show();
    window->btnUstawieniaClick();

    QCOMPARE(CheckedKind(*window), kind);
    QCOMPARE(window->ComPortName, QStringLiteral("COM12"));
    QCOMPARE(window->UsbDeviceName, QStringLiteral("USB2"));
    QCOMPARE(window->ip->text(), QStringLiteral("10.0.0.9"));
    QCOMPARE(window->port->text(), QStringLiteral("4001"));
    QCOMPARE(window->COM_group->isVisible(), !groupTitle.isEmpty());
    QCOMPARE(window->Ethernet_group->isVisible(), groupTitle.isEmpty());
    if (groupTitle.isEmpty()) return;
    QCOMPARE(window->COM_group->title(), groupTitle);
    QComboBox* portList = kind == "COM" ? window->availCom : window->availUSB;
    QVERIFY(portList->isVisible());
    QCOMPARE(portList->currentText(), portShown);
    QCOMPARE(window->baudRate->currentText(), baud);
    QCOMPARE(window->bits->currentText(), dataBits);
    QCOMPARE(window->parity->currentText(), parityShown);
  }

  void onlyExactLastUsedChoosesAKind_data() {
    QTest::addColumn<QString>("lastUsed");
    QTest::addColumn<QString>("kind");
    QTest::newRow("COM") << "COM"
                         << "COM";
    QTest::newRow("USB") << "USB"
                         << "USB";
    QTest::newRow("Ethernet") << "Ethernet"
                              << "Eth";
    QTest::newRow("lower-case com") << "com"
                                    << "none";
    QTest::newRow("lower-case ethernet") << "ethernet"
                                         << "none";
    QTest::newRow("blank before") << " COM"
                                  << "none";
    QTest::newRow("Eth") << "Eth"
                         << "none";
    QTest::newRow("empty") << ""
                           << "none";
  }

  void onlyExactLastUsedChoosesAKind() {
    QFETCH(QString, lastUsed);
    QFETCH(QString, kind);
    ReplaceStore({{"Last Used", lastUsed}});
    RecordingPresenter messages;
    const auto window = OpenWindow(messages, RealScaleLibrary());
    window->show();
    QCOMPARE(CheckedKind(*window), kind);
    if (kind == "none") {
      QVERIFY(!window->COM_group->isVisible());
      QVERIFY(!window->Ethernet_group->isVisible());
    }
  }

  void presentStoreWithoutAddressEmptiesTheFields_data() {
    QTest::addColumn<Values>("store");
    QTest::newRow("only Last Used") << Values{{"Last Used", "Ethernet"}};
    QTest::newRow("only a COM value") << Values{{"COM_bits", "8"}};
    QTest::newRow("empty address") << Values{{"Eth_ip", ""}, {"Eth_port", ""}};
  }

  void presentStoreWithoutAddressEmptiesTheFields() {
    QFETCH(Values, store);
    ReplaceStore(store);
    RecordingPresenter messages;
    const auto window = OpenWindow(messages, RealScaleLibrary());
    QCOMPARE(window->ip->text(), QString());
    QCOMPARE(window->port->text(), QString());
  }

  void valueNamesMatchWithoutRegardToCase_data() {
    QTest::addColumn<QString>("bitsName");
    QTest::addColumn<QString>("parityName");
    QTest::newRow("as saved") << "USB_bits"
                              << "USB_parity";
    QTest::newRow("as read at start-up") << "USB_Bits"
                                         << "USB_Parity";
    QTest::newRow("shouting") << "USB_BITS"
                              << "usb_PARITY";
  }

  void valueNamesMatchWithoutRegardToCase() {
    QFETCH(QString, bitsName);
    QFETCH(QString, parityName);
    ReplaceStore({{"last used", "USB"}, {bitsName, "7"}, {parityName, "None"}, {"usb_BAUD", "4800"}});
    ScriptPorts();
    RecordingPresenter messages;
    const auto window = OpenWindow(messages, StubScaleLibrary());
    QCOMPARE(window->UsbBits, QStringLiteral("7"));
    QCOMPARE(window->UsbParity, QStringLiteral("None"));
    QCOMPARE(window->UsbBaud, QStringLiteral("4800"));

    // Saving writes the same values again, not a second spelling of them.
    window->bits->setCurrentText(QStringLiteral("8"));
    window->ZastosujClick();
    const Values stored = StoredValues();
    QCOMPARE(stored.value(bitsName), QStringLiteral("8"));
    QCOMPARE(stored.size(), 5);
  }

  // The scale text encoding is saved when the user picks one, and only one
  // this system can convert.
  void savesTheScaleTextEncodingTheUserPicks() {
    ReplaceStore(kFullStore);
    ScriptPorts();
    RecordingPresenter messages;
    const auto window = OpenWindow(messages, StubScaleLibrary());
    QCOMPARE(window->cbKodowanie->currentText(), QStringLiteral("auto"));
    window->Eth->setChecked(true);
    window->cbKodowanie->setCurrentText(QStringLiteral("Windows-1250"));
    window->ZastosujClick();
    QCOMPARE(StoredValues().value(QStringLiteral("Scale text encoding")), QStringLiteral("windows-1250"));
    QVERIFY(messages.messages.isEmpty());

    window->cbKodowanie->setCurrentText(QStringLiteral("no-such-encoding"));
    window->ZastosujClick();
    QCOMPARE(StoredValues().value(QStringLiteral("Scale text encoding")), QStringLiteral("windows-1250"));
    QCOMPARE(messages.messages.size(), 1);
    QCOMPARE(window->cbKodowanie->currentText(), QStringLiteral("windows-1250"));
  }

  void savesOnlyTheChosenKind_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<Values>("written");
    QTest::addColumn<QString>("statusLine");
    QTest::newRow("COM") << "COM"
                         << Values{{"Last Used", "COM"},
                                   {"COM_port", "3"},
                                   {"COM_baudrate", "19200"},
                                   {"COM_parity", "Odd"},
                                   {"COM_bits", "8"}}
                         << "Zapisano ustawienia połączenia COM";
    QTest::newRow("USB") << "USB"
                         << Values{{"Last Used", "USB"},
                                   {"USB_device", "1"},
                                   {"USB_baud", "19200"},
                                   {"USB_parity", "Odd"},
                                   {"USB_bits", "8"}}
                         << "Zapisano ustawienia połączenia USB";
    QTest::newRow("Ethernet") << "Eth"
                              << Values{{"Last Used", "Ethernet"}, {"Eth_ip", "127.0.0.1"}, {"Eth_port", "5001"}}
                              << "Zapisano ustawienia połączenia Ethernet";
    QTest::newRow("none") << "none" << Values{} << "";
  }

  void savesOnlyTheChosenKind() {
    QFETCH(QString, kind);
    QFETCH(Values, written);
    QFETCH(QString, statusLine);
    ReplaceStore(kFullStore);
    ScriptPorts();
    RecordingPresenter messages;
    const auto window = OpenWindow(messages, StubScaleLibrary());
    if (kind == "COM") window->COM->setChecked(true);
    if (kind == "USB") window->USB->setChecked(true);
    if (kind == "Eth") window->Eth->setChecked(true);
    window->availCom->setCurrentText(QStringLiteral("COM3"));
    window->availUSB->setCurrentText(QStringLiteral("USB1"));
    window->baudRate->setCurrentText(QStringLiteral("19200"));
    window->parity->setCurrentText(QStringLiteral("Odd"));
    window->bits->setCurrentText(QStringLiteral("8"));
    window->ip->setText(QStringLiteral("127.0.0.1"));
    window->port->setText(QStringLiteral("5001"));

    window->ZastosujClick();

    Values expected = kFullStore;
    for (auto value = written.begin(); value != written.end(); ++value) expected.insert(value.key(), value.value());
    QCOMPARE(StoredValues(), expected);
    QVERIFY(messages.messages.isEmpty());
    QCOMPARE(window->StatusMessage->text(), statusLine);
  }

  void windowPlaceAndFilterSurviveARestart() {
    RecordingPresenter messages;
    const QDateTime from(QDate(2024, 6, 28), QTime(7, 30, 15));
    {
      const auto window = OpenWindow(messages, StubScaleLibrary());
      window->show();
      window->resize(900, 640);
      window->chbDataOd->setChecked(true);
      window->dtpDataOd->setDate(from.date());
      window->dtpCzasOd->setTime(from.time());
      window->rgMasa->SetItemIndex(2);
      window->leMasaOd->setText(QStringLiteral("1,5"));
      window->leProdukt->setText(QStringLiteral("MĄKA 'A'"));
      window->leIDdo->setText(QStringLiteral("99"));
      QVERIFY(window->close());
    }
    // The window's memory is no connection setting: the defaults stay.
    QVERIFY(!StoredValues().contains(QStringLiteral("Eth_ip")));
    const auto restarted = OpenWindow(messages, StubScaleLibrary());
    QCOMPARE(restarted->ip->text(), QString::fromLatin1(kFactoryEthernetAddress));
    QCOMPARE(restarted->size(), QSize(900, 640));
    QVERIFY(restarted->chbDataOd->isChecked());
    QCOMPARE(QDateTime(restarted->dtpDataOd->date(), restarted->dtpCzasOd->time()), from);
    QVERIFY(!restarted->chbDataDo->isChecked());
    QCOMPARE(restarted->rgMasa->ItemIndex(), 2);
    QCOMPARE(restarted->leMasaOd->text(), QStringLiteral("1,5"));
    QCOMPARE(restarted->leProdukt->text(), QStringLiteral("MĄKA 'A'"));
    QCOMPARE(restarted->leIDdo->text(), QStringLiteral("99"));
    QCOMPARE(restarted->leIDod->text(), QString());
    QVERIFY(messages.messages.isEmpty());
  }

  void keptColumnWidthsFitOnlyTheirGrid_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QList<int>>("widths");
    QTest::newRow("as many as the grid") << "50,120,80" << 3 << QList<int>{50, 120, 80};
    QTest::newRow("another grid") << "50,120,80" << 4 << QList<int>{};
    QTest::newRow("a word") << "50,wide,80" << 3 << QList<int>{};
    QTest::newRow("no width") << "50,0,80" << 3 << QList<int>{};
    QTest::newRow("wider than a screen") << "50,100000,80" << 3 << QList<int>{};
    QTest::newRow("nothing stored") << "" << 3 << QList<int>{};
  }

  void keptColumnWidthsFitOnlyTheirGrid() {
    QFETCH(QString, stored);
    QFETCH(int, columns);
    QFETCH(QList<int>, widths);
    ReplaceStore({{QStringLiteral("Window/Column_widths"), stored}});
    QCOMPARE(WindowMemory::KeptColumnWidths(columns), widths);
  }

  void savesEmptyPortWhenNoneIsSelected() {
    ScriptPorts();
    RecordingPresenter messages;
    const auto window = OpenWindow(messages, StubScaleLibrary());
    window->COM->setChecked(true);
    QCOMPARE(window->availCom->currentIndex(), -1);
    window->ZastosujClick();
    QCOMPARE(StoredValues().value("COM_port", "missing"), QString());
  }

  void ethernetChoiceSurvivesARestart() {
    RecordingPresenter messages;
    {
      const auto window = OpenWindow(messages, RealScaleLibrary());
      QTest::mouseClick(window->btnUstawienia, Qt::LeftButton);
      window->Eth->click();
      window->ip->setText(QStringLiteral("127.0.0.1"));
      window->port->clear();
      QTest::keyClicks(window->port, QStringLiteral("40x01"));  // digits only
      QCOMPARE(window->port->text(), QStringLiteral("4001"));
      QTest::mouseClick(window->Zastosuj, Qt::LeftButton);
    }
    const auto restarted = OpenWindow(messages, RealScaleLibrary());
    restarted->show();
    restarted->btnUstawieniaClick();
    QCOMPARE(CheckedKind(*restarted), QStringLiteral("Eth"));
    QVERIFY(restarted->Ethernet_group->isVisible());
    QVERIFY(!restarted->COM_group->isVisible());
    QCOMPARE(restarted->ip->text(), QStringLiteral("127.0.0.1"));
    QCOMPARE(restarted->port->text(), QStringLiteral("4001"));
    QVERIFY(messages.messages.isEmpty());
  }

  void kindSwitchPutsBackStartupValues() {
    ReplaceStore(With(kFullStore, "Last Used", "COM"));
    ScriptPorts();
    RecordingPresenter messages;
    const auto window = OpenWindow(messages, StubScaleLibrary());
    window->baudRate->setCurrentText(QStringLiteral("1200"));
    window->USB->setChecked(true);
    QCOMPARE(window->baudRate->currentText(), QStringLiteral("57600"));
    window->COM->setChecked(true);
    QCOMPARE(window->baudRate->currentText(), QStringLiteral("9600"));
    QCOMPARE(window->parity->currentText(), QStringLiteral("Even"));
  }

  void handsTheChosenSettingsToTheLibrary_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("log");
    QTest::newRow("COM") << "COM"
                         << "kind=0\nCOM=12\nparity=E\nbits=7\nbaud=9600\n";
    QTest::newRow("USB") << "USB"
                         << "kind=1\ndevice=2\nbaud=57600\nbits=8\nparity=O\n";
    QTest::newRow("Ethernet") << "Ethernet"
                              << "kind=2\nip=10.0.0.9\nport=4001\n";
    QTest::newRow("none") << ""
                          << "";
  }

  void handsTheChosenSettingsToTheLibrary() {
    QFETCH(QString, kind);
    QFETCH(QString, log);
    Stub::Reset();
    Stub::SetAnswer(0, "comports", "COM12\r\n");
    Stub::SetAnswer(1, "count", "2");
    ReplaceStore(With(kFullStore, "Last Used", kind));
    RecordingPresenter messages;
    const auto window = OpenWindow(messages, StubScaleLibrary());
    Stub::Reset();
    window->ApplyDeviceSettings();
    QCOMPARE(Stub::Log(), log);
    QVERIFY(messages.messages.isEmpty());
  }

  void firstStartHandsOverTheFactoryLineSettings_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("log");
    QTest::newRow("COM") << "COM"
                         << "kind=0\nCOM=\nparity=N\nbits=8\nbaud=9600\n";
    QTest::newRow("USB") << "USB"
                         << "kind=1\ndevice=\nbaud=9600\nbits=8\nparity=N\n";
  }

  void firstStartHandsOverTheFactoryLineSettings() {
    QFETCH(QString, kind);
    QFETCH(QString, log);
    RecordingPresenter messages;
    const auto window = OpenWindow(messages, StubScaleLibrary());
    window->findChild<QRadioButton*>(kind == QLatin1String("COM") ? "COM" : "USB")->setChecked(true);
    QCOMPARE(window->baudRate->currentText(), QStringLiteral("9600"));
    QCOMPARE(window->bits->currentText(), QStringLiteral("8"));
    QCOMPARE(window->parity->currentText(), QStringLiteral("None"));
    Stub::Reset();
    window->ApplyDeviceSettings();
    QCOMPARE(Stub::Log(), log);
  }

  void failedHandOverShowsItsMessageAndStops_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("text");
    QTest::newRow("Polish") << "PL"
                            << "Błąd ustawień urządzenia.";
    QTest::newRow("English") << "ENG"
                             << "failed to set device";
  }

  void failedHandOverShowsItsMessageAndStops() {
    QFETCH(QString, language);
    QFETCH(QString, text);
    ReplaceStore(With(With(kFullStore, "Last Used", "Ethernet"), "Language", language));
    Stub::Reset();
    Stub::FailParameter("ip");
    RecordingPresenter messages;
    const auto window = OpenWindow(messages, StubScaleLibrary());
    window->ApplyDeviceSettings();
    QCOMPARE(Stub::Log().endsWith(QStringLiteral("kind=2\n")), true);
    QCOMPARE(messages.messages.size(), 1);
    QCOMPARE(messages.messages[0].caption, QStringLiteral("ZEFO Scale Manager"));
    QCOMPARE(messages.messages[0].text, text);
  }
};

STARTUP_TEST_MAIN(StartupSettingsTest)
#include "startup_settings_test.moc"
