#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "settings_store.h"

// The manager's stored settings as it reads them at start-up, from a
// settings file that holds anything at all.
namespace {

QString SettingsFile() {
  return QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath(QStringLiteral("ZEFO/ScaleManager.conf"));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char folder[] = "/tmp/zefo-fuzz-settingsXXXXXX";
  if (mkdtemp(folder) == nullptr) return 1;
  setenv("XDG_CONFIG_HOME", folder, 1);
  QDir(folder).mkpath(QStringLiteral("ZEFO"));
  static const std::string removal = std::string("rm -rf ") + folder;
  std::atexit([] { std::system(removal.c_str()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    QFile file(SettingsFile());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
  }
  const SettingsStore store;
  store.Exists();
  for (const char* name :
       {SettingName::kLastUsed, SettingName::kComPort, SettingName::kComBaudrate, SettingName::kComParity,
        SettingName::kComBits, SettingName::kUsbDevice, SettingName::kUsbBaud, SettingName::kUsbBits,
        SettingName::kUsbParity, SettingName::kEthIp, SettingName::kEthPort, SettingName::kLanguage}) {
    store.Read(QString::fromLatin1(name)).toInt();
  }
  return 0;
}
