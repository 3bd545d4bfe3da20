// The window's language before the user has picked one follows the system;
// a stored choice wins. The test runs once per system language (see the
// CMake file): ZEFO_SYSTEM_WINDOW_LANGUAGE says what that system should give.
#include <QFrame>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "startup_test_support.h"
#include "system_language.h"

namespace {

QString ExpectedReadCaption() {
  return qgetenv("ZEFO_SYSTEM_WINDOW_LANGUAGE") == "ENG" ? QStringLiteral("Read") : QStringLiteral("Odczytaj");
}

}  // namespace

class FirstStartLanguageTest : public QObject {
  Q_OBJECT

 private slots:
  void preferenceIsTheFirstInterfaceLanguage_data() {
    QTest::addColumn<QStringList>("uiLanguages");
    QTest::addColumn<bool>("polish");
    QTest::newRow("Polish in Poland") << QStringList{"pl-PL"} << true;
    QTest::newRow("Polish without a country") << QStringList{"pl"} << true;
    QTest::newRow("Polish before English") << QStringList{"pl-PL", "en-US"} << true;
    QTest::newRow("English before Polish") << QStringList{"en-GB", "pl-PL"} << false;
    QTest::newRow("German") << QStringList{"de-DE"} << false;
    QTest::newRow("C locale") << QStringList{"C"} << false;
    QTest::newRow("nothing") << QStringList{} << false;
  }
  void preferenceIsTheFirstInterfaceLanguage() {
    QFETCH(QStringList, uiLanguages);
    QFETCH(bool, polish);
    QCOMPARE(PrefersPolish(uiLanguages), polish);
  }

  void withoutStoredSettingsTheWindowSpeaksTheSystemsLanguage() {
    ReplaceStore({});
    RecordingPresenter messages;
    const auto window = OpenWindow(messages, StubScaleLibrary());
    QCOMPARE(window->btnOdczytaj->text(), ExpectedReadCaption());
    // Nothing is stored until the user picks a flag.
    QVERIFY(!StoredValues().contains(QStringLiteral("Language")));
  }

  void aStoredChoiceWinsOverTheSystem_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("readCaption");
    QTest::newRow("PL") << "PL"
                        << "Odczytaj";
    QTest::newRow("ENG") << "ENG"
                         << "Read";
    QTest::newRow("eng in lower case means Polish") << "eng"
                                                    << "Odczytaj";
  }
  void aStoredChoiceWinsOverTheSystem() {
    QFETCH(QString, stored);
    QFETCH(QString, readCaption);
    ReplaceStore({{QStringLiteral("Language"), stored}});
    RecordingPresenter messages;
    const auto window = OpenWindow(messages, StubScaleLibrary());
    QCOMPARE(window->btnOdczytaj->text(), readCaption);
  }

  void flagsAreVisibleWithTheSettingsPanelClosed() {
    ReplaceStore({});
    RecordingPresenter messages;
    const auto window = OpenWindow(messages, StubScaleLibrary());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QVERIFY(!window->PanUstawienia->isVisible());
    QVERIFY(window->PL->isVisible());
    QVERIFY(window->ENG->isVisible());
    QTest::mouseClick(window->ENG, Qt::LeftButton);
    QCOMPARE(window->btnOdczytaj->text(), QStringLiteral("Read"));
    QCOMPARE(StoredValues().value(QStringLiteral("Language")), QStringLiteral("ENG"));
  }
};

int main(int argc, char** argv) {
  FirstStartLanguageTest test;
  return RunStartupTestInSystemLanguage(argc, argv, test);
}

#include "first_start_language_test.moc"
