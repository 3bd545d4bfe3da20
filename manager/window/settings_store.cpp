#include "settings_store.h"

#include <QVariant>

SettingsStore::SettingsStore(const QString& group) : settings_(QStringLiteral("ZEFO"), QStringLiteral("ScaleManager")) {
  if (!group.isEmpty()) settings_.beginGroup(group);
}

bool SettingsStore::Exists() const { return !settings_.childKeys().isEmpty(); }

QString SettingsStore::StoredName(const QString& name) const {
  const QStringList keys = settings_.childKeys();
  for (const QString& key : keys) {
    if (name.compare(key, Qt::CaseInsensitive) == 0) return key;
  }
  return {};
}

QString SettingsStore::Read(const QString& name) const {
  const QString key = StoredName(name);
  if (key.isEmpty()) return {};
  const QVariant value = settings_.value(key);
  return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

bool SettingsStore::Writable() const { return settings_.isWritable(); }

void SettingsStore::Write(const QString& name, const QString& value) {
  const QString stored = StoredName(name);
  settings_.setValue(stored.isEmpty() ? name : stored, value);
}

bool SettingsStore::Flush() {
  settings_.sync();
  return settings_.status() == QSettings::NoError;
}
