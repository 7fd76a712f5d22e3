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
#include <QValueAxis>

#include "app/theme.h"
#include "store/ledger.h"
#include "tests/ui/cloud_over_local.h"
#include "tests/ui/ui_fixture.h"
#include "ui/windows/chart_window.h"
#include "ui/windows/stats_window.h"
#include "ui/windows/yearly_overview.h"

using namespace korvi;
using korvi::testing::CloudOverLocal;
using korvi::testing::UiTest;

namespace {

// Finds the child of type T with the given object name. A null w gives null instead of a call
// through a null pointer.
template <typename T>
T *child(QWidget *w, const char *name) {
    return w ? w->findChild<T *>(QString::fromLatin1(name)) : nullptr;
}

// Collects the texts of the labels with this object name in findChildren order, skipping hidden
// ones. That order is what the tests compare with the ranked rows.
QStringList texts_of(QWidget *w, const char *name) {
    QStringList out;
    for (auto *l : w->findChildren<QLabel *>(QString::fromLatin1(name)))
        if (!l->isHidden()) out << l->text();
    return out;
}

// Returns the chart of the first visible chart view under w, or null, so a hidden or absent view
// counts as no chart.
QChart *chart_in(QWidget *w) {
    for (auto *v : w->findChildren<QChartView *>())
        if (!v->isHidden()) return v->chart();
    return nullptr;
}

}  // namespace

// March holds expenses Food 50, Rent 20 and Transport 30, 100 in all, plus 1,000 income. The
// window opens on the income side and is then switched to expense.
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
    // Rows are ranked by amount, largest first, not by entry order: Food 50/100 = 50%, Transport
    // 30%, Rent 20%.
    EXPECT_EQ(texts_of(stats, "stats_badge"), (QStringList{"50%", "30%", "20%"}));
    EXPECT_EQ(texts_of(stats, "stats_category"), (QStringList{"Food", "Transport", "Rent"}));
    EXPECT_EQ(texts_of(stats, "stats_amount"), (QStringList{"50.00", "30.00", "20.00"}));
    QChart *chart = chart_in(stats);
    ASSERT_NE(chart, nullptr);
    auto *ring = qobject_cast<QPieSeries *>(chart->series().at(0));
    ASSERT_NE(ring, nullptr);
    // The hole of the ring is 45% of the pie size.
    EXPECT_NEAR(ring->holeSize() / ring->pieSize(), 0.45, 1e-9);
    ASSERT_EQ(ring->count(), 3);
    const char *colours[] = {"#e74c3c", "#f5a623", "#f1c40f"};  // red, orange, yellow
    // Slice values follow the ranked rows, colours follow the rank, and every slice has a white
    // border.
    const double values[] = {50, 30, 20};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ring->slices()[i]->value(), values[i]);
        EXPECT_EQ(ring->slices()[i]->color().name(), colours[i]);
        EXPECT_EQ(ring->slices()[i]->borderColor(), QColor(Qt::white));
    }
    // From 12 o'clock, counter-clockwise: Food spans 0 to -180 degrees.
    EXPECT_DOUBLE_EQ(ring->slices()[0]->startAngle(), 0);
    // Food's 50% is half of 360 degrees, so its span is −180, and Transport starts where Food
    // ends, at −180.
    EXPECT_DOUBLE_EQ(ring->slices()[0]->angleSpan(), -180);
    EXPECT_DOUBLE_EQ(ring->slices()[1]->startAngle(), -180);

    // Stats again: the notice, the same window, its month and type kept.
    click(child<QPushButton>(stats, "stats_prev_btn"));
    // After stepping back to February, pressing Stats again only raises the open window, which
    // keeps the expense side and February.
    click(find<QPushButton>("rpt_stats_btn"));
    EXPECT_EQ(boxes_->boxes.back().text, "Stats is already open.\nIt has been brought to the front.");
    EXPECT_EQ(find<StatsWindow>("stats_window"), stats);
    EXPECT_EQ(stats->type(), "Expense");
    EXPECT_EQ(child<QLabel>(stats, "stats_month_label")->text(), "Feb 2024");
    // An empty month.
    EXPECT_EQ(child<QLabel>(stats, "stats_total_label")->text(), "Expense K 0.00");
    // February has no rows, so both notes show and no visible chart exists.
    EXPECT_EQ(texts_of(stats, "stats_chart_note"), QStringList{"No data for this month"});
    EXPECT_EQ(texts_of(stats, "stats_list_note"), QStringList{"No categories to show"});
    EXPECT_EQ(chart_in(stats), nullptr);

    // Closing releases the window and its figure; the next one starts afresh.
    QPointer<QChartView> figure = stats->findChild<QChartView *>();
    stats->close();
    pump();
    EXPECT_TRUE(figure.isNull());
    w.windows().show_stats();
    stats = find<StatsWindow>("stats_window");
    // The reopened window is a new one, so it starts again on income and March 2024.
    EXPECT_EQ(stats->type(), "Income");
    EXPECT_EQ(child<QLabel>(stats, "stats_month_label")->text(), "Mar 2024");
}

// Eight income categories in December 2023, with amounts 100 down to 93, give eight ranked slices.
TEST_F(UiTest, StatsStepsAcrossYearEndsAndWrapsTheEighthColour) {
    for (int i = 0; i < 8; ++i)
        add_transaction("2023-12-10", "Income", "C" + std::to_string(i), 100 - i, std::nullopt, "Cash");
    window().windows().show_stats();
    auto *stats = find<StatsWindow>("stats_window");
    ASSERT_NE(stats, nullptr);
    // From March 2024, two steps back reach January 2024 and a third crosses the year end to
    // December 2023.
    for (int i = 0; i < 2; ++i) stats->shift_month(-1);
    EXPECT_EQ(child<QLabel>(stats, "stats_month_label")->text(), "Jan 2024");
    stats->shift_month(-1);
    pump();
    EXPECT_EQ(child<QLabel>(stats, "stats_month_label")->text(), "Dec 2023");
    auto *ring = qobject_cast<QPieSeries *>(chart_in(stats)->series().at(0));
    ASSERT_EQ(ring->count(), 8);
    // The eighth slice and its badge take the same colour as the first, #e74c3c.
    EXPECT_EQ(ring->slices()[7]->color(), ring->slices()[0]->color());
    const auto badges = stats->findChildren<QLabel *>("stats_badge");
    ASSERT_EQ(badges.size(), 8);
    EXPECT_TRUE(badges[7]->styleSheet().contains("#e74c3c"));
    stats->shift_month(1);
    EXPECT_EQ(child<QLabel>(stats, "stats_month_label")->text(), "Jan 2024");
    // Twelve steps forward from January 2024 land on January 2025, and that month shows a zero
    // total.
    for (int i = 0; i < 12; ++i) stats->shift_month(1);  // the future is simply empty
    EXPECT_EQ(child<QLabel>(stats, "stats_month_label")->text(), "Jan 2025");
    EXPECT_EQ(child<QLabel>(stats, "stats_total_label")->text(), "Income K 0.00");
}

// In cloud mode each month or type shown starts a quiet fetch: the total reads "Working…" while
// the runner's busy flag stays off. Three quick type changes start overlapping fetches, and only
// the newest, for Expense, gets painted.
TEST_F(UiTest, StatsInCloudModePaintsOnlyTheNewestFetch) {
    add_transaction("2024-03-02", "Expense", "Food", 70, std::nullopt, "Cash");
    add_transaction("2024-03-02", "Income", "Salary", 900, std::nullopt, "Cash");
    CloudOverLocal cloud;
    auto &w = window();
    ASSERT_TRUE(wait_until([&] { return !w.runner().cloud_task_busy(); }));
    w.windows().show_stats();
    auto *stats = find<StatsWindow>("stats_window");
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(child<QLabel>(stats, "stats_total_label")->text(), "Working…");
    EXPECT_FALSE(w.runner().cloud_task_busy());  // a quiet fetch
    stats->set_type("Expense");
    stats->set_type("Income");
    stats->set_type("Expense");
    // The test waits on running_tasks rather than the busy flag, which quiet fetches never set.
    // The pump then lets the finished results be handled.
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

// A transfer alone counts as neither income nor expense. Each of the three chart buttons therefore
// shows its own "No data" box and opens no window, and the main window stays visible.
TEST_F(UiTest, ChartWindowsNeedDataAndTransfersCountInNeither) {
    auto &w = window();
    do_transfer("Cash", "KPay", 5000, std::nullopt, "2024-03-01");
    struct Case {
        const char *button;
        QString empty;
    };
    const Case cases[] = {{"rpt_category_btn", "No expense data to chart yet."},
                          {"rpt_cashflow_btn", "No wallet data to chart yet."},
                          {"rpt_monthly_btn", "No data to chart yet."}};
    for (const auto &c : cases) {
        boxes_->boxes.clear();
        click(find<QPushButton>(c.button));
        ASSERT_EQ(boxes_->boxes.size(), 1u) << c.button;
        EXPECT_EQ(boxes_->boxes[0].title, "No data");
        EXPECT_EQ(boxes_->boxes[0].text, c.empty);
        EXPECT_EQ(find<QDialog>("chart_window"), nullptr);
    }
    EXPECT_TRUE(w.isVisible());
}

// Rent rows 25 and 50 sum to 75, the same as Food's 75, so each share is 50.0%. Slices keep
// first-occurrence order and take palette colours in that order.
TEST_F(UiTest, CategoryChartIsAPieInRowOrderWithSharesInside) {
    add_transaction("2024-03-02", "Expense", "Rent", 25, std::nullopt, "Cash");
    add_transaction("2024-03-03", "Expense", "Food", 75, std::nullopt, "Cash");
    add_transaction("2024-03-04", "Expense", "Rent", 50, std::nullopt, "Cash");
    auto &w = window();
    click(find<QPushButton>("rpt_category_btn"));
    auto *win = find<ChartWindow>("chart_window");
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(win->windowTitle(), "Expense by category");
    EXPECT_EQ(win->size(), QSize(540, 500));
    EXPECT_EQ(win->chart()->title(), "Expense breakdown");
    // There are two pie series: the first holds the named slices, labelled outside; the second
    // holds the percentage labels.
    ASSERT_EQ(win->chart()->series().size(), 2);
    auto *pie = qobject_cast<QPieSeries *>(win->chart()->series()[0]);
    auto *shares = qobject_cast<QPieSeries *>(win->chart()->series()[1]);
    ASSERT_EQ(pie->count(), 2);
    // First occurrence order, not sorted.
    EXPECT_EQ(pie->slices()[0]->label(), "Rent");
    EXPECT_EQ(pie->slices()[0]->value(), 75);
    EXPECT_EQ(pie->slices()[1]->label(), "Food");
    EXPECT_EQ(pie->slices()[0]->color().name(), "#e74c3c");
    EXPECT_EQ(pie->slices()[1]->color().name(), "#f5a623");
    EXPECT_EQ(pie->slices()[0]->labelPosition(), QPieSlice::LabelOutside);
    EXPECT_EQ(shares->slices()[0]->label(), "50.0%");
    EXPECT_EQ(shares->slices()[1]->label(), "50.0%");
    // From 3 o'clock, counter-clockwise.
    EXPECT_DOUBLE_EQ(pie->slices()[0]->startAngle(), 90);
    EXPECT_DOUBLE_EQ(pie->slices()[0]->angleSpan(), -180);

    // Again: the notice, no second window.
    click(find<QPushButton>("rpt_category_btn"));
    EXPECT_EQ(boxes_->boxes.back().text, "Expense by category is already open.\nIt has been brought to the front.");
    EXPECT_EQ(w.findChildren<ChartWindow *>().size(), 1);
    QPointer<ChartWindow> closed = win;
    win->close();
    pump();
    EXPECT_TRUE(closed.isNull());
    w.windows().show_category_chart();
    EXPECT_NE(find<ChartWindow>("chart_window"), nullptr);
}

// "cash" and "Cash" stay separate wallets, and the empty wallet of the January income is counted
// under Cash: Cash has income 100 and expense 40, "cash" income 300. The 10 USD expense shows as
// 44,000 under KPay and under 2023-12. Labels run Cash, KPay, cash, and the months skip February
// 2024, which has no rows.
TEST_F(UiTest, BarChartsGroupWalletsAndMonthsInPairs) {
    add_transaction("2024-03-02", "Income", "Salary", 300, std::nullopt, "cash");
    add_transaction("2024-03-02", "Expense", "Food", 40, std::nullopt, "Cash");
    add_transaction("2024-01-05", "Income", "Salary", 100, std::nullopt, "");
    add_transaction("2023-12-31", "Expense", "Food", 10, std::nullopt, "KPay", "USD");
    auto &w = window();
    w.windows().show_wallet_chart();
    w.windows().show_monthly_chart();
    const auto wins = w.findChildren<ChartWindow *>("chart_window");
    ASSERT_EQ(wins.size(), 2);
    struct Case {
        QString title;
        QStringList labels;
        QList<double> income, expense;
    };
    const Case cases[] = {
        {"Wallet cashflow", {"Cash", "KPay", "cash"}, {100, 0, 300}, {40, 44000, 0}},
        {"Monthly trend", {"2023-12", "2024-01", "2024-03"}, {0, 100, 300}, {44000, 0, 40}},
    };
    for (const auto &c : cases) {
        // Each case picks its window by title, so the test does not depend on the order
        // findChildren returns.
        ChartWindow *win = wins[0]->windowTitle() == c.title ? wins[0] : wins[1];
        ASSERT_EQ(win->windowTitle(), c.title);
        EXPECT_EQ(win->size(), QSize(660, 510));
        auto *bars = qobject_cast<QBarSeries *>(win->chart()->series().at(0));
        ASSERT_NE(bars, nullptr);
        EXPECT_DOUBLE_EQ(bars->barWidth(), 0.8);  // two bars of 0.4 at i -/+ 0.2
        ASSERT_EQ(bars->count(), 2);
        EXPECT_EQ(bars->barSets()[0]->label(), "Income");
        EXPECT_EQ(bars->barSets()[1]->label(), "Expense");
        // In both charts, income bars take the theme's green and expense bars its red.
        EXPECT_EQ(bars->barSets()[0]->color(), QColor(theme().GREEN));
        EXPECT_EQ(bars->barSets()[1]->color(), QColor(theme().RED));
        QList<double> income, expense;
        for (int i = 0; i < bars->barSets()[0]->count(); ++i) income << bars->barSets()[0]->at(i);
        for (int i = 0; i < bars->barSets()[1]->count(); ++i) expense << bars->barSets()[1]->at(i);
        EXPECT_EQ(income, c.income) << c.title.toStdString();
        EXPECT_EQ(expense, c.expense) << c.title.toStdString();
        auto *x = qobject_cast<QBarCategoryAxis *>(win->chart()->axes(Qt::Horizontal).at(0));
        EXPECT_EQ(x->categories(), c.labels);
        // Category labels are tilted by −45 degrees. The value axis prints whole numbers, and
        // localized numbers in the chart's locale put a comma between thousands.
        EXPECT_EQ(x->labelsAngle(), -45);
        EXPECT_EQ(x->labelsColor(), QColor(theme().TEXT_DARK));
        auto *y = qobject_cast<QValueAxis *>(win->chart()->axes(Qt::Vertical).at(0));
        EXPECT_EQ(y->labelFormat(), "%.0f");
        EXPECT_TRUE(win->chart()->localizeNumbers());
        EXPECT_EQ(win->chart()->locale().groupSeparator(), ",");
    }
}

// In cloud mode the chart fetch is a busy task, so an immediate second press gets the busy box and
// exactly one box is recorded. Once the window appears, a third press gives the already-open
// notice.
TEST_F(UiTest, ChartInCloudModeTakesTheBusyStateAndRefusesASecondPress) {
    add_transaction("2024-03-02", "Income", "Salary", 300, std::nullopt, "Cash");
    CloudOverLocal cloud;
    auto &w = window();
    ASSERT_TRUE(wait_until([&] { return !w.runner().cloud_task_busy(); }));
    w.windows().show_monthly_chart();
    EXPECT_TRUE(w.runner().cloud_task_busy());
    w.windows().show_monthly_chart();
    ASSERT_EQ(boxes_->boxes.size(), 1u);
    EXPECT_EQ(boxes_->boxes[0].title, "Cloud sync failed");
    EXPECT_EQ(boxes_->boxes[0].text, "Working…");
    ASSERT_TRUE(wait_until([&] { return find<ChartWindow>("chart_window") != nullptr; }));
    w.windows().show_monthly_chart();
    EXPECT_EQ(boxes_->boxes.back().text, "Monthly trend is already open.\nIt has been brought to the front.");

    // With the backend removed, the wallet chart's fetch fails with the cloud error box, and no
    // second ChartWindow is made.
    set_cloud_backend(nullptr);
    boxes_->boxes.clear();
    w.windows().show_wallet_chart();
    ASSERT_TRUE(wait_until([&] { return !boxes_->boxes.empty(); }));
    EXPECT_EQ(boxes_->boxes[0].title, "Cloud sync failed");
    EXPECT_TRUE(boxes_->boxes[0].text.startsWith("Cloud request failed: "));
    EXPECT_EQ(w.findChildren<ChartWindow *>().size(), 1);
}

// 100,000 income in March and 40,000 expense in July give a net of 60,000, and the transfer counts
// in neither. The best month is March at +100,000 and the worst is July at −40,000.
TEST_F(UiTest, YearlyOverviewPaintsTwelveMonthsAndKeepsTheYear) {
    add_transaction("2024-03-10", "Income", "Salary", 100000, std::nullopt, "Cash");
    add_transaction("2024-07-10", "Expense", "Food", 40000, std::nullopt, "Cash");
    add_transaction("2024-07-11", "Transfer", "Wallet Transfer", 9999, std::nullopt, "Cash -> KPay");
    auto &w = window();
    click(find<QPushButton>("rpt_yearly_btn"));
    auto *win = find<YearlyOverviewWindow>("yearly_overview_window");
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(win->windowTitle(), "Yearly overview");
    EXPECT_EQ(child<QLabel>(win, "overview_year_label")->text(), "2024");
    EXPECT_EQ(child<QLabel>(win, "overview_summary")->text(),
              "Total income: 100,000 Ks   |   Total expense: 40,000 Ks   |   Net: 60,000 Ks");
    EXPECT_EQ(child<QLabel>(win, "overview_highlight")->text(),
              "💡 Best saving month: Mar (+100,000 Ks)   |   Worst month: Jul (-40,000 Ks)");
    pump();
    QChart *chart = chart_in(win);
    ASSERT_NE(chart, nullptr);
    EXPECT_TRUE(chart->title().isEmpty());
    // Bars cover all twelve months, with zero where a month is empty; index 2 is March and index 6
    // is July.
    auto *bars = qobject_cast<QBarSeries *>(chart->series().at(0));
    ASSERT_EQ(bars->barSets()[0]->count(), 12);
    EXPECT_EQ(bars->barSets()[0]->at(2), 100000);
    EXPECT_EQ(bars->barSets()[1]->at(6), 40000);
    EXPECT_EQ(bars->barSets()[1]->at(0), 0);
    auto *x = qobject_cast<QBarCategoryAxis *>(chart->axes(Qt::Horizontal).at(0));
    EXPECT_EQ(x->categories(), (QStringList{"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct",
                                            "Nov", "Dec"}));
    // Unlike the wallet and monthly bar charts, these month labels stay level.
    EXPECT_EQ(x->labelsAngle(), 0);

    // Back two years: empty; the year survives closing.
    click(child<QPushButton>(win, "overview_prev_btn"));
    click(child<QPushButton>(win, "overview_prev_btn"));
    EXPECT_EQ(child<QLabel>(win, "overview_year_label")->text(), "2022");
    EXPECT_EQ(child<QLabel>(win, "overview_highlight")->text(), "No data for this year yet.");
    EXPECT_EQ(child<QLabel>(win, "overview_summary")->text(),
              "Total income: 0 Ks   |   Total expense: 0 Ks   |   Net: 0 Ks");
    // After two steps back, 2022 is empty, and it is the year the reopened window shows after
    // closing.
    w.windows().show_yearly_overview();
    EXPECT_EQ(boxes_->boxes.back().text, "Yearly overview is already open.\nIt has been brought to the front.");
    win->close();
    pump();
    w.windows().show_yearly_overview();
    win = find<YearlyOverviewWindow>("yearly_overview_window");
    EXPECT_EQ(child<QLabel>(win, "overview_year_label")->text(), "2022");
    for (int i = 0; i < 5; ++i) win->step_year(1);
    EXPECT_EQ(child<QLabel>(win, "overview_year_label")->text(), "2027");  // no upper limit
}

// Year fetches in cloud mode are quiet: the summary reads "Working…" while the busy flag stays
// off. A step back and forward starts two fetches. Once both finish, the summary matches 2024: May
// is best at +800, and January is worst at 0, the first of the months at zero.
TEST_F(UiTest, YearlyOverviewInCloudModeFetchesQuietly) {
    add_transaction("2024-05-10", "Income", "Salary", 800, std::nullopt, "Cash");
    CloudOverLocal cloud;
    auto &w = window();
    ASSERT_TRUE(wait_until([&] { return !w.runner().cloud_task_busy(); }));
    w.windows().show_yearly_overview();
    auto *win = find<YearlyOverviewWindow>("yearly_overview_window");
    EXPECT_EQ(child<QLabel>(win, "overview_summary")->text(), "Working…");
    EXPECT_FALSE(w.runner().cloud_task_busy());
    win->step_year(-1);
    win->step_year(1);
    ASSERT_TRUE(wait_until([&] { return w.runner().running_tasks() == 0; }));
    pump();
    EXPECT_EQ(child<QLabel>(win, "overview_summary")->text(),
              "Total income: 800 Ks   |   Total expense: 0 Ks   |   Net: 800 Ks");
    EXPECT_EQ(child<QLabel>(win, "overview_highlight")->text(),
              "💡 Best saving month: May (+800 Ks)   |   Worst month: Jan (0 Ks)");

    // With no backend, the fetch for 2025 fails: the cloud error box shows, the summary is emptied
    // and the chart is removed.
    set_cloud_backend(nullptr);
    win->step_year(1);
    ASSERT_TRUE(wait_until([&] { return !boxes_->boxes.empty(); }));
    pump();
    EXPECT_EQ(boxes_->boxes[0].title, "Cloud sync failed");
    EXPECT_EQ(child<QLabel>(win, "overview_summary")->text(), "");
    EXPECT_EQ(chart_in(win), nullptr);
    EXPECT_EQ(child<QLabel>(win, "overview_highlight")->text(),  // the old one stays
              "💡 Best saving month: May (+800 Ks)   |   Worst month: Jan (0 Ks)");
}
