#include "startup_test_support.h"

#include <QLibrary>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "manager_application.h"

namespace {

template <typename Function>
Function StubFunction(const char* name) {
  QLibrary library(StubScaleLibrary());
  const auto function = reinterpret_cast<Function>(library.resolve(name));
  if (function == nullptr) qFatal("stand-in library lacks %s", name);
  return function;
}

}  // namespace

QString RealScaleLibrary() { return QStringLiteral(ZEFO_REAL_SCALE_LIBRARY); }
QString StubScaleLibrary() { return QStringLiteral(ZEFO_STUB_SCALE_LIBRARY); }
QString NoEntryLibrary() { return QStringLiteral(ZEFO_NO_ENTRY_LIBRARY); }
QString NullEntryLibrary() { return QStringLiteral(ZEFO_NULL_ENTRY_LIBRARY); }

void ReplaceStore(const QMap<QString, QString>& values) {
  QSettings store(QStringLiteral("ZEFO"), QStringLiteral("ScaleManager"));
  store.clear();
  for (auto value = values.begin(); value != values.end(); ++value) store.setValue(value.key(), value.value());
  store.sync();
}

QMap<QString, QString> StoredValues() {
  const QSettings store(QStringLiteral("ZEFO"), QStringLiteral("ScaleManager"));
  QMap<QString, QString> values;
  for (const QString& key : store.allKeys()) values.insert(key, store.value(key).toString());
  return values;
}

std::unique_ptr<TMainForm> OpenWindow(MessagePresenter& messages, const QString& library) {
  return std::make_unique<TMainForm>(messages, library);
}

QStringList GridTitles(const QTableView& grid) {
  QStringList titles;
  for (int column = 0; column < grid.model()->columnCount(); ++column) {
    titles << grid.model()->headerData(column, Qt::Horizontal).toString();
  }
  return titles;
}

namespace Stub {

void Reset() { StubFunction<void (*)()>("StubReset")(); }

void SetAnswer(int kind, const char* name, const char* answer) {
  StubFunction<void (*)(int, const char*, const char*)>("StubSetAnswer")(kind, name, answer);
}

void FailParameter(const char* name) { StubFunction<void (*)(const char*)>("StubFailParameter")(name); }

QString Log() { return QString::fromLocal8Bit(StubFunction<const char* (*)()>("StubLog")()); }

void ScriptRead(const char* header, std::int64_t count, std::int64_t failingRecord, bool completes) {
  StubFunction<void (*)(const char*, std::int64_t, std::int64_t, bool)>("StubScriptRead")(header, count, failingRecord,
                                                                                          completes);
}

}  // namespace Stub

int RunStartupTest(int argc, char** argv, QObject& test) {
  // Without a stored choice the window follows the system's language; these
  // tests expect the Polish it then starts in on a Polish system. Only the
  // interface language is pinned: number and date formats stay the system's.
  qputenv("LANGUAGE", "pl");
  return RunStartupTestInSystemLanguage(argc, argv, test);
}

int RunStartupTestInSystemLanguage(int argc, char** argv, QObject& test) {
  QTemporaryDir settingsHome;
  qputenv("XDG_CONFIG_HOME", settingsHome.path().toLocal8Bit());
  // The archive of finished reads too: never the user's own.
  qputenv("XDG_DATA_HOME", settingsHome.path().toLocal8Bit());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ManagerApplication application(argc, argv);
  return QTest::qExec(&test, argc, argv);
}
