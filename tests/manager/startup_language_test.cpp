// The interface language: the text table, relabelling and the stored choice.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

#include "radio_group.h"
#include "startup_test_support.h"
#include "ui_texts.h"

namespace {

// Every window text that comes from the table, by object name and key.
struct Caption {
  const char* objectName;
  const char* key;
};
const Caption kCaptions[] = {
    {"GroupBox2", "filterHeader"},
    {"gbDataCzas", "dateTimeHeader"},
    {"rgMasa", "mass"},
    {"GroupBox3", "database"},
    {"leProduktLabel", "prod"},
    {"leUzytkownikLabel", "user"},
    {"leMasaOdLabel", "from"},
    {"chbDataOd", "from"},
    {"chbDataDo", "to"},
    {"leMasaDoLabel", "to"},
    {"Label5", "nrOfRecs"},
    {"btnUstawienia", "settings"},
    {"btnOdczytaj", "read"},
    {"btnCsvExport", "exportToCSV"},
    {"leIDdoLabel", "to"},
    {"leIDodLabel", "from"},
    {"GroupBox1", "devInfo"},
    {"Polaczenie", "conn"},
    {"Rodzaj", "connKinds"},
    {"Label1", "type"},
    {"Label2", "nrSer"},
    {"Label3", "prodDate"},
    {"Label6", "baudrate"},
    {"Label7", "bits"},
    {"Label8", "parity"},
    {"Label9", "ipAdrr"},
    {"Zastosuj", "saveSet"},
    {"btnRefresh", "refresh"},
};

QString ShownText(const TMainForm& window, const char* objectName) {
  QObject* control = window.findChild<QObject*>(QString::fromLatin1(objectName));
  if (auto* group = qobject_cast<QGroupBox*>(control)) return group->title();
  if (auto* label = qobject_cast<QLabel*>(control)) return label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text();
  return QStringLiteral("<no control %1>").arg(QString::fromLatin1(objectName));
}

QString TextOf(const TextTable& table, const char* key) {
  return table[static_cast<std::size_t>(TextKeys().indexOf(QString::fromLatin1(key)))];
}

}  // namespace

class StartupLanguageTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { ReplaceStore({}); }

  void tableHoldsFortySevenKeysInOrder() {
    QCOMPARE(TextKeys().size(), 47);
    QCOMPARE(TextKeys().first(), QStringLiteral("NoDLLExec"));
    QCOMPARE(TextKeys().indexOf(QStringLiteral("nrSer")), 36);
    QCOMPARE(TextKeys().last(), QStringLiteral("refresh"));
    for (const TextTable* table : {&PolishTexts(), &EnglishTexts()}) {
      for (const QString& text : *table) QVERIFY(!text.isEmpty());
    }
  }

  void lookupIgnoresCase_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("english");
    QTest::newRow("exact") << "connErr"
                           << "Couldn't connect!";
    QTest::newRow("upper") << "CONNERR"
                           << "Couldn't connect!";
    QTest::newRow("four blanks kept") << "nrser"
                                      << "    Serial Nr:";
    QTest::newRow("one letter") << "y"
                                << "Yes";
    QTest::newRow("unknown") << "nothing"
                             << "";
  }

  void lookupIgnoresCase() {
    QFETCH(QString, key);
    QFETCH(QString, english);
    UseTexts(EnglishTexts());
    QCOMPARE(UiText(key), english);
    UseTexts(PolishTexts());
  }

  // Texts the read, filter and save code shows, in both languages.
  void messageTextsAreExact_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("polish");
    QTest::addColumn<QString>("english");
    QTest::newRow("error") << "error"
                           << "Błąd!"
                           << "Error!";
    QTest::newRow("success") << "success"
                             << "Sukces!"
                             << "Success!";
    QTest::newRow("parse") << "parse"
                           << "Parsowanie"
                           << "Parsing";
    QTest::newRow("reading") << "reading"
                             << "Odczyt"
                             << "Reading";
    QTest::newRow("connErr") << "connErr"
                             << "Nie udało się połączyć!"
                             << "Couldn't connect!";
    QTest::newRow("forbiddenCharInfo") << "forbiddenCharInfo"
                                       << "W tym polu można wprowadzać tylko cyfry i znak dziesiętny."
                                       << "This field accepts only digits and decimal character";
    QTest::newRow("failDevSet") << "failDevSet"
                                << "Błąd ustawień urządzenia."
                                << "failed to set device";
    QTest::newRow("failRegSave") << "failRegSave"
                                 << "Błąd zapisu ustawień do rejestru"
                                 << "Failed to save settings in registry";
    QTest::newRow("Y") << "Y"
                       << "Tak"
                       << "Yes";
    QTest::newRow("N") << "N"
                       << "Nie"
                       << "No";
    QTest::newRow("dateTime") << "dateTime"
                              << "Data_Czas"
                              << "Date_Time";
    QTest::newRow("Nr") << "Nr"
                        << "Numer"
                        << "Number";
    QTest::newRow("userID") << "userID"
                            << "ID_uzytkownika"
                            << "UserID";
    QTest::newRow("prodID") << "prodID"
                            << "ID_produktu"
                            << "ProductID";
    QTest::newRow("unit") << "unit"
                          << "Jednostka"
                          << "Unit";
    QTest::newRow("stb") << "stb"
                         << "Stabilnosc"
                         << "Stability";
  }

  void messageTextsAreExact() {
    QFETCH(QString, key);
    QFETCH(QString, polish);
    QFETCH(QString, english);
    const QByteArray name = key.toLatin1();
    QCOMPARE(TextOf(PolishTexts(), name.constData()), polish);
    QCOMPARE(TextOf(EnglishTexts(), name.constData()), english);
  }

  void flagsRelabelEveryText_data() {
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("english");
    QTest::newRow("ENG") << "ENG"
                         << "ENG" << true;
    QTest::newRow("PL") << "PL"
                        << "PL" << false;
  }

  void flagsRelabelEveryText() {
    QFETCH(QString, flag);
    QFETCH(QString, stored);
    QFETCH(bool, english);
    // Start in the other language, so every caption has to change.
    ReplaceStore({{"Language", english ? "PL" : "ENG"}});
    RecordingPresenter messages;
    const auto window = OpenWindow(messages, RealScaleLibrary());
    QTest::mouseClick(window->findChild<QWidget*>(flag), Qt::LeftButton);

    const TextTable& table = english ? EnglishTexts() : PolishTexts();
    for (const Caption& caption : kCaptions) {
      QCOMPARE(ShownText(*window, caption.objectName), TextOf(table, caption.key));
    }
    QCOMPARE(window->rgMasa->Items(),
             QStringList({TextOf(table, "net"), TextOf(table, "gross"), TextOf(table, "tare")}));
    QCOMPARE(window->rgMasa->ItemIndex(), 0);
    QCOMPARE(StoredValues().value("Language"), stored);
    if (english) QCOMPARE(window->Label2->text(), QStringLiteral("    Serial Nr:"));
    // Texts outside the table stay as they are.
    QCOMPARE(window->GroupBox4->title(), QStringLiteral("RecID:"));
    QCOMPARE(window->Label4->text(), QStringLiteral("Port"));
    QCOMPARE(window->Eth->text(), QStringLiteral("Ethernet"));
    QCOMPARE(window->windowTitle(), QStringLiteral("ZEFO Scale Manager v0.5"));
  }

  void onlyExactStoredEngChoosesEnglish_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("readCaption");
    QTest::newRow("ENG") << "ENG"
                         << "Read";
    QTest::newRow("eng") << "eng"
                         << "Odczytaj";
    QTest::newRow("PL") << "PL"
                        << "Odczytaj";
    QTest::newRow("English") << "English"
                             << "Odczytaj";
    QTest::newRow("empty") << ""
                           << "Odczytaj";
  }

  void onlyExactStoredEngChoosesEnglish() {
    QFETCH(QString, stored);
    QFETCH(QString, readCaption);
    ReplaceStore({{"Language", stored}});
    RecordingPresenter messages;
    const auto window = OpenWindow(messages, RealScaleLibrary());
    QCOMPARE(window->btnOdczytaj->text(), readCaption);
    QCOMPARE(UiText(u"read"), readCaption);
  }

  void switchResetsDeviceLabelsAndTableOnly_data() {
    QTest::addColumn<QString>("flag");
    QTest::newRow("other language") << "ENG";
    QTest::newRow("same language") << "PL";
  }

  void switchResetsDeviceLabelsAndTableOnly() {
    QFETCH(QString, flag);
    RecordingPresenter messages;
    const auto window = OpenWindow(messages, RealScaleLibrary());
    for (QLabel* label : {window->lbLiczbaRekordow, window->lbTyp, window->lbNrSeryjny, window->lbDataProdukcji}) {
      label->setText(QStringLiteral("12"));
    }
    window->SetPhaseText(QStringLiteral("Sukces!"));
    window->btnCsvExport->setEnabled(true);
    window->btnOdczytaj->setText(QStringLiteral("stale"));

    QTest::mouseClick(window->findChild<QWidget*>(flag), Qt::LeftButton);

    for (QLabel* label : {window->lbLiczbaRekordow, window->lbTyp, window->lbNrSeryjny, window->lbDataProdukcji}) {
      QCOMPARE(label->text(), QStringLiteral("---"));
    }
    QVERIFY(window->btnOdczytaj->text() != QStringLiteral("stale"));
    QVERIFY(!window->RecordTableActive());
    QVERIFY(window->DBGrid1->model() == nullptr || window->DBGrid1->model()->rowCount() == 0);
    // The phase text and the Export button keep their state.
    QCOMPARE(window->PhaseText(), QStringLiteral("Sukces!"));
    QVERIFY(window->btnCsvExport->isEnabled());
  }
};

STARTUP_TEST_MAIN(StartupLanguageTest)
#include "startup_language_test.moc"
