// The statistics panel when its figures are computed on the worker's thread:
// the figures shown are always those of the rows in view, never those of a
// filter that has since changed.
#include "statistics_panel.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTableView>
#include <memory>
#include <string>
#include <vector>

#include "record_statistics.h"
#include "record_table_model.h"
#include "ui_texts.h"

namespace {

const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
constexpr int kWaitMs = 60'000;

class StatisticsPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QLocale::setDefault(kEnglish);
    textsBefore_ = &CurrentTexts();
    UseTexts(EnglishTexts());
    model_.Reshape([](RecordTable& table) {
      table.DefineColumns({{UiText(u"net"), ColumnType::Double},
                           {UiText(u"unit"), ColumnType::Text16},
                           {UiText(u"prodID"), ColumnType::Text16},
                           {UiText(u"userID"), ColumnType::Text16}});
      table.Activate();
    });
    Append(0, 30'000);
    Filter(QString());
    // Every computation goes to the worker's thread.
    panel_ = std::make_unique<StatisticsPanel>(model_, nullptr, 0);
    QObject::connect(panel_.get(), &StatisticsPanel::FiguresShown,
                     [this] { shownCounts_.push_back(Count(*panel_->Figures())); });
  }

  void TearDown() override {
    panel_.reset();
    QLocale::setDefault(QLocale::c());
    UseTexts(*textsBefore_);
  }

  // Rows first..last-1: product P<row % 3>, a mass of row grams.
  void Append(int first, int last) {
    RecordTable& table = model_.TableForAppending();
    for (int row = first; row < last; ++row) {
      table.BeginRow();
      table.SetCell(0, CellValue::Real(row, 0), kEnglish);
      table.SetCell(1, CellValue::Text("g"), kEnglish);
      table.SetCell(2, CellValue::Text("P" + std::to_string(row % 3)), kEnglish);
      table.SetCell(3, CellValue::Text("U"), kEnglish);
      table.PostRow();
    }
  }

  void Filter(const QString& expression) {
    model_.Reshape([&](RecordTable& table) {
      table.SetFilter(expression, !expression.isEmpty(), kEnglish);
      table.Refilter();
    });
  }

  static std::int64_t Count(const RecordStatistics& statistics) {
    std::int64_t count = 0;
    for (const UnitStatistics& unit : statistics.units) count += unit.mass.count;
    return count;
  }

  bool WaitForFigures() {
    const QDeadlineTimer deadline(kWaitMs);
    while (!panel_->Figures() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return panel_->Figures().has_value();
  }

  const TextTable* textsBefore_ = nullptr;
  RecordTableModel model_;
  std::unique_ptr<StatisticsPanel> panel_;
  std::vector<std::int64_t> shownCounts_;
};

TEST_F(StatisticsPanelTest, ShowsTheFiguresOfTheRowsInViewOnceComputed) {
  Filter(QStringLiteral("ProductID='P1'"));
  EXPECT_FALSE(panel_->Figures().has_value());
  ASSERT_TRUE(WaitForFigures());
  EXPECT_EQ(shownCounts_, std::vector<std::int64_t>{10'000});
  const RecordStatistics expected = ComputeRecordStatistics(model_.Table(), {0, 1, 2});
  ASSERT_EQ(panel_->Figures()->units.size(), 1u);
  EXPECT_EQ(panel_->Figures()->units[0].mass.sum, expected.units[0].mass.sum);
  auto* units = panel_->findChild<QTableView*>(QStringLiteral("statisticsUnits"));
  ASSERT_NE(units, nullptr);
  ASSERT_EQ(units->model()->rowCount(), 1);
  EXPECT_EQ(units->model()->index(0, 1).data().toString(), QStringLiteral("10,000"));
}

TEST_F(StatisticsPanelTest, ANewerFilterSupersedesTheFiguresOfTheOlderOne) {
  Filter(QStringLiteral("ProductID='P1'"));
  Filter(QStringLiteral("ProductID='P2'"));
  Filter(QStringLiteral("Net<=99"));
  ASSERT_TRUE(WaitForFigures());
  // Let any result of the older filters arrive: none may be shown.
  QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
  EXPECT_EQ(shownCounts_, std::vector<std::int64_t>{100});
}

TEST_F(StatisticsPanelTest, RowsAppendedDuringAComputationLeaveTheRowsInViewCounted) {
  Filter(QStringLiteral("ProductID='P0'"));
  panel_->WhileTableChanges([&] { Append(30'000, 60'000); });
  ASSERT_TRUE(WaitForFigures());
  // Appended rows join the view at the next filtering only.
  EXPECT_EQ(shownCounts_.back(), 10'000);
  Filter(QStringLiteral("ProductID='P0'"));
  shownCounts_.clear();
  ASSERT_TRUE(WaitForFigures());
  EXPECT_EQ(shownCounts_, std::vector<std::int64_t>{20'000});
}

}  // namespace
