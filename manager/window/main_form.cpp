#include "main_form.h"

#include <QCloseEvent>
#include <QDate>
#include <QDateEdit>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTimeEdit>
#include <QToolButton>

#include "archive_view_loader.h"
#include "archive_worker.h"
#include "connect_attempt.h"
#include "flag_icons.h"
#include "grid_place_keeper.h"
#include "message_presenter.h"
#include "record_chart.h"
#include "scale_library.h"
#include "ui_texts.h"
#include "window_memory.h"

CZEFOScaleInterface* ScaleInterface = nullptr;
TMainForm* MainForm = nullptr;

TMainForm::TMainForm(MessagePresenter& messages, const QString& libraryName, QWidget* parent)
    : QMainWindow(parent), messages_(messages) {
  CreateControls();
  SetUpRecordTable();
  ConnectHandlers();
  TextKeys();
  library_ = std::make_unique<ScaleLibrary>(libraryName);
  COM_group->hide();
  Ethernet_group->hide();
  FillLists();
  ReadStoredSettings();
  RefreshPortsSelecting(ComPortName, UsbDeviceName);
  const QList<QIcon> flags = FlagImages();
  ENG->setIcon(flags[0]);
  PL->setIcon(flags[1]);
  ResetRecordTable();
  ApplyLanguage();
  FormCreate();
  WindowMemory::Restore(*this);
  // Published only now: a window whose construction failed leaves nothing
  // behind for the library's notifications to find.
  ScaleInterface = Scale();
  MainForm = this;
}

TMainForm::~TMainForm() {
  // The chart's worker reads the record table, which goes before the chart.
  recordChart_->ForgetTable();
  // A connection attempt still uses the scale object; releasing the object
  // joins its listener, so no notification can look for this window once
  // the globals are cleared.
  connectAttempt_.reset();
  library_.reset();
  // Waits for an archiving still running, whose records would be lost.
  archiveWorker_.reset();
  if (MainForm == this) {
    MainForm = nullptr;
    ScaleInterface = nullptr;
  }
}

void TMainForm::FormCreate() {
  const QDate today = QDate::currentDate();
  dtpDataOd->setDate(today);
  dtpCzasOd->setTime(QTime(0, 0));
  dtpDataDo->setDate(today.addDays(1));
  dtpCzasDo->setTime(QTime(0, 0));
  DBGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

CZEFOScaleInterface* TMainForm::Scale() const { return library_->Scale(); }

QString TMainForm::PhaseText() const { return StatusPanel0->text(); }

void TMainForm::SetPhaseText(const QString& text) { StatusPanel0->setText(text); }

void TMainForm::btnUstawieniaClick() { PanUstawienia->setVisible(PanUstawienia->isHidden()); }

void TMainForm::closeEvent(QCloseEvent* event) {
  WindowMemory::Keep(*this);
  QMainWindow::closeEvent(event);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == btnOdczytaj && event->type() == QEvent::EnabledChange) {
    btnRefresh->setEnabled(btnOdczytaj->isEnabled());
  }
  return QMainWindow::eventFilter(watched, event);
}
