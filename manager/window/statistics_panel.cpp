#include "statistics_panel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "record_table_model.h"
#include "statistics_table_model.h"
#include "statistics_worker.h"
#include "ui_texts.h"

namespace {

// The unit table is as high as this many units; more scroll.
constexpr int kUnitRowsInSight = 2;

QTableView* FigureView(const char* name, StatisticsTableModel& model, QWidget* parent) {
  auto* view = new QTableView(parent);
  view->setObjectName(QString::fromLatin1(name));
  view->setModel(&model);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setWordWrap(false);
  view->setAlternatingRowColors(true);
  view->verticalHeader()->hide();
  view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
  return view;
}

}  // namespace

StatisticsPanel::StatisticsPanel(const RecordTableModel& records, QWidget* parent, std::size_t rowsComputedHere)
    : QWidget(parent), records_(records), rowsComputedHere_(rowsComputedHere) {
  setObjectName(QStringLiteral("statisticsPanel"));
  worker_ = new StatisticsWorker(this);
  connect(worker_, &StatisticsWorker::Finished, this, &StatisticsPanel::Receive);
  // Every change of the rows goes through a reset of the record model: the
  // thread stops reading before the change, the figures follow after it.
  connect(&records_, &QAbstractItemModel::modelAboutToBeReset, this, [this] { HaltComputation(); });
  connect(&records_, &QAbstractItemModel::modelReset, this, &StatisticsPanel::Recompute);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(2, 2, 2, 2);
  column->setSpacing(2);

  unitFigures_ = new StatisticsTableModel(StatisticsTableModel::Rows::Units, this);
  units_ = FigureView("statisticsUnits", *unitFigures_, this);
  units_->setFixedHeight(units_->horizontalHeader()->sizeHint().height() +
                         kUnitRowsInSight * units_->verticalHeader()->defaultSectionSize() + 2 * units_->frameWidth());
  column->addWidget(units_);

  auto* groupingRow = new QHBoxLayout;
  groupingLabel_ = new QLabel(this);
  grouping_ = new QComboBox(this);
  grouping_->setObjectName(QStringLiteral("statisticsGrouping"));
  groupingLabel_->setBuddy(grouping_);
  state_ = new QLabel(this);
  state_->setObjectName(QStringLiteral("statisticsState"));
  groupingRow->addWidget(groupingLabel_);
  groupingRow->addWidget(grouping_);
  groupingRow->addStretch(1);
  groupingRow->addWidget(state_);
  column->addLayout(groupingRow);
  connect(grouping_, &QComboBox::currentIndexChanged, this, &StatisticsPanel::Recompute);

  groupFigures_ = new StatisticsTableModel(StatisticsTableModel::Rows::Groups, this);
  groups_ = FigureView("statisticsGroups", *groupFigures_, this);
  groups_->setSortingEnabled(true);
  groups_->sortByColumn(0, Qt::AscendingOrder);
  column->addWidget(groups_, 1);

  ApplyLanguage();
}

StatisticsPanel::~StatisticsPanel() = default;

void StatisticsPanel::ApplyLanguage() {
  units_->setToolTip(WindowText(u"statsTip"));
  groupingLabel_->setText(WindowText(u"statsGroupBy"));
  {
    const QSignalBlocker blocker(grouping_);
    const int chosen = std::max(0, grouping_->currentIndex());
    grouping_->clear();
    grouping_->addItems({WindowText(u"statsProduct"), WindowText(u"statsUser")});
    grouping_->setCurrentIndex(chosen);
  }
  state_->setText(shown_ ? QString() : WindowText(u"statsComputing"));
  unitFigures_->Relabel(QString());
  groupFigures_->Relabel(grouping_->currentText());
  units_->resizeColumnsToContents();
  groups_->resizeColumnsToContents();
}

bool StatisticsPanel::HaltComputation() { return worker_->Halt(); }

StatisticsColumns StatisticsPanel::Columns() const {
  const RecordTable& table = records_.Table();
  const bool byUser = grouping_->currentIndex() == 1;
  return {table.ColumnIndex(UiText(u"net")), table.ColumnIndex(UiText(u"unit")),
          table.ColumnIndex(UiText(byUser ? u"userID" : u"prodID"))};
}

void StatisticsPanel::Recompute() {
  groupFigures_->Relabel(grouping_->currentText());
  const RecordTable& table = records_.Table();
  if (!table.Active() || table.PassingCount() <= rowsComputedHere_) {
    HaltComputation();
    awaited_ = 0;
    Show(table.Active() ? ComputeRecordStatistics(table, Columns()) : RecordStatistics());
  } else {
    // Figures of the rows before are not those of the rows in view.
    Show(std::nullopt);
    awaited_ = worker_->Start(table, Columns());
  }
}

void StatisticsPanel::Receive(std::uint64_t computation, const RecordStatistics& statistics) {
  if (computation != awaited_) return;
  awaited_ = 0;
  Show(statistics);
}

void StatisticsPanel::Show(std::optional<RecordStatistics> statistics) {
  shown_ = std::move(statistics);
  state_->setText(shown_ ? QString() : WindowText(u"statsComputing"));
  unitFigures_->Show(shown_ ? &*shown_ : nullptr);
  groupFigures_->Show(shown_ ? &*shown_ : nullptr);
  units_->resizeColumnsToContents();
  groups_->resizeColumnsToContents();
  if (shown_) emit FiguresShown();
}
