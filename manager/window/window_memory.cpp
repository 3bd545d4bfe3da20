#include "window_memory.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDateTime>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTimeEdit>
#include <utility>

#include "main_form.h"
#include "radio_group.h"
#include "settings_store.h"

namespace {

// Wider than any screen: a store that says so is not believed.
constexpr int kWidestColumn = 4000;

// Dates and times kept in one fixed form, whatever the user's locale.
const QString kMomentFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss");

QString Read(const SettingsStore& store, const char* name) { return store.Read(QLatin1String(name)); }

void RestoreBound(const SettingsStore& store, const char* name, QCheckBox* on, QDateEdit* date, QTimeEdit* time) {
  const QDateTime moment = QDateTime::fromString(Read(store, name), kMomentFormat);
  if (!moment.isValid()) return;
  date->setDate(moment.date());
  time->setTime(moment.time());
  on->setChecked(true);
}

QString KeptBound(const QCheckBox* on, const QDateEdit* date, const QTimeEdit* time) {
  return on->isChecked() ? QDateTime(date->date(), time->time()).toString(kMomentFormat) : QString();
}

}  // namespace

namespace WindowMemory {

void Restore(TMainForm& window) {
  const SettingsStore store{QString::fromLatin1(kWindowGroup)};
  if (!store.Exists()) return;
  const QByteArray geometry = QByteArray::fromBase64(Read(store, SettingName::kWindowGeometry).toLatin1());
  if (!geometry.isEmpty()) window.restoreGeometry(geometry);
  RestoreBound(store, SettingName::kFilterDateFrom, window.chbDataOd, window.dtpDataOd, window.dtpCzasOd);
  RestoreBound(store, SettingName::kFilterDateTo, window.chbDataDo, window.dtpDataDo, window.dtpCzasDo);
  bool massOk = false;
  const int mass = Read(store, SettingName::kFilterMass).toInt(&massOk);
  if (massOk && mass >= 0 && mass < 3) window.rgMasa->SetItemIndex(mass);
  const std::pair<QLineEdit*, const char*> edits[] = {
      {window.leProdukt, SettingName::kFilterProduct}, {window.leUzytkownik, SettingName::kFilterUser},
      {window.leMasaOd, SettingName::kFilterMassFrom}, {window.leMasaDo, SettingName::kFilterMassTo},
      {window.leIDod, SettingName::kFilterRecordFrom}, {window.leIDdo, SettingName::kFilterRecordTo}};
  for (const auto& [edit, name] : edits) edit->setText(Read(store, name));
  window.SetWantedUnit(Read(store, SettingName::kFilterUnit));
}

void Keep(const TMainForm& window) {
  SettingsStore store{QString::fromLatin1(kWindowGroup)};
  if (!store.Writable()) return;
  const auto write = [&store](const char* name, const QString& value) { store.Write(QLatin1String(name), value); };
  write(SettingName::kWindowGeometry, QString::fromLatin1(window.saveGeometry().toBase64()));
  write(SettingName::kFilterDateFrom, KeptBound(window.chbDataOd, window.dtpDataOd, window.dtpCzasOd));
  write(SettingName::kFilterDateTo, KeptBound(window.chbDataDo, window.dtpDataDo, window.dtpCzasDo));
  write(SettingName::kFilterMass, QString::number(window.rgMasa->ItemIndex()));
  write(SettingName::kFilterProduct, window.leProdukt->text());
  write(SettingName::kFilterUser, window.leUzytkownik->text());
  write(SettingName::kFilterMassFrom, window.leMasaOd->text());
  write(SettingName::kFilterMassTo, window.leMasaDo->text());
  write(SettingName::kFilterRecordFrom, window.leIDod->text());
  write(SettingName::kFilterRecordTo, window.leIDdo->text());
  write(SettingName::kFilterUnit, window.WantedUnit());
  // The placeholder column before a read says nothing about the user's widths.
  if (window.RecordTableActive()) {
    QStringList widths;
    const QHeaderView* header = window.DBGrid1->horizontalHeader();
    for (int column = 0; column < header->count(); ++column) widths << QString::number(header->sectionSize(column));
    write(SettingName::kColumnWidths, widths.join(u','));
  }
  store.Flush();
}

QList<int> KeptColumnWidths(int columnCount) {
  const SettingsStore store{QString::fromLatin1(kWindowGroup)};
  const QStringList texts = Read(store, SettingName::kColumnWidths).split(u',', Qt::SkipEmptyParts);
  if (texts.size() != columnCount) return {};
  QList<int> widths;
  for (const QString& text : texts) {
    bool ok = false;
    const int width = text.toInt(&ok);
    if (!ok || width <= 0 || width > kWidestColumn) return {};
    widths << width;
  }
  return widths;
}

}  // namespace WindowMemory
