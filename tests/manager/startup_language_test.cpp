// The interface language: the text table, relabelling and the stored choice.
#include <QCalendarWidget>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDateEdit>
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

// Every window text that changes with the language.
const char* const kCaptionedObjects[] = {
    "GroupBox2",     "gbDataCzas",   "rgMasa",      "GroupBox3",     "leProduktLabel", "leUzytkownikLabel",
    "leMasaOdLabel", "chbDataOd",    "chbDataDo",   "leMasaDoLabel", "Label5",         "btnUstawienia",
    "btnOdczytaj",   "btnCsvExport", "leIDdoLabel", "leIDodLabel",   "GroupBox1",      "Polaczenie",
    "Rodzaj",        "Label1",       "Label2",      "Label3",        "Label6",         "Label7",
    "Label8",        "Label9",       "Zastosuj",    "btnRefresh",
};

// A few of them as the user reads them, one of each kind of control.
struct ShownCaption {
  const char* objectName;
  const char* polish;
  const char* english;
};
const ShownCaption kShownCaptions[] = {
    {"GroupBox2", "Filtrowanie rekordów:", "Filtering records:"},
    {"rgMasa", "Masa:", "Mass:"},
    {"leMasaOdLabel", "od", "from"},
    {"chbDataDo", "do", "to"},
    {"Label2", "Nr seryjny:", "    Serial Nr:"},
    {"Rodzaj", "Rodzaj:", "Kinds"},
    {"btnOdczytaj", "Odczytaj", "Read"},
    {"btnRefresh", "Wykryj porty COM i USB", "Check ports"},
};

QString ShownText(const TMainForm& window, const char* objectName) {
  QObject* control = window.findChild<QObject*>(QString::fromLatin1(objectName));
  if (auto* group = qobject_cast<QGroupBox*>(control)) return group->title();
  if (auto* label = qobject_cast<QLabel*>(control)) return label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text();
  return QStringLiteral("<no control %1>").arg(QString::fromLatin1(objectName));
}

}  // namespace

class StartupLanguageTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { ReplaceStore({}); }

  void everyTextIsFilledInInBothLanguages() {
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
    UseTexts(EnglishTexts());
    QCOMPARE(UiText(key), english);
    UseTexts(PolishTexts());
    QCOMPARE(UiText(key), polish);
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
    QStringList before;
    for (const char* objectName : kCaptionedObjects) before << ShownText(*window, objectName);
    QTest::mouseClick(window->findChild<QWidget*>(flag), Qt::LeftButton);

    for (int i = 0; i < before.size(); ++i) {
      QVERIFY2(ShownText(*window, kCaptionedObjects[i]) != before[i], kCaptionedObjects[i]);
    }
    for (const ShownCaption& caption : kShownCaptions) {
      QCOMPARE(ShownText(*window, caption.objectName), QString::fromUtf8(english ? caption.english : caption.polish));
    }
    QCOMPARE(window->rgMasa->Items(),
             english ? QStringList({"Net", "Gross", "Tare"}) : QStringList({"Netto", "Brutto", "Tara"}));
    QCOMPARE(window->rgMasa->ItemIndex(), 0);
    QCOMPARE(StoredValues().value("Language"), stored);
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

  void switchKeepsTheDeviceLabelsAndExport_data() {
    QTest::addColumn<QString>("flag");
    QTest::newRow("other language") << "ENG";
    QTest::newRow("same language") << "PL";
  }

  // What a read showed stays: a switch only relabels.
  void switchKeepsTheDeviceLabelsAndExport() {
    QFETCH(QString, flag);
    RecordingPresenter messages;
    const auto window = OpenWindow(messages, RealScaleLibrary());
    for (QLabel* label : {window->lbTyp, window->lbNrSeryjny, window->lbDataProdukcji}) {
      QCOMPARE(label->text(), QStringLiteral("---"));
      label->setText(QStringLiteral("12"));
    }
    window->btnCsvExport->setEnabled(true);
    window->btnOdczytaj->setText(QStringLiteral("stale"));

    QTest::mouseClick(window->findChild<QWidget*>(flag), Qt::LeftButton);

    for (QLabel* label : {window->lbTyp, window->lbNrSeryjny, window->lbDataProdukcji}) {
      QCOMPARE(label->text(), QStringLiteral("12"));
    }
    QVERIFY(window->btnOdczytaj->text() != QStringLiteral("stale"));
    QVERIFY(!window->RecordTableActive());
    QCOMPARE(window->lbLiczbaRekordow->text(), QStringLiteral("---"));
    QVERIFY(window->btnCsvExport->isEnabled());
    QVERIFY(messages.messages.isEmpty());
  }

  // Qt's own dialogs and the calendars follow the window's language.
  void qtTextsFollowTheWindowLanguage_data() {
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QString>("cancelButton");
    QTest::addColumn<QString>("january");
    QTest::newRow("PL") << "PL"
                        << "Anuluj"
                        << "styczeń";
    QTest::newRow("ENG") << "ENG"
                         << "Cancel"
                         << "January";
  }

  void qtTextsFollowTheWindowLanguage() {
    QFETCH(QString, flag);
    QFETCH(QString, cancelButton);
    QFETCH(QString, january);
    RecordingPresenter messages;
    const auto window = OpenWindow(messages, RealScaleLibrary());
    QTest::mouseClick(window->findChild<QWidget*>(flag), Qt::LeftButton);
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), cancelButton);
    for (QDateEdit* date : {window->dtpDataOd, window->dtpDataDo}) {
      QCOMPARE(date->locale().standaloneMonthName(1), january);
      QCOMPARE(date->calendarWidget()->locale().standaloneMonthName(1), january);
    }
  }
};

STARTUP_TEST_MAIN(StartupLanguageTest)
#include "startup_language_test.moc"
