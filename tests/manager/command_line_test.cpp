// The manager's own command line: the parser on its own, then the program
// started without a display, as a user on a terminal or a CI job would.
#include "command_line.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <string>
#include <vector>

namespace {

struct ParseCase {
  const char* name;
  std::vector<const char*> arguments;
  CommandLine::Action action;
  std::string folder;
  std::string errorPart;
};

void PrintTo(const ParseCase& c, std::ostream* out) { *out << c.name; }

class CommandLineParse : public testing::TestWithParam<ParseCase> {};

TEST_P(CommandLineParse, ReadsTheArguments) {
  const ParseCase& c = GetParam();
  std::vector<const char*> argv{"ZefoScaleManager"};
  argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
  const CommandLine line = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
  EXPECT_EQ(line.action, c.action);
  EXPECT_EQ(line.screenshotFolder, c.folder);
  if (c.errorPart.empty()) {
    EXPECT_EQ(line.error, "");
  } else {
    EXPECT_NE(line.error.find(c.errorPart), std::string::npos) << line.error;
    EXPECT_EQ(line.error.find('\n'), std::string::npos) << "one line";
  }
}

using Action = CommandLine::Action;
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineParse,
    testing::Values(
        ParseCase{"nothing", {}, Action::RunWindow, "", ""}, ParseCase{"help", {"--help"}, Action::ShowHelp, "", ""},
        ParseCase{"short_help", {"-h"}, Action::ShowHelp, "", ""},
        ParseCase{"help_after_a_wrong_argument_still_helps", {"--bogus", "-h"}, Action::ShowHelp, "", ""},
        ParseCase{"version", {"--version"}, Action::ShowVersion, "", ""},
        ParseCase{"screenshot_folder", {"--screenshot", "pics"}, Action::SaveScreenshots, "pics", ""},
        ParseCase{"screenshot_with_equals", {"--screenshot=out/pics"}, Action::SaveScreenshots, "out/pics", ""},
        ParseCase{"screenshot_folder_with_blank", {"--screenshot", "my pics"}, Action::SaveScreenshots, "my pics", ""},
        ParseCase{"screenshot_without_folder", {"--screenshot"}, Action::Refuse, "", "needs a folder"},
        ParseCase{"screenshot_with_empty_folder", {"--screenshot="}, Action::Refuse, "", "needs a folder"},
        ParseCase{"unknown_option", {"--verbose"}, Action::Refuse, "", "'--verbose'"},
        ParseCase{"stray_word", {"COM3"}, Action::Refuse, "", "'COM3'"},
        ParseCase{"qt_platform_option", {"-platform", "offscreen"}, Action::Refuse, "", "'-platform'"}),
    [](const testing::TestParamInfo<ParseCase>& c) { return std::string(c.param.name); });

struct ProgramRun {
  int exitCode = -1;
  QString out;
  QString err;
};

// The program started with no display of any kind, plus the given
// environment entries.
ProgramRun RunProgram(const QStringList& arguments, const QStringList& extraEnvironment = {}) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    environment.remove(QString::fromLatin1(name));
  environment.insert(QStringLiteral("ZEFOSCALE_LIBRARY"), QStringLiteral(ZEFO_REAL_SCALE_LIBRARY));
  for (const QString& entry : extraEnvironment) {
    environment.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
  }
  QProcess process;
  process.setProcessEnvironment(environment);
  process.start(QStringLiteral(ZEFO_MANAGER_PROGRAM), arguments);
  ProgramRun run;
  if (!process.waitForFinished(120'000)) {
    process.kill();
    process.waitForFinished();
    return run;
  }
  run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
  run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
  run.err = QString::fromLocal8Bit(process.readAllStandardError());
  return run;
}

TEST(ManagerProgram, HelpAndVersionNeedNoDisplay) {
  const ProgramRun help = RunProgram({QStringLiteral("--help")});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.out.startsWith(QStringLiteral("Usage: ZefoScaleManager"))) << help.out.toStdString();
  EXPECT_TRUE(help.out.contains(QStringLiteral("--screenshot DIR")));
  EXPECT_EQ(help.err, QString());

  const ProgramRun version = RunProgram({QStringLiteral("--version")});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_TRUE(version.out.startsWith(QStringLiteral("ZefoScaleManager 0."))) << version.out.toStdString();
}

struct NoDisplayCase {
  const char* name;
  QStringList arguments;
  QStringList environment;
  const char* reasonPart;
};

void PrintTo(const NoDisplayCase& c, std::ostream* out) { *out << c.name; }

class ManagerProgramRefuses : public testing::TestWithParam<NoDisplayCase> {};

// Exit status 2 and one line that says why, never Qt's abort.
TEST_P(ManagerProgramRefuses, WithOneLineAndStatusTwo) {
  const NoDisplayCase& c = GetParam();
  const ProgramRun run = RunProgram(c.arguments, c.environment);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_TRUE(run.err.startsWith(QStringLiteral("ZefoScaleManager: "))) << run.err.toStdString();
  EXPECT_TRUE(run.err.contains(QString::fromLatin1(c.reasonPart))) << run.err.toStdString();
  EXPECT_EQ(run.err.count(u'\n'), 1) << run.err.toStdString();
  EXPECT_EQ(run.out, QString());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ManagerProgramRefuses,
    testing::Values(NoDisplayCase{"no_display", {}, {}, "no display"},
                    NoDisplayCase{
                        "x11_plugin_without_display", {}, {QStringLiteral("QT_QPA_PLATFORM=xcb")}, "no display"},
                    NoDisplayCase{"unknown_argument", {QStringLiteral("--bogus")}, {}, "'--bogus'"}),
    [](const testing::TestParamInfo<NoDisplayCase>& c) { return std::string(c.param.name); });

TEST(ManagerProgram, ScreenshotCreatesTheFolderAndRendersBothLanguages) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QString folder = root.filePath(QStringLiteral("new/pictures"));
  const ProgramRun run = RunProgram({QStringLiteral("--screenshot"), folder});
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  for (const char* name : {"manager_pl.png", "manager_en.png"}) {
    const QFileInfo picture(QDir(folder).filePath(QString::fromLatin1(name)));
    EXPECT_TRUE(picture.isFile()) << name;
    EXPECT_GT(picture.size(), 1000) << name;
  }
}

// Nobody is at the window to close a message box: the reason goes to
// stderr and the program ends instead of waiting for a click.
TEST(ManagerProgram, ScreenshotWithoutTheLibraryEndsWithItsReason) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const ProgramRun run = RunProgram({QStringLiteral("--screenshot"), root.path()},
                                    {QStringLiteral("ZEFOSCALE_LIBRARY=") + root.filePath(QStringLiteral("missing"))});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.err.contains(QStringLiteral("ZEFO Scale Manager: "))) << run.err.toStdString();
  EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("manager_pl.png"))));
}

TEST(ManagerProgram, ScreenshotSaysWhyTheFolderCannotBeMade) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  QFile plainFile(root.filePath(QStringLiteral("a-file")));
  ASSERT_TRUE(plainFile.open(QIODevice::WriteOnly));
  plainFile.close();
  const QString folder = root.filePath(QStringLiteral("a-file/pictures"));
  const ProgramRun run = RunProgram({QStringLiteral("--screenshot"), folder});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.err.contains(QStringLiteral("cannot create the folder ") + folder)) << run.err.toStdString();
  EXPECT_TRUE(run.err.contains(QStringLiteral("ot a directory"))) << run.err.toStdString();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
