// The manager's one main window: the filter panel at the top, the settings
// panel at the left, the record table and the status bar.
//
// Handlers live in files by area: main_form_layout.cpp (controls),
// main_form_language.cpp (texts), main_form_settings.cpp (connection
// settings and their storage), main_form_ports.cpp (port detection),
// main_form_read.cpp (reading), main_form_arrival.cpp (rows shown while a
// read runs), main_form_records.cpp (table, filter, export) and
// main_form_archive.cpp (archiving a read, the archive view) and
// main_form_chart.cpp (the chart under the grid). The grid's
// sort header, copy key and place keeper, the window's memory and the
// command line are classes of their own.
#ifndef ZEFO_MANAGER_MAIN_FORM_H
#define ZEFO_MANAGER_MAIN_FORM_H

#include <QMainWindow>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qt_translations.h"
#include "record_reading.h"
#include "record_relabel.h"
#include "zefoscale.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSplitter;
class QStatusBar;
class QTabWidget;
class QTableView;
class QTabWidget;
class QTimeEdit;
class QToolButton;
class ArchiveViewLoader;
class ArchiveWorker;
struct ArchiveOutcome;
struct ArchivedScale;
struct ArchivedTable;
class ConnectAttempt;
class GridCopyAction;
class GridPlaceKeeper;
class GridSortHeader;
class MessagePresenter;
class RadioGroup;
class RecordChart;
class ScaleLibrary;
class ScalePicture;
class StatisticsPanel;

class TMainForm : public QMainWindow {
  Q_OBJECT

 public:
  // Builds the window and binds the scale library named libraryName.
  // Throws StartupError when the library cannot be bound.
  explicit TMainForm(MessagePresenter& messages, const QString& libraryName, QWidget* parent = nullptr);
  ~TMainForm() override;

  // The scale object this window bound.
  CZEFOScaleInterface* Scale() const;

  // Passes the chosen connection kind and its settings to the library.
  void ApplyDeviceSettings();

  // Status panel 0: the phase of a read.
  QString PhaseText() const;
  void SetPhaseText(const QString& text);

  // Record table (main_form_records.cpp). The reset leaves it empty and
  // inactive, as at start-up.
  void SetUpRecordTable();
  void ResetRecordTable();
  bool RecordTableActive() const;

  // Library notifications, queued to the UI thread (main_form_read.cpp).
  Q_INVOKABLE void HandleReadProgress(double fraction);
  Q_INVOKABLE void HandleReadStatus(int status);

  // Language (main_form_language.cpp). Relabels the window; the records
  // read and the device information stay.
  void ApplyLanguage();
  void StoreLanguage(const QString& value);

  // The unit the filter asks for ("" for every unit): selected in the unit
  // list whenever the records hold it.
  QString WantedUnit() const { return wantedUnit_; }
  void SetWantedUnit(const QString& unit);

  // Port detection (main_form_ports.cpp). btnRefresh follows btnOdczytaj:
  // while Read is disabled (a read in progress) detection is refused,
  // because changing the connection kind would stop that read's listener.
  void RefreshPorts();

 public slots:
  void btnOdczytajClick();
  // Cancels the connection attempt or the read in progress.
  void btnStopClick();
  void chbDataClick();
  // Empties every filter field and shows every record again.
  void btnWyczyscFiltryClick();
  void btnCsvExportClick();
  // Opens the archive view: the choice of an archived scale, then its
  // records in the table (main_form_archive.cpp).
  void btnArchiwumClick();

  void btnUstawieniaClick();
  void PLClick();
  void ENGClick();
  void COMClick();
  void USBClick();
  void EthClick();
  void ZastosujClick();
  void btnRefreshClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Keeps the window's place, its columns and its filter for the next start.
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateControls();
  QWidget* CreateFilterPanel();
  QWidget* CreateSettingsPanel();
  QWidget* CreateConnectionGroup();
  void CreateStatusBar();
  void ConnectHandlers();
  void FillLists();
  void ReadStoredSettings();
  void FormCreate();
  void RefreshPortsSelecting(const QString& comToSelect, const QString& usbToSelect);
  void ListUsbDevices();
  void ListSerialPorts();
  void ShowPortPath();
  // Widens the settings panel to what its texts need.
  void FitSettingsPanel();

  MessagePresenter& messages_;
  std::unique_ptr<ScaleLibrary> library_;
  QtTranslations qtTranslations_;
  // What the settings panel scrolls.
  QWidget* settingsContent_ = nullptr;

 public:
  // Controls, named as the window's design names them (also their object names).
  QFrame* Panel1 = nullptr;
  QGroupBox* GroupBox2 = nullptr;
  QGroupBox* gbDataCzas = nullptr;
  QCheckBox* chbDataOd = nullptr;
  QCheckBox* chbDataDo = nullptr;
  QDateEdit* dtpDataOd = nullptr;
  QDateEdit* dtpDataDo = nullptr;
  QTimeEdit* dtpCzasOd = nullptr;
  QTimeEdit* dtpCzasDo = nullptr;
  RadioGroup* rgMasa = nullptr;
  QGroupBox* gbMasa = nullptr;
  QLineEdit* leMasaOd = nullptr;
  QLineEdit* leMasaDo = nullptr;
  QLabel* leMasaOdLabel = nullptr;
  QLabel* leMasaDoLabel = nullptr;
  // The units the read holds; entry 0 is every unit.
  QLabel* lbJednostka = nullptr;
  QComboBox* cbJednostka = nullptr;
  QGroupBox* GroupBox4 = nullptr;
  QLineEdit* leIDod = nullptr;
  QLineEdit* leIDdo = nullptr;
  QLabel* leIDodLabel = nullptr;
  QLabel* leIDdoLabel = nullptr;
  QGroupBox* GroupBox3 = nullptr;
  QLineEdit* leProdukt = nullptr;
  QLineEdit* leUzytkownik = nullptr;
  QLabel* leProduktLabel = nullptr;
  QLabel* leUzytkownikLabel = nullptr;
  QLabel* Label5 = nullptr;
  QLabel* lbLiczbaRekordow = nullptr;
  QPushButton* btnUstawienia = nullptr;
  QPushButton* btnOdczytaj = nullptr;
  QPushButton* btnCsvExport = nullptr;
  QCheckBox* chbExcel = nullptr;            // the CSV with a byte-order mark
  QCheckBox* chbSpreadsheetSafe = nullptr;  // formula-like texts marked with a leading quote
  QPushButton* btnArchiwum = nullptr;
  QPushButton* btnStop = nullptr;
  QPushButton* btnWyczyscFiltry = nullptr;
  ScalePicture* Image1 = nullptr;

  QFrame* PanUstawienia = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* lbTyp = nullptr;
  QLabel* lbNrSeryjny = nullptr;
  QLabel* lbDataProdukcji = nullptr;
  QToolButton* PL = nullptr;
  QToolButton* ENG = nullptr;
  QGroupBox* Polaczenie = nullptr;
  QGroupBox* Rodzaj = nullptr;
  QRadioButton* COM = nullptr;
  QRadioButton* USB = nullptr;
  QRadioButton* Eth = nullptr;
  QGroupBox* COM_group = nullptr;
  QLabel* Label4 = nullptr;
  QComboBox* availCom = nullptr;
  QComboBox* availUSB = nullptr;
  QLabel* lbPortPath = nullptr;
  QLabel* Label6 = nullptr;
  QComboBox* baudRate = nullptr;
  QLabel* Label7 = nullptr;
  QComboBox* bits = nullptr;
  QLabel* Label8 = nullptr;
  QComboBox* parity = nullptr;
  QLabel* lbKodowanie = nullptr;
  QComboBox* cbKodowanie = nullptr;  // the scale text encoding, saved with the settings
  QGroupBox* Ethernet_group = nullptr;
  QLabel* Label9 = nullptr;
  QLineEdit* ip = nullptr;
  QLabel* Label10 = nullptr;
  QLineEdit* port = nullptr;
  QPushButton* Zastosuj = nullptr;
  QPushButton* btnRefresh = nullptr;

  QTableView* DBGrid1 = nullptr;
  // The grid above, the analysis of its rows below.
  QSplitter* gridSplitter_ = nullptr;
  QTabWidget* analysisTabs_ = nullptr;
  // The first tab: count, sum, mean, extremes and spread of the rows in view.
  StatisticsPanel* statisticsPanel_ = nullptr;
  QStatusBar* StatusBar1 = nullptr;
  QLabel* StatusPanel0 = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  // What the last action did: an export, a copy, saved settings, the
  // records received so far.
  QLabel* StatusMessage = nullptr;
  GridSortHeader* SortHeader = nullptr;
  GridCopyAction* CopyRows = nullptr;

  // Records announced by the scale for the current read.
  std::int64_t ExpectedRecords = 0;

  // Remembered from the store at start-up; put back into the lists when a
  // kind is chosen, never changed afterwards.
  QString ComPortName;
  QString ComBaud;
  QString ComParity;
  QString ComBits;
  QString UsbDeviceName;
  QString UsbBaud;
  QString UsbBits;
  QString UsbParity;

 private:
  // Record reading state (main_form_read.cpp)
  enum class ReadPhase { Idle, Connecting, Reading, Parsing, Finished, Failed, Cancelled };
  void SetReadPhase(ReadPhase phase);
  // Status panel 0 shows the phase in the language in use.
  void ShowReadPhase();
  // The texts of the language in use that the record table holds.
  struct RecordTexts {
    ColumnTitles titles;
    StabilityTexts stability;
    TailColumnTexts conflict;  // the archive view's conflict column
  };
  static RecordTexts CurrentRecordTexts();
  // The stored scale text encoding (main_form_settings.cpp); "auto" where
  // none is stored or this system cannot convert the one stored.
  static std::string ScaleTextEncoding();
  // A text the scale sent, read in that encoding.
  static QString FromScale(const char* text);
  void RelabelRecords(const RecordTexts& before);
  // From pressing Read until the read has ended, one way or another.
  bool ReadInProgress() const;
  // Read, Cancel and Export follow the phase.
  void UpdateReadControls();
  void ConnectFinished(bool connected, const QString& reason);
  void ShowDeviceInfo();
  void BuildColumns(const QString& headerLine);
  void FillRecords(std::int64_t count);
  void ContinueFill();
  void FinishFill();
  // Archives the finished read's records (main_form_archive.cpp), on the
  // worker's thread; the note follows when it is done.
  void ArchiveFinishedRead();
  void ShowArchiveOutcome(const ArchiveOutcome& outcome);
  // The archive view (main_form_archive.cpp).
  bool ArchiveViewBusy() const;
  void CancelArchiveView();
  void ChooseArchivedScale(const std::vector<ArchivedScale>& scales);
  void LoadArchivedScale(const ArchivedScale& scale);
  void ShowArchivedRecords(const ArchivedScale& scale, const std::shared_ptr<ArchivedTable>& loaded);
  void ShowArchiveViewFailure(const QString& reason);
  // The widths the user left, or sized from the rows in view.
  void SizeColumns();
  // Ends the read as failed; the reason goes to the status panel's tooltip.
  void FailRead(const QString& reason);
  void ShowReadFailure(const QString& what, const QString& reason);
  // Records of a running read, shown as they arrive (main_form_arrival.cpp).
  void StartArrivals();
  void StopArrivals();
  void ShowArrivedRecords();
  // Empties the table of the rows shown so far; columns and sort stay.
  void DropRows();
  void ExportToFile(const QString& chosenName);
  // The unit list follows the units of the records in the table; the unit
  // chosen stays while the table holds it.
  void FillUnitList();
  // Marks the unit list when mass bounds are set over several units.
  void MarkMixedUnits();
  // The chart of the rows that pass the filter (main_form_chart.cpp).
  QWidget* CreateChartTab();
  void UpdateChart();
  void ApplyChartLanguage();
  void FollowRecordsInChart();
  // Appends to the record table with every reader of it halted meanwhile.
  void WhileRecordsChange(const std::function<void()>& change);

  // The phase decides what a notification does; status panel 0 shows it.
  ReadPhase readPhase_ = ReadPhase::Idle;
  class RecordTableModel* recordModel_ = nullptr;
  // The fill in progress, between its batches. Shared, not unique: the
  // window's destructor is compiled without the filler's definition.
  std::shared_ptr<class RecordFiller> filler_;
  // Also a child of the window, which deletes it should the window go
  // before a finished attempt's deleteLater has run.
  std::unique_ptr<ConnectAttempt> connectAttempt_;
  // Made at the first archiving; its destruction waits for the one running.
  std::unique_ptr<ArchiveWorker> archiveWorker_;
  // Made at the first use of the archive view; its destruction stops and
  // waits for the loading running.
  std::unique_ptr<ArchiveViewLoader> archiveView_;
  // The table holds every record of a finished read: worth exporting.
  bool tableComplete_ = false;
  class QFileDialog* SaveCSVDialog = nullptr;
  std::unique_ptr<GridPlaceKeeper> placeKeeper_;
  QString wantedUnit_;
  class QTimer* arrivalTimer_ = nullptr;
  // Shared, not unique, for the same reason as filler_.
  std::shared_ptr<class ArrivingRecords> arriving_;
  std::chrono::steady_clock::time_point readStart_;
  // The second tab: the rows in view over time.
  RecordChart* recordChart_ = nullptr;
};

// The library's scale object and the window that its notifications reach:
// program-wide because the callbacks are plain functions without context.
extern CZEFOScaleInterface* ScaleInterface;
extern TMainForm* MainForm;

#endif
