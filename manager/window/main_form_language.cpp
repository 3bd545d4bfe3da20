// Interface language: the flag buttons, the stored choice and the captions.
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include "main_form.h"
#include "radio_group.h"
#include "settings_store.h"
#include "statistics_panel.h"
#include "system_language.h"
#include "ui_texts.h"

void TMainForm::PLClick() {
  StoreLanguage(QString::fromLatin1(SettingValue::kLanguagePolish));
  ApplyLanguage();
}

void TMainForm::ENGClick() {
  StoreLanguage(QString::fromLatin1(SettingValue::kLanguageEnglish));
  ApplyLanguage();
}

void TMainForm::StoreLanguage(const QString& value) {
  SettingsStore store;
  if (!store.Writable()) return;
  store.Write(QLatin1String(SettingName::kLanguage), value);
  store.Flush();
}

void TMainForm::ApplyLanguage() {
  const SettingsStore store;
  const QString stored = store.Read(QLatin1String(SettingName::kLanguage));
  // Until the user picks a flag the window follows the system; a stored
  // choice other than exactly "ENG" still means Polish.
  const bool english =
      stored.isEmpty() ? !SystemPrefersPolish() : stored == QLatin1String(SettingValue::kLanguageEnglish);
  const RecordTexts before = CurrentRecordTexts();
  UseTexts(english ? EnglishTexts() : PolishTexts());
  // Qt's dialogs and the calendars speak the window's language too.
  const QLocale language(english ? QLocale::English : QLocale::Polish);
  qtTranslations_.Use(language.language());
  for (QDateEdit* date : {dtpDataOd, dtpDataDo}) {
    date->setLocale(language);
    date->calendarWidget()->setLocale(language);
  }
  // The records read stay; only their column names and stability texts
  // change language.
  RelabelRecords(before);

  GroupBox2->setTitle(UiText(u"filterHeader"));
  gbDataCzas->setTitle(UiText(u"dateTimeHeader"));
  rgMasa->setTitle(UiText(u"mass"));
  rgMasa->SetItems({UiText(u"net"), UiText(u"gross"), UiText(u"tare")});
  rgMasa->SetItemIndex(0);
  GroupBox3->setTitle(UiText(u"database"));
  leProduktLabel->setText(UiText(u"prod"));
  leUzytkownikLabel->setText(UiText(u"user"));
  leMasaOdLabel->setText(UiText(u"from"));
  chbDataOd->setText(UiText(u"from"));
  chbDataDo->setText(UiText(u"to"));
  leMasaDoLabel->setText(UiText(u"to"));
  lbJednostka->setText(UiText(u"unit"));
  btnWyczyscFiltry->setText(WindowText(u"clearFilters"));
  analysisTabs_->setTabText(analysisTabs_->indexOf(statisticsPanel_), WindowText(u"statistics"));
  statisticsPanel_->ApplyLanguage();
  ApplyChartLanguage();
  FillUnitList();
  Label5->setText(UiText(u"nrOfRecs"));
  btnUstawienia->setText(UiText(u"settings"));
  btnOdczytaj->setText(UiText(u"read"));
  btnCsvExport->setText(UiText(u"exportToCSV"));
  chbExcel->setText(WindowText(u"forExcel"));
  chbSpreadsheetSafe->setText(WindowText(u"spreadsheetSafe"));
  chbSpreadsheetSafe->setToolTip(WindowText(u"spreadsheetSafeTip"));
  lbKodowanie->setText(WindowText(u"scaleEncoding"));
  btnArchiwum->setText(WindowText(u"archiveButton"));
  btnStop->setText(WindowText(u"cancel"));
  leIDdoLabel->setText(UiText(u"to"));
  leIDodLabel->setText(UiText(u"from"));
  GroupBox1->setTitle(UiText(u"devInfo"));
  Polaczenie->setTitle(UiText(u"conn"));
  Rodzaj->setTitle(UiText(u"connKinds"));
  Label1->setText(UiText(u"type"));
  Label2->setText(UiText(u"nrSer"));
  Label3->setText(UiText(u"prodDate"));
  Label6->setText(UiText(u"baudrate"));
  Label7->setText(UiText(u"bits"));
  Label8->setText(UiText(u"parity"));
  Label9->setText(UiText(u"ipAdrr"));
  Zastosuj->setText(UiText(u"saveSet"));
  btnRefresh->setText(UiText(u"refresh"));
  FitSettingsPanel();
  ShowReadPhase();
  // Selecting entry 0 of rgMasa above ran the filter with the new column
  // names and showed the count.
}
