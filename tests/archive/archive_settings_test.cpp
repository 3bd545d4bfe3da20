// Reading the archive's settings: what is refused, and where the password
// comes from.
#include "archive_settings.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

namespace {

struct SettingsCase {
  const char* name;
  std::vector<std::pair<const char*, const char*>> values;  // in the group "Archive"
  const char* refusal;                                      // part of the error; null when accepted
};

const SettingsCase kSettingsCases[] = {
    {"nothing_set_means_sqlite", {}, nullptr},
    {"postgresql_with_host_and_name", {{"Database", "postgresql"}, {"Host", "127.0.0.1"}, {"Name", "plant"}}, nullptr},
    {"kind_in_capitals", {{"Database", "PostgreSQL"}, {"Host", "127.0.0.1"}, {"Name", "plant"}}, nullptr},
    {"unknown_kind", {{"Database", "oracle"}}, "must be sqlite or postgresql"},
    {"postgresql_without_host", {{"Database", "postgresql"}, {"Name", "plant"}}, "needs the settings \"Host\""},
    {"port_not_a_number",
     {{"Database", "postgresql"}, {"Host", "127.0.0.1"}, {"Name", "plant"}, {"Port", "54x"}},
     "must be a port number"},
    {"port_out_of_range",
     {{"Database", "postgresql"}, {"Host", "127.0.0.1"}, {"Name", "plant"}, {"Port", "70000"}},
     "must be a port number"},
    {"password_in_clear", {{"Database", "postgresql"}, {"Password", "secret"}}, "password in clear"},
};

void PrintTo(const SettingsCase& settingsCase, std::ostream* out) { *out << settingsCase.name; }

class ArchiveSettingsTest : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(ArchiveSettingsTest, AcceptsOrRefusesWithAReason) {
  QTemporaryDir folder;
  QSettings settings(folder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
  for (const auto& [key, value] : GetParam().values) {
    settings.setValue(QStringLiteral("Archive/") + QLatin1String(key), QString::fromUtf8(value));
  }
  if (GetParam().refusal == nullptr) {
    EXPECT_NO_THROW(LoadArchiveSettings(settings));
    return;
  }
  try {
    LoadArchiveSettings(settings);
    FAIL() << "accepted";
  } catch (const ArchiveError& error) {
    EXPECT_NE(std::string(error.what()).find(GetParam().refusal), std::string::npos) << error.what();
    EXPECT_EQ(std::string(error.what()).find("secret"), std::string::npos) << "the password shows: " << error.what();
  }
}

std::string SettingsCaseName(const ::testing::TestParamInfo<SettingsCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Cases, ArchiveSettingsTest, ::testing::ValuesIn(kSettingsCases), SettingsCaseName);

TEST(ArchivePasswordTest, ComesFromTheFirstLineOfTheFile) {
  QTemporaryDir folder;
  QFile file(folder.filePath(QStringLiteral("password")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("p4ss word\r\nsecond line\n");
  file.close();
  ArchiveSettings settings;
  settings.passwordFile = file.fileName();
  EXPECT_EQ(ReadArchivePassword(settings), QStringLiteral("p4ss word"));
}

TEST(ArchivePasswordTest, ComesFromTheNamedVariable) {
  qputenv("ZEFO_TEST_ARCHIVE_PASSWORD", "from-env");
  ArchiveSettings settings;
  settings.passwordVariable = QStringLiteral("ZEFO_TEST_ARCHIVE_PASSWORD");
  EXPECT_EQ(ReadArchivePassword(settings), QStringLiteral("from-env"));
  qunsetenv("ZEFO_TEST_ARCHIVE_PASSWORD");
  EXPECT_THROW(ReadArchivePassword(settings), ArchiveError);
}

TEST(ArchivePasswordTest, MissingFileIsAnErrorNamingIt) {
  ArchiveSettings settings;
  settings.passwordFile = QStringLiteral("/nonexistent/zefo-password");
  try {
    ReadArchivePassword(settings);
    FAIL() << "no error";
  } catch (const ArchiveError& error) {
    EXPECT_NE(std::string(error.what()).find("/nonexistent/zefo-password"), std::string::npos);
  }
}

}  // namespace
