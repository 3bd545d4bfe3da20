// Helpers for the window's start-up tests: a message recorder, the settings
// store in a temporary folder, and the scripted scale library stand-in.
#ifndef ZEFO_TESTS_MANAGER_STARTUP_TEST_SUPPORT_H
#define ZEFO_TESTS_MANAGER_STARTUP_TEST_SUPPORT_H

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

#include "main_form.h"
#include "message_presenter.h"

class QTableView;

class RecordingPresenter final : public MessagePresenter {
 public:
  struct Message {
    QString caption;
    QString text;
    Icon icon;
  };
  void Show(const QString& caption, const QString& text, Icon icon) override { messages.append({caption, text, icon}); }
  QList<Message> messages;
};

// Paths of the libraries built beside the tests.
QString RealScaleLibrary();
QString StubScaleLibrary();
QString NoEntryLibrary();
QString NullEntryLibrary();

// The settings store holds exactly these values (none: no store at all).
void ReplaceStore(const QMap<QString, QString>& values);
QMap<QString, QString> StoredValues();

std::unique_ptr<TMainForm> OpenWindow(MessagePresenter& messages, const QString& library);

// Controls the stand-in library that the window has loaded.
namespace Stub {
void Reset();
void SetAnswer(int kind, const char* name, const char* answer);
void FailParameter(const char* name);
QString Log();
// Connect succeeds and ReadAlibi plays this read (see the stand-in).
void ScriptRead(const char* header, std::int64_t count, std::int64_t failingRecord, bool completes);
}  // namespace Stub

// Runs the test object with the store in a fresh temporary folder and the
// windows off screen, the system's interface language pinned to Polish.
// Must run before anything opens the store.
int RunStartupTest(int argc, char** argv, QObject& test);
// The same, with the interface language the environment gives.
int RunStartupTestInSystemLanguage(int argc, char** argv, QObject& test);

// The record grid's column titles, in view order.
QStringList GridTitles(const QTableView& grid);

#define STARTUP_TEST_MAIN(TestClass)         \
  int main(int argc, char** argv) {          \
    TestClass test;                          \
    return RunStartupTest(argc, argv, test); \
  }

#endif
