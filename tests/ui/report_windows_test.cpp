// The report windows through the main window: what they hand to Qt Charts,
// their lines and lists, stepping, the already-open notice, cloud fetches.
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QPieSeries>
#include <QPieSlice>
#include <QPushButton>

#include "app/theme.h"
#include "store/ledger.h"
#include "tests/ui/cloud_over_local.h"
#include "tests/ui/ui_fixture.h"
#include "ui/windows/stats_window.h"

using namespace korvi;
using korvi::testing::CloudOverLocal;
using korvi::testing::UiTest;

namespace {

template <typename T>
T *child(QWidget *w, const char *name) {
    return w ? w->findChild<T *>(QString::fromLatin1(name)) : nullptr;
}

QStringList texts_of(QWidget *w, const char *name) {
    QStringList out;
    for (auto *l : w->findChildren<QLabel *>(QString::fromLatin1(name)))
        if (!l->isHidden()) out << l->text();
    return out;
}

QChart *chart_in(QWidget *w) {
    for (auto *v : w->findChildren<QChartView *>())
        if (!v->isHidden()) return v->chart();
    return nullptr;
}

}  // namespace

TEST_F(UiTest, StatsShowsTheMonthSplitWithRankedBadgesAndARing) {
    add_transaction("2024-03-02", "Expense", "Food", 50, std::nullopt, "Cash");
    add_transaction("2024-03-03", "Expense", "Rent", 20, std::nullopt, "Cash");
    add_transaction("2024-03-04", "Expense", "Transport", 30, std::nullopt, "Cash");
    add_transaction("2024-03-05", "Income", "Salary", 1000, std::nullopt, "Cash");
    auto &w = window();
    click(find<QPushButton>("rpt_stats_btn"));
    auto *stats = find<StatsWindow>("stats_window");
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(stats->windowTitle(), "Stats");
    EXPECT_EQ(child<QLabel>(stats, "stats_month_label")->text(), "Mar 2024");
    EXPECT_EQ(child<QLabel>(stats, "stats_total_label")->text(), "Income K 1,000.00");

    click(child<QPushButton>(stats, "stats_expense_btn"));
    EXPECT_EQ(child<QLabel>(stats, "stats_total_label")->text(), "Expense K 100.00");
    EXPECT_EQ(texts_of(stats, "stats_badge"), (QStringList{"50%", "30%", "20%"}));
    EXPECT_EQ(texts_of(stats, "stats_category"), (QStringList{"Food", "Transport", "Rent"}));
    EXPECT_EQ(texts_of(stats, "stats_amount"), (QStringList{"50.00", "30.00", "20.00"}));
    QChart *chart = chart_in(stats);
    ASSERT_NE(chart, nullptr);
    auto *ring = qobject_cast<QPieSeries *>(chart->series().at(0));
    ASSERT_NE(ring, nullptr);
    EXPECT_NEAR(ring->holeSize() / ring->pieSize(), 0.45, 1e-9);
    ASSERT_EQ(ring->count(), 3);
    const char *colours[] = {"#e74c3c", "#f5a623", "#f1c40f"};  // red, orange, yellow
    const double values[] = {50, 30, 20};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ring->slices()[i]->value(), values[i]);
        EXPECT_EQ(ring->slices()[i]->color().name(), colours[i]);
        EXPECT_EQ(ring->slices()[i]->borderColor(), QColor(Qt::white));
    }
    // From 12 o'clock, counter-clockwise: Food spans 0 to -180 degrees.
    EXPECT_DOUBLE_EQ(ring->slices()[0]->startAngle(), 0);
    EXPECT_DOUBLE_EQ(ring->slices()[0]->angleSpan(), -180);
    EXPECT_DOUBLE_EQ(ring->slices()[1]->startAngle(), -180);

    // Stats again: the notice, the same window, its month and type kept.
    click(child<QPushButton>(stats, "stats_prev_btn"));
    click(find<QPushButton>("rpt_stats_btn"));
    EXPECT_EQ(boxes_->boxes.back().text, "Stats is already open.\nIt has been brought to the front.");
    EXPECT_EQ(find<StatsWindow>("stats_window"), stats);
    EXPECT_EQ(stats->type(), "Expense");
    EXPECT_EQ(child<QLabel>(stats, "stats_month_label")->text(), "Feb 2024");
    // An empty month.
    EXPECT_EQ(child<QLabel>(stats, "stats_total_label")->text(), "Expense K 0.00");
    EXPECT_EQ(texts_of(stats, "stats_chart_note"), QStringList{"No data for this month"});
    EXPECT_EQ(texts_of(stats, "stats_list_note"), QStringList{"No categories to show"});
    EXPECT_EQ(chart_in(stats), nullptr);

    // Closing releases the window and its figure; the next one starts afresh.
    QPointer<QChartView> figure = stats->findChild<QChartView *>();
    stats->close();
    pump();
    EXPECT_TRUE(figure.isNull());
    w.show_stats();
    stats = find<StatsWindow>("stats_window");
    EXPECT_EQ(stats->type(), "Income");
    EXPECT_EQ(child<QLabel>(stats, "stats_month_label")->text(), "Mar 2024");
}

TEST_F(UiTest, StatsStepsAcrossYearEndsAndWrapsTheEighthColour) {
    for (int i = 0; i < 8; ++i)
        add_transaction("2023-12-10", "Income", "C" + std::to_string(i), 100 - i, std::nullopt, "Cash");
    window().show_stats();
    auto *stats = find<StatsWindow>("stats_window");
    ASSERT_NE(stats, nullptr);
    for (int i = 0; i < 2; ++i) stats->shift_month(-1);
    EXPECT_EQ(child<QLabel>(stats, "stats_month_label")->text(), "Jan 2024");
    stats->shift_month(-1);
    pump();
    EXPECT_EQ(child<QLabel>(stats, "stats_month_label")->text(), "Dec 2023");
    auto *ring = qobject_cast<QPieSeries *>(chart_in(stats)->series().at(0));
    ASSERT_EQ(ring->count(), 8);
    EXPECT_EQ(ring->slices()[7]->color(), ring->slices()[0]->color());
    const auto badges = stats->findChildren<QLabel *>("stats_badge");
    ASSERT_EQ(badges.size(), 8);
    EXPECT_TRUE(badges[7]->styleSheet().contains("#e74c3c"));
    stats->shift_month(1);
    EXPECT_EQ(child<QLabel>(stats, "stats_month_label")->text(), "Jan 2024");
    for (int i = 0; i < 12; ++i) stats->shift_month(1);  // the future is simply empty
    EXPECT_EQ(child<QLabel>(stats, "stats_month_label")->text(), "Jan 2025");
    EXPECT_EQ(child<QLabel>(stats, "stats_total_label")->text(), "Income K 0.00");
}

TEST_F(UiTest, StatsInCloudModePaintsOnlyTheNewestFetch) {
    add_transaction("2024-03-02", "Expense", "Food", 70, std::nullopt, "Cash");
    add_transaction("2024-03-02", "Income", "Salary", 900, std::nullopt, "Cash");
    CloudOverLocal cloud;
    auto &w = window();
    ASSERT_TRUE(wait_until([&] { return !w.runner().cloud_task_busy(); }));
    w.show_stats();
    auto *stats = find<StatsWindow>("stats_window");
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(child<QLabel>(stats, "stats_total_label")->text(), "Working…");
    EXPECT_FALSE(w.runner().cloud_task_busy());  // a quiet fetch
    stats->set_type("Expense");
    stats->set_type("Income");
    stats->set_type("Expense");
    ASSERT_TRUE(wait_until([&] { return w.runner().running_tasks() == 0; }));
    pump();
    EXPECT_EQ(child<QLabel>(stats, "stats_total_label")->text(), "Expense K 70.00");
    EXPECT_EQ(texts_of(stats, "stats_category"), QStringList{"Food"});
    EXPECT_TRUE(boxes_->boxes.empty());

    // A failed fetch: an empty total and the error box.
    set_cloud_backend(nullptr);
    stats->shift_month(1);
    ASSERT_TRUE(wait_until([&] { return !boxes_->boxes.empty(); }));
    pump();
    EXPECT_EQ(boxes_->boxes[0].title, "Cloud sync failed");
    EXPECT_TRUE(boxes_->boxes[0].text.startsWith("Cloud request failed: "));
    EXPECT_EQ(child<QLabel>(stats, "stats_total_label")->text(), "");
    EXPECT_EQ(chart_in(stats), nullptr);
}
