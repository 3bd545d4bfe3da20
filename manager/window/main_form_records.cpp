// The record table, its filter, its relabelling and the CSV export.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableView>
#include <QTimeEdit>
#include <algorithm>
#include <exception>

#include "bound_field_mark.h"
#include "checksum_file.h"
#include "csvexport.h"
#include "filter_expression.h"
#include "grid_copy_action.h"
#include "grid_csv_export.h"
#include "grid_place_keeper.h"
#include "grid_sort_header.h"
#include "main_form.h"
#include "message_presenter.h"
#include "radio_group.h"
#include "record_formats.h"
#include "record_reading.h"
#include "record_relabel.h"
#include "record_table_model.h"
#include "record_units.h"
#include "statistics_panel.h"
#include "ui_texts.h"

namespace {

ColumnTitles CurrentColumnTitles() {
  return {UiText(u"dateTime"), UiText(u"net"),    UiText(u"gross"), UiText(u"tare"), UiText(u"Nr"),
          UiText(u"userID"),   UiText(u"prodID"), UiText(u"unit"),  UiText(u"stb")};
}

StabilityTexts CurrentStabilityTexts() { return {UiText(u"Y").toStdString(), UiText(u"N").toStdString()}; }

}  // namespace

TMainForm::RecordTexts TMainForm::CurrentRecordTexts() {
  return {CurrentColumnTitles(),
          CurrentStabilityTexts(),
          {WindowText(u"conflictColumn"), WindowText(u"conflictMark").toStdString()}};
}

void TMainForm::RelabelRecords(const RecordTexts& before) {
  const RecordTexts after = CurrentRecordTexts();
  recordModel_->Reshape([&](RecordTable& table) {
    RelabelRecordTable(table, before.titles, after.titles, before.stability, after.stability);
    RelabelTailColumn(table, before.conflict, after.conflict);
  });
  if (filler_) filler_->UseStabilityTexts(after.stability);
}

void TMainForm::SetUpRecordTable() {
  recordModel_ = new RecordTableModel(this);
  DBGrid1->setModel(recordModel_);
  DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  SortHeader = new GridSortHeader(*DBGrid1, *recordModel_);
  CopyRows = new GridCopyAction(*DBGrid1);
  connect(CopyRows, &GridCopyAction::Copied, this,
          [this](int rows) { StatusMessage->setText(WindowText(u"rowsCopied").arg(rows)); });
  placeKeeper_ = std::make_unique<GridPlaceKeeper>(*DBGrid1, *recordModel_);
  // It follows every reset of the record model: a new filter, rows shown
  // during a read, the end of a read.
  statisticsPanel_ = new StatisticsPanel(*recordModel_, analysisTabs_);
  analysisTabs_->insertTab(0, statisticsPanel_, QString());
  analysisTabs_->setCurrentIndex(0);
  FollowRecordsInChart();
  SaveCSVDialog = new QFileDialog(this);
  SaveCSVDialog->setObjectName(QStringLiteral("SaveCSVDialog"));
  SaveCSVDialog->setAcceptMode(QFileDialog::AcceptSave);
  SaveCSVDialog->setFileMode(QFileDialog::AnyFile);
  SaveCSVDialog->setNameFilter(QStringLiteral("*.csv"));
  SaveCSVDialog->setOption(QFileDialog::DontConfirmOverwrite);
  connect(SaveCSVDialog, &QFileDialog::fileSelected, this, &TMainForm::ExportToFile);
}

void TMainForm::ResetRecordTable() {
  recordModel_->Reshape([](RecordTable& table) { table.DefineColumns({{QStringLiteral(" "), ColumnType::Text16}}); });
}

bool TMainForm::RecordTableActive() const { return recordModel_->Table().Active(); }

void TMainForm::chbDataClick() {
  const FilterControls controls{
      chbDataOd->isChecked(), dtpDataOd->date(),
      dtpCzasOd->time(),      chbDataDo->isChecked(),
      dtpDataDo->date(),      dtpCzasDo->time(),
      leProdukt->text(),      leUzytkownik->text(),
      rgMasa->ItemIndex(),    leMasaOd->text(),
      leMasaDo->text(),       leIDod->text(),
      leIDdo->text(),         cbJednostka->currentIndex() > 0 ? cbJednostka->currentText() : QString()};
  const ColumnTitles titles = CurrentColumnTitles();
  const FilterColumnNames names{titles.dateTime,  titles.net,    titles.gross, titles.tare,
                                titles.productId, titles.userId, titles.unit};
  const BuiltFilter built = BuildFilterExpression(controls, names, UserLocale());
  MarkUnreadable(leMasaOd, built.massFromUnreadable, UiText(u"forbiddenCharInfo"));
  MarkUnreadable(leMasaDo, built.massToUnreadable, UiText(u"forbiddenCharInfo"));
  MarkMixedUnits();
  if (!RecordTableActive()) return;
  placeKeeper_->Remember();
  recordModel_->Reshape([&](RecordTable& table) {
    // A bound the field shows but the filter could not take lets no row
    // pass: the table never shows more than the fields ask for.
    if (built.PassesNothing()) {
      table.SetFilterPassingNothing(UiText(u"forbiddenCharInfo"));
    } else {
      table.SetFilter(built.expression, !built.expression.isEmpty(), UserLocale());
    }
    table.Refilter();
  });
  placeKeeper_->Restore();
  const RecordTable& table = recordModel_->Table();
  if (!built.PassesNothing() && !table.FilterError().isEmpty()) messages_.ShowError(table.FilterError());
  lbLiczbaRekordow->setText(QString::number(table.PassingCount()));
  UpdateChart();
}

void TMainForm::btnWyczyscFiltryClick() {
  {
    // One filter run at the end, not one per field.
    const QSignalBlocker blockers[] = {
        QSignalBlocker(chbDataOd),    QSignalBlocker(chbDataDo),  QSignalBlocker(rgMasa), QSignalBlocker(leMasaOd),
        QSignalBlocker(leMasaDo),     QSignalBlocker(leIDod),     QSignalBlocker(leIDdo), QSignalBlocker(leProdukt),
        QSignalBlocker(leUzytkownik), QSignalBlocker(cbJednostka)};
    for (QCheckBox* check : {chbDataOd, chbDataDo}) check->setChecked(false);
    for (QLineEdit* edit : {leMasaOd, leMasaDo, leIDod, leIDdo, leProdukt, leUzytkownik}) edit->clear();
    rgMasa->SetItemIndex(0);
    cbJednostka->setCurrentIndex(0);
    wantedUnit_.clear();
  }
  chbDataClick();
}

void TMainForm::FillUnitList() {
  const RecordTable& table = recordModel_->Table();
  const QStringList units = table.Active() ? DistinctTexts(table, table.ColumnIndex(UiText(u"unit"))) : QStringList();
  const int before = cbJednostka->currentIndex();
  {
    const QSignalBlocker blocker(cbJednostka);
    cbJednostka->clear();
    cbJednostka->addItem(WindowText(u"allUnits"));
    cbJednostka->addItems(units);
    cbJednostka->setCurrentIndex(wantedUnit_.isEmpty() ? 0
                                                       : std::max(0, 1 + static_cast<int>(units.indexOf(wantedUnit_))));
  }
  // The unit filter changed with the list: from a unit to every unit, or back.
  if ((before > 0) != (cbJednostka->currentIndex() > 0)) chbDataClick();
  MarkMixedUnits();
}

void TMainForm::SetWantedUnit(const QString& unit) {
  wantedUnit_ = unit;
  FillUnitList();
}

void TMainForm::MarkMixedUnits() {
  const bool boundSet = !leMasaOd->text().isEmpty() || !leMasaDo->text().isEmpty();
  const bool severalUnits = cbJednostka->count() > 2;
  MarkUnreadable(cbJednostka, boundSet && severalUnits && cbJednostka->currentIndex() == 0, WindowText(u"mixedUnits"));
}

void TMainForm::btnCsvExportClick() {
  // Only the rows of a finished read make a file worth writing.
  if (!btnCsvExport->isEnabled()) return;
  SaveCSVDialog->open();
}

void TMainForm::ExportToFile(const QString& chosenName) {
  // The table may have changed while the dialog was open.
  if (!btnCsvExport->isEnabled()) return;
  const QString fileName = Csvexport::CsvFileName(chosenName);
  try {
    ExportGridToCsv(*DBGrid1, fileName, {chbSpreadsheetSafe->isChecked(), chbExcel->isChecked()});
    WriteChecksumFile(fileName);
  } catch (const std::exception& error) {
    StatusMessage->clear();
    messages_.ShowError(QString::fromLocal8Bit(error.what()));
    return;
  }
  StatusMessage->setText(
      WindowText(u"exported").arg(recordModel_->Table().PassingCount()).arg(QDir::toNativeSeparators(fileName)));
}
