// Binding the scale library at start-up, and what the user sees when it fails.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTest>

#include "manager_application.h"
#include "program.h"
#include "scale_library.h"
#include "startup_test_support.h"

namespace {

// Fails on every event it is sent, as a handler with an unhandled error does.
class FailingReceiver : public QObject {
 public:
  int handled = 0;
  bool event(QEvent* event) override {
    if (event->type() != QEvent::User) return QObject::event(event);
    ++handled;
    throw std::runtime_error("Cannot create file \"/readonly/x.csv\". Permission denied");
  }
};

}  // namespace

class StartupLibraryTest : public QObject {
  Q_OBJECT

 private slots:
  void failedBindingEndsTheProgramWithAMessage_data() {
    QTest::addColumn<QString>("library");
    QTest::addColumn<QStringList>("textParts");
    // Where it looked is named: the folder given, or beside the program, the
    // installation's library folder and the loader's path, with the loader's
    // own words.
    QTest::newRow("missing file") << "/nonexistent/folder/ZEFOScale"
                                  << QStringList{"ZEFOScale.dll not found. Program will now terminate.\n",
                                                 "/nonexistent/folder/ZEFOScale"};
    const QString program = QCoreApplication::applicationDirPath();
    QTest::newRow("missing bare name") << "ZEFOScaleThatIsNotThere"
                                       << QStringList{"ZEFOScale.dll not found. Program will now terminate.\n",
                                                      program + ", ", QDir::cleanPath(program + "/../lib"),
                                                      "the system's library path", "ZEFOScaleThatIsNotThere"};
    QTest::newRow("no entry point") << NoEntryLibrary()
                                    << QStringList{"GetZEFOScaleInstance", QFileInfo(NoEntryLibrary()).fileName(),
                                                   "Program will now terminate."};
    QTest::newRow("no scale object") << NullEntryLibrary()
                                     << QStringList{"GetZEFOScaleInstance", QFileInfo(NullEntryLibrary()).fileName(),
                                                    "returned no scale object"};
  }

  void failedBindingEndsTheProgramWithAMessage() {
    QFETCH(QString, library);
    QFETCH(QStringList, textParts);
    RecordingPresenter messages;
    QCOMPARE(RunProgram(messages, library), 1);
    QCOMPARE(messages.messages.size(), 1);
    const RecordingPresenter::Message& shown = messages.messages.first();
    QCOMPARE(shown.caption, QStringLiteral("ZEFO Scale Manager"));
    QCOMPARE(shown.icon, MessagePresenter::Icon::Error);
    if (textParts.size() == 1) QCOMPARE(shown.text, textParts.first());
    for (const QString& part : textParts) QVERIFY2(shown.text.contains(part), qPrintable(shown.text));
    // No window was left behind.
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
  }

  void constructionRaisesTheStartupError() {
    RecordingPresenter messages;
    QVERIFY_THROWS_EXCEPTION(StartupError, OpenWindow(messages, QStringLiteral("/nonexistent/ZEFOScale")));
    QCOMPARE(MainForm, nullptr);
  }

  void bindsTheLibraryBesideTheProgramByName() {
    // The tests sit beside libZEFOScale.so, as the program does.
    QCOMPARE(QFileInfo(RealScaleLibrary()).absolutePath(), QCoreApplication::applicationDirPath());
    RecordingPresenter messages;
    const auto window = OpenWindow(messages, QStringLiteral("ZEFOScale"));
    QVERIFY(ScaleInterface != nullptr);
    QCOMPARE(MainForm, window.get());
    // The library answers for the kind port detection left behind.
    QCOMPARE(QString::fromLatin1(ScaleInterface->GetParameter("ConnectionKind")), QStringLiteral("RS232"));
  }

  void closingTheWindowReleasesTheProgramWideState() {
    RecordingPresenter messages;
    OpenWindow(messages, RealScaleLibrary()).reset();
    QCOMPARE(ScaleInterface, nullptr);
    QCOMPARE(MainForm, nullptr);
  }

  void unhandledHandlerErrorIsShownAndTheProgramGoesOn() {
    RecordingPresenter messages;
    auto* application = qobject_cast<ManagerApplication*>(QCoreApplication::instance());
    QVERIFY(application != nullptr);
    application->SetErrorPresenter(&messages);
    FailingReceiver receiver;
    for (int round = 1; round <= 2; ++round) {
      QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
      QCoreApplication::sendPostedEvents(&receiver);
      QCOMPARE(receiver.handled, round);
      QCOMPARE(messages.messages.size(), round);
    }
    application->SetErrorPresenter(nullptr);
    QCOMPARE(messages.messages.last().caption, QStringLiteral("ZEFO Scale Manager"));
    QCOMPARE(messages.messages.last().icon, MessagePresenter::Icon::Error);
    QCOMPARE(messages.messages.last().text,
             QStringLiteral("Cannot create file \"/readonly/x.csv\". Permission denied"));
  }

  void defaultNameCanBeOverridden_data() {
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QString>("name");
    QTest::newRow("unset") << QByteArray() << "ZEFOScale";
    QTest::newRow("set") << QByteArray("/opt/zefo/libZEFOScale.so") << "/opt/zefo/libZEFOScale.so";
  }

  void defaultNameCanBeOverridden() {
    QFETCH(QByteArray, variable);
    QFETCH(QString, name);
    if (variable.isNull()) {
      qunsetenv("ZEFOSCALE_LIBRARY");
    } else {
      qputenv("ZEFOSCALE_LIBRARY", variable);
    }
    QCOMPARE(ScaleLibrary::DefaultName(), name);
    qunsetenv("ZEFOSCALE_LIBRARY");
  }
};

STARTUP_TEST_MAIN(StartupLibraryTest)
#include "startup_library_test.moc"
