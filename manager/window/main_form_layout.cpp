// The window's controls and their layout; captions that depend on the
// language are set by ApplyLanguage.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "ethernet_defaults.h"
#include "main_form.h"
#include "picture.h"
#include "radio_group.h"

namespace {

constexpr int kFilterPanelHeight = 145;
constexpr int kSettingsPanelWidth = 202;
constexpr int kStatusPanelWidth = 70;
constexpr int kShortEditWidth = 70;
constexpr int kTextEditWidth = 50;
// The grid's and the figures' share of the window's height.
constexpr int kSplitPart = 80;
// Lower, a chart's labels no longer fit.
constexpr int kAnalysisMinimumHeight = 180;

template <typename Widget>
Widget* Named(Widget* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

QLabel* BoldLabel(const char* name, QWidget* parent) {
  auto* label = Named(new QLabel(QStringLiteral("---"), parent), name);
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  return label;
}

void MakeWhite(QWidget* widget) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, Qt::white);
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

// A line edit with its caption beside it, as one row of a form.
QLineEdit* AddLabeledEdit(QFormLayout* form, QLabel*& label, const char* name, const char* labelName) {
  label = Named(new QLabel, labelName);
  auto* edit = Named(new QLineEdit, name);
  label->setBuddy(edit);
  form->addRow(label, edit);
  return edit;
}

QFormLayout* CompactForm(QWidget* parent) {
  auto* form = new QFormLayout(parent);
  form->setContentsMargins(3, 2, 3, 2);
  form->setVerticalSpacing(3);
  form->setHorizontalSpacing(4);
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  return form;
}

QComboBox* DropDownList(const char* name, QWidget* parent) {
  auto* list = Named(new QComboBox(parent), name);
  list->setEditable(false);
  return list;
}

}  // namespace

void TMainForm::CreateControls() {
  setWindowTitle(QStringLiteral("ZEFO Scale Manager v0.5"));
  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(CreateFilterPanel());

  auto* body = new QHBoxLayout;
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(0);
  body->addWidget(CreateSettingsPanel());
  gridSplitter_ = Named(new QSplitter(Qt::Vertical, central), "gridSplitter");
  gridSplitter_->setChildrenCollapsible(false);
  DBGrid1 = Named(new QTableView(gridSplitter_), "DBGrid1");
  DBGrid1->setShowGrid(true);
  DBGrid1->setTabKeyNavigation(true);
  DBGrid1->verticalHeader()->setVisible(true);
  DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  // One text line per record: a wrapped date-time would double every row.
  DBGrid1->setWordWrap(false);
  DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 6);
  gridSplitter_->addWidget(DBGrid1);
  // What the rows in view add up to and how they run over time, under them;
  // the statistics tab is added once the record table is set up.
  analysisTabs_ = Named(new QTabWidget(gridSplitter_), "analysisTabs");
  analysisTabs_->setDocumentMode(true);
  analysisTabs_->addTab(CreateChartTab(), QString());
  analysisTabs_->setMinimumHeight(kAnalysisMinimumHeight);
  gridSplitter_->addWidget(analysisTabs_);
  // A larger window shows more records; the figures keep their height.
  gridSplitter_->setStretchFactor(0, 1);
  gridSplitter_->setStretchFactor(1, 0);
  // At the designed size, three parts records to two parts figures.
  gridSplitter_->setSizes({3 * kSplitPart, 2 * kSplitPart});
  body->addWidget(gridSplitter_, 1);
  column->addLayout(body, 1);
  setCentralWidget(central);
  CreateStatusBar();
  resize(836, 588);
}

QWidget* TMainForm::CreateFilterPanel() {
  Panel1 = Named(new QFrame(this), "Panel1");
  Panel1->setFixedHeight(kFilterPanelHeight);
  MakeWhite(Panel1);
  auto* panelLayout = new QHBoxLayout(Panel1);
  panelLayout->setContentsMargins(2, 2, 2, 2);
  GroupBox2 = Named(new QGroupBox(Panel1), "GroupBox2");
  panelLayout->addWidget(GroupBox2);
  auto* row = new QHBoxLayout(GroupBox2);
  row->setContentsMargins(3, 2, 3, 2);
  row->setSpacing(4);

  gbDataCzas = Named(new QGroupBox(GroupBox2), "gbDataCzas");
  auto* dates = new QGridLayout(gbDataCzas);
  dates->setContentsMargins(3, 2, 3, 2);
  dates->setHorizontalSpacing(4);
  chbDataOd = Named(new QCheckBox(gbDataCzas), "chbDataOd");
  chbDataDo = Named(new QCheckBox(gbDataCzas), "chbDataDo");
  dtpDataOd = Named(new QDateEdit(gbDataCzas), "dtpDataOd");
  dtpDataDo = Named(new QDateEdit(gbDataCzas), "dtpDataDo");
  dtpCzasOd = Named(new QTimeEdit(gbDataCzas), "dtpCzasOd");
  dtpCzasDo = Named(new QTimeEdit(gbDataCzas), "dtpCzasDo");
  for (QDateEdit* date : {dtpDataOd, dtpDataDo}) date->setCalendarPopup(true);
  // Times are typed or stepped with the arrow keys; the window has no room
  // for spin buttons.
  for (QTimeEdit* time : {dtpCzasOd, dtpCzasDo}) {
    time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    time->setButtonSymbols(QAbstractSpinBox::NoButtons);
  }
  dates->addWidget(chbDataOd, 0, 0);
  dates->addWidget(dtpDataOd, 0, 1);
  dates->addWidget(dtpCzasOd, 0, 2);
  dates->addWidget(chbDataDo, 1, 0);
  dates->addWidget(dtpDataDo, 1, 1);
  dates->addWidget(dtpCzasDo, 1, 2);
  row->addWidget(gbDataCzas);

  auto* massColumn = new QVBoxLayout;
  rgMasa = Named(new RadioGroup(3, GroupBox2), "rgMasa");
  massColumn->addWidget(rgMasa);
  gbMasa = Named(new QGroupBox(GroupBox2), "gbMasa");
  auto* massRow = new QHBoxLayout(gbMasa);
  massRow->setContentsMargins(0, 0, 0, 0);
  massRow->setSpacing(0);
  auto* massForm = CompactForm(nullptr);
  leMasaOd = AddLabeledEdit(massForm, leMasaOdLabel, "leMasaOd", "leMasaOdLabel");
  leMasaDo = AddLabeledEdit(massForm, leMasaDoLabel, "leMasaDo", "leMasaDoLabel");
  for (QLineEdit* edit : {leMasaOd, leMasaDo}) edit->setMaximumWidth(kShortEditWidth);
  massRow->addLayout(massForm);
  // The unit beside the bounds: a bound means one unit's mass.
  auto* unitColumn = new QVBoxLayout;
  unitColumn->setContentsMargins(3, 2, 3, 2);
  unitColumn->setSpacing(3);
  lbJednostka = Named(new QLabel(gbMasa), "lbJednostka");
  cbJednostka = DropDownList("cbJednostka", gbMasa);
  cbJednostka->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  lbJednostka->setBuddy(cbJednostka);
  unitColumn->addWidget(lbJednostka);
  unitColumn->addWidget(cbJednostka);
  unitColumn->addStretch(1);
  massRow->addLayout(unitColumn);
  massColumn->addWidget(gbMasa);
  row->addLayout(massColumn);

  GroupBox4 = Named(new QGroupBox(QStringLiteral("RecID:"), GroupBox2), "GroupBox4");
  auto* idForm = CompactForm(GroupBox4);
  leIDod = AddLabeledEdit(idForm, leIDodLabel, "leIDod", "leIDodLabel");
  leIDdo = AddLabeledEdit(idForm, leIDdoLabel, "leIDdo", "leIDdoLabel");
  for (QLineEdit* edit : {leIDod, leIDdo}) edit->setMaximumWidth(kShortEditWidth);
  // Record and database bounds side by side, the button that clears every
  // filter field under them.
  auto* boundsColumn = new QVBoxLayout;
  boundsColumn->setSpacing(2);
  auto* boundsRow = new QHBoxLayout;
  boundsRow->setSpacing(4);
  boundsRow->addWidget(GroupBox4);
  boundsColumn->addLayout(boundsRow, 1);
  btnWyczyscFiltry = Named(new QPushButton(GroupBox2), "btnWyczyscFiltry");
  boundsColumn->addWidget(btnWyczyscFiltry, 0, Qt::AlignRight);
  row->addLayout(boundsColumn);

  GroupBox3 = Named(new QGroupBox(GroupBox2), "GroupBox3");
  auto* databaseForm = CompactForm(GroupBox3);
  leProdukt = AddLabeledEdit(databaseForm, leProduktLabel, "leProdukt", "leProduktLabel");
  leUzytkownik = AddLabeledEdit(databaseForm, leUzytkownikLabel, "leUzytkownik", "leUzytkownikLabel");
  for (QLineEdit* edit : {leProdukt, leUzytkownik}) edit->setMinimumWidth(kTextEditWidth);
  boundsRow->addWidget(GroupBox3);

  auto* actions = new QGridLayout;
  actions->setSpacing(4);
  Label5 = Named(new QLabel(GroupBox2), "Label5");
  Label5->setWordWrap(true);
  lbLiczbaRekordow = BoldLabel("lbLiczbaRekordow", GroupBox2);
  btnUstawienia = Named(new QPushButton(GroupBox2), "btnUstawienia");
  btnOdczytaj = Named(new QPushButton(GroupBox2), "btnOdczytaj");
  btnCsvExport = Named(new QPushButton(GroupBox2), "btnCsvExport");
  btnCsvExport->setEnabled(false);
  btnArchiwum = Named(new QPushButton(GroupBox2), "btnArchiwum");
  btnStop = Named(new QPushButton(GroupBox2), "btnStop");
  btnStop->hide();
  Image1 = Named(new ScalePicture(GroupBox2), "Image1");
  actions->addWidget(Label5, 0, 0);
  actions->addWidget(lbLiczbaRekordow, 1, 0);
  actions->addWidget(Image1, 0, 1, 3, 1);
  actions->addWidget(btnStop, 2, 0, Qt::AlignBottom);
  actions->setRowStretch(2, 1);
  actions->addWidget(btnOdczytaj, 3, 0);
  actions->addWidget(btnUstawienia, 3, 1);
  actions->addWidget(btnCsvExport, 4, 0, 1, 2);
  actions->addWidget(btnArchiwum, 5, 0, 1, 2);
  row->addLayout(actions, 1);
  return Panel1;
}

QWidget* TMainForm::CreateSettingsPanel() {
  PanUstawienia = Named(new QFrame(this), "PanUstawienia");
  PanUstawienia->setFixedWidth(kSettingsPanelWidth);  // FitSettingsPanel widens it as its texts need
  MakeWhite(PanUstawienia);
  auto* frameLayout = new QVBoxLayout(PanUstawienia);
  frameLayout->setContentsMargins(0, 0, 0, 0);
  // Scrolls rather than squeezes when the window is made low.
  auto* scroller = new QScrollArea(PanUstawienia);
  scroller->setFrameShape(QFrame::NoFrame);
  scroller->setWidgetResizable(true);
  scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  frameLayout->addWidget(scroller);
  auto* content = new QWidget(scroller);
  settingsContent_ = content;
  MakeWhite(content);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(4, 4, 4, 4);

  GroupBox1 = Named(new QGroupBox(content), "GroupBox1");
  auto* info = new QGridLayout(GroupBox1);
  info->setContentsMargins(6, 2, 6, 2);
  Label1 = Named(new QLabel(GroupBox1), "Label1");
  Label2 = Named(new QLabel(GroupBox1), "Label2");
  Label3 = Named(new QLabel(GroupBox1), "Label3");
  lbTyp = BoldLabel("lbTyp", GroupBox1);
  lbNrSeryjny = BoldLabel("lbNrSeryjny", GroupBox1);
  lbDataProdukcji = BoldLabel("lbDataProdukcji", GroupBox1);
  // The scale's own texts: never read as rich text.
  for (QLabel* fromScale : {lbTyp, lbDataProdukcji}) fromScale->setTextFormat(Qt::PlainText);
  info->addWidget(Label1, 0, 0);
  info->addWidget(lbTyp, 0, 1);
  info->addWidget(Label2, 1, 0);
  info->addWidget(lbNrSeryjny, 1, 1);
  info->addWidget(Label3, 2, 0);
  info->addWidget(lbDataProdukcji, 2, 1);
  column->addWidget(GroupBox1);

  column->addWidget(CreateConnectionGroup());

  btnRefresh = Named(new QPushButton(content), "btnRefresh");
  column->addWidget(btnRefresh);
  column->addStretch(1);
  scroller->setWidget(content);
  PanUstawienia->hide();
  return PanUstawienia;
}

QWidget* TMainForm::CreateConnectionGroup() {
  Polaczenie = Named(new QGroupBox, "Polaczenie");
  auto* column = new QVBoxLayout(Polaczenie);
  column->setContentsMargins(4, 2, 4, 4);

  Rodzaj = Named(new QGroupBox(Polaczenie), "Rodzaj");
  auto* kinds = new QGridLayout(Rodzaj);
  kinds->setContentsMargins(6, 2, 6, 2);
  COM = Named(new QRadioButton(QStringLiteral("COM"), Rodzaj), "COM");
  USB = Named(new QRadioButton(QStringLiteral("USB"), Rodzaj), "USB");
  Eth = Named(new QRadioButton(QStringLiteral("Ethernet"), Rodzaj), "Eth");
  kinds->addWidget(COM, 0, 0);
  kinds->addWidget(USB, 0, 1);
  kinds->addWidget(Eth, 1, 0, 1, 2);
  column->addWidget(Rodzaj);

  COM_group = Named(new QGroupBox(QStringLiteral("COM"), Polaczenie), "COM_group");
  auto* serial = CompactForm(COM_group);
  Label4 = Named(new QLabel(QStringLiteral("Port"), COM_group), "Label4");
  // The two port lists share one place; the chosen kind shows one of them.
  auto* ports = new QVBoxLayout;
  ports->setSpacing(0);
  availCom = DropDownList("availCom", COM_group);
  availUSB = DropDownList("availUSB", COM_group);
  lbPortPath = Named(new QLabel(COM_group), "lbPortPath");
  lbPortPath->setTextInteractionFlags(Qt::TextSelectableByMouse);
  ports->addWidget(availCom);
  ports->addWidget(availUSB);
  ports->addWidget(lbPortPath);
  serial->addRow(Label4, ports);
  Label6 = Named(new QLabel(COM_group), "Label6");
  baudRate = DropDownList("baudRate", COM_group);
  serial->addRow(Label6, baudRate);
  Label7 = Named(new QLabel(COM_group), "Label7");
  bits = DropDownList("bits", COM_group);
  serial->addRow(Label7, bits);
  Label8 = Named(new QLabel(COM_group), "Label8");
  parity = DropDownList("parity", COM_group);
  serial->addRow(Label8, parity);
  for (QLabel* caption : {Label6, Label7, Label8}) caption->setWordWrap(true);
  column->addWidget(COM_group);

  Ethernet_group = Named(new QGroupBox(QStringLiteral("Ethernet"), Polaczenie), "Ethernet_group");
  auto* network = CompactForm(Ethernet_group);
  network->setRowWrapPolicy(QFormLayout::WrapLongRows);
  Label9 = Named(new QLabel(Ethernet_group), "Label9");
  ip = Named(new QLineEdit(QString::fromLatin1(kFactoryEthernetAddress), Ethernet_group), "ip");
  network->addRow(Label9, ip);
  Label10 = Named(new QLabel(QStringLiteral("Port"), Ethernet_group), "Label10");
  port = Named(new QLineEdit(QString::fromLatin1(kFactoryEthernetPort), Ethernet_group), "port");
  port->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), port));
  network->addRow(Label10, port);
  column->addWidget(Ethernet_group);

  // What the scale's texts read as, for every kind of connection.
  auto* encoding = CompactForm(nullptr);
  lbKodowanie = Named(new QLabel(Polaczenie), "lbKodowanie");
  lbKodowanie->setWordWrap(true);
  cbKodowanie = Named(new QComboBox(Polaczenie), "cbKodowanie");
  cbKodowanie->setEditable(true);
  for (const std::string_view name :
       {ScaleTextDecoder::kAuto, ScaleTextDecoder::kWindows1250, ScaleTextDecoder::kUtf8}) {
    cbKodowanie->addItem(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
  }
  encoding->addRow(lbKodowanie, cbKodowanie);
  column->addLayout(encoding);
  // How the CSV export writes the scale's texts, for the files' readers.
  chbExcel = Named(new QCheckBox(Polaczenie), "chbExcel");
  chbSpreadsheetSafe = Named(new QCheckBox(Polaczenie), "chbSpreadsheetSafe");
  auto* exportChoices = new QHBoxLayout;
  exportChoices->addWidget(chbExcel);
  exportChoices->addWidget(chbSpreadsheetSafe);
  column->addLayout(exportChoices);

  Zastosuj = Named(new QPushButton(Polaczenie), "Zastosuj");
  column->addWidget(Zastosuj);
  return Polaczenie;
}

void TMainForm::FitSettingsPanel() {
  // The panel scrolls only up and down: it is as wide as its widest text,
  // in either language, and never narrower than designed.
  const int scrollBar = PanUstawienia->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  settingsContent_->adjustSize();
  PanUstawienia->setFixedWidth(std::max(kSettingsPanelWidth, settingsContent_->sizeHint().width() + scrollBar));
}

void TMainForm::CreateStatusBar() {
  StatusBar1 = Named(new QStatusBar(this), "StatusBar1");
  StatusPanel0 = Named(new QLabel(StatusBar1), "StatusPanel0");
  StatusPanel0->setMinimumWidth(kStatusPanelWidth);
  ProgressBar1 = Named(new QProgressBar(StatusBar1), "ProgressBar1");
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);
  ProgressBar1->setStyleSheet(
      QStringLiteral("QProgressBar { border: none; } QProgressBar::chunk { background-color: palette(highlight); }"));
  StatusMessage = Named(new QLabel(StatusBar1), "StatusMessage");
  StatusMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
  StatusBar1->addWidget(StatusPanel0);
  StatusBar1->addWidget(ProgressBar1, 1);
  StatusBar1->addPermanentWidget(StatusMessage);
  // The flags stay in sight at the window's foot: a user who cannot read the
  // window's language finds the other one without opening the settings.
  PL = Named(new QToolButton(StatusBar1), "PL");
  ENG = Named(new QToolButton(StatusBar1), "ENG");
  // Each flag names its language in that language.
  PL->setToolTip(QStringLiteral("Polski"));
  ENG->setToolTip(QStringLiteral("English"));
  for (QToolButton* flag : {PL, ENG}) {
    flag->setIconSize(QSize(24, 12));
    flag->setAutoRaise(true);
    StatusBar1->addPermanentWidget(flag);
  }
  setStatusBar(StatusBar1);
}

void TMainForm::ConnectHandlers() {
  connect(btnOdczytaj, &QPushButton::clicked, this, &TMainForm::btnOdczytajClick);
  connect(btnCsvExport, &QPushButton::clicked, this, &TMainForm::btnCsvExportClick);
  connect(btnArchiwum, &QPushButton::clicked, this, &TMainForm::btnArchiwumClick);
  connect(btnStop, &QPushButton::clicked, this, &TMainForm::btnStopClick);
  connect(btnUstawienia, &QPushButton::clicked, this, &TMainForm::btnUstawieniaClick);
  for (QCheckBox* check : {chbDataOd, chbDataDo}) connect(check, &QCheckBox::toggled, this, &TMainForm::chbDataClick);
  for (QDateEdit* date : {dtpDataOd, dtpDataDo}) connect(date, &QDateEdit::dateChanged, this, &TMainForm::chbDataClick);
  for (QTimeEdit* time : {dtpCzasOd, dtpCzasDo}) connect(time, &QTimeEdit::timeChanged, this, &TMainForm::chbDataClick);
  connect(rgMasa, &RadioGroup::ItemSelected, this, &TMainForm::chbDataClick);
  for (QLineEdit* edit : {leMasaOd, leMasaDo, leIDod, leIDdo, leProdukt, leUzytkownik}) {
    connect(edit, &QLineEdit::textChanged, this, &TMainForm::chbDataClick);
  }
  connect(cbJednostka, &QComboBox::currentIndexChanged, this, [this](int index) {
    wantedUnit_ = index > 0 ? cbJednostka->itemText(index) : QString();
    chbDataClick();
  });
  connect(btnWyczyscFiltry, &QPushButton::clicked, this, &TMainForm::btnWyczyscFiltryClick);
  connect(PL, &QToolButton::clicked, this, &TMainForm::PLClick);
  connect(ENG, &QToolButton::clicked, this, &TMainForm::ENGClick);
  connect(COM, &QRadioButton::toggled, this, [this](bool checked) {
    if (checked) COMClick();
  });
  connect(USB, &QRadioButton::toggled, this, [this](bool checked) {
    if (checked) USBClick();
  });
  connect(Eth, &QRadioButton::toggled, this, [this](bool checked) {
    if (checked) EthClick();
  });
  connect(Zastosuj, &QPushButton::clicked, this, &TMainForm::ZastosujClick);
  connect(btnRefresh, &QPushButton::clicked, this, &TMainForm::btnRefreshClick);
  connect(availCom, &QComboBox::currentIndexChanged, this, &TMainForm::ShowPortPath);
  btnOdczytaj->installEventFilter(this);
}
