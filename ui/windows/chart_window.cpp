/*
 * Builds the chart windows: a shared frame with a heading and a body card, plus three subclasses
 * that each create one chart and hand it to set_figure. The base constructor runs first, so m_body
 * already exists when a subclass calls set_figure. That call wraps the chart in a view placed
 * inside the body card. The category pie shows names and percentages with two stacked series. The
 * wallet and monthly windows share the income-versus-expense bar builder and differ only in how
 * rows become groups and in their titles.
 */
#include "ui/windows/chart_window.h"

#include <QChart>
#include <QChartView>
#include <QFrame>
#include <QLabel>
#include <QPieSeries>
#include <QPieSlice>
#include <QVBoxLayout>

#include <cstdio>

#include "app/look.h"
#include "app/theme.h"
#include "reports/report_figures.h"
#include "ui/windows/report_parts.h"

namespace korvi {

ChartWindow::ChartWindow(const QString &title, const QString &subtitle, QSize size, QWidget *parent)
    : QDialog(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName("chart_window");
    setWindowTitle(title);
    resize(size);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *header = new QVBoxLayout;
    header->setContentsMargins(20, 16, 20, 10);
    header->setSpacing(0);
    add_report_heading(header, this, title, subtitle, 2);
    col->addLayout(header);
    m_body = make_report_card(this, "chart_body", 16);
    auto *body = new QVBoxLayout(m_body);
    body->setContentsMargins(8, 8, 8, 8);
    auto *holder = new QVBoxLayout;
    holder->setContentsMargins(20, 0, 20, 20);
    holder->addWidget(m_body);
    // Stretch factor 1 gives the body card all the height that the header does not use.
    col->addLayout(holder, 1);
}

// Null before set_figure runs, or once the view is gone.
QChart *ChartWindow::chart() const { return m_figure ? m_figure->chart() : nullptr; }

void ChartWindow::set_figure(QChart *chart) {
    // Each subclass calls this once, as the last step of its constructor.
    m_figure = make_chart_view(chart, m_body);
    m_body->layout()->addWidget(m_figure);
}

CategoryChartWindow::CategoryChartWindow(const NamedAmounts &rows, QWidget *parent)
    : ChartWindow(NAME, "Where your money is going across expense categories", QSize(540, 500), parent) {
    const ThemeColors &c = theme();
    auto *chart = new QChart;
    chart->setBackgroundBrush(QColor(c.CARD_BG));
    chart->setPlotAreaBackgroundBrush(QColor(c.CARD_BG));
    chart->setBackgroundRoundness(0);
    chart->legend()->hide();
    chart->setTitle("Expense breakdown");
    chart->setTitleBrush(QColor(c.TEXT_DARK));
    chart->setTitleFont(ui_font(12, true));
    double sum = 0;
    // The total of all rows, used only for the percentages.
    for (const auto &r : rows) sum += r.second;
    // One wedge per row from 3 o'clock, counter-clockwise. The name sits
    // outside the wedge and the share inside: a second, see-through pie over
    // the first carries the inner labels.
    auto *pie = new QPieSeries(chart);
    auto *shares = new QPieSeries(chart);
    for (auto *s : {pie, shares}) {
        s->setPieSize(0.6);
        s->setPieStartAngle(90);
        s->setPieEndAngle(90 - 360);
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto *slice = pie->append(QString::fromStdString(rows[i].first), rows[i].second);
        slice->setColor(QColor(badge_color(qsizetype(i))));
        slice->setLabelVisible(true);
        slice->setLabelPosition(QPieSlice::LabelOutside);
        slice->setLabelColor(QColor(c.TEXT_DARK));  // readable in the dark theme too
        slice->setLabelFont(ui_font(9));
        char share[32];
        // For example, rows of 300 and 100 give a sum of 400, so the labels read 75.0% and 25.0%.
        // A zero sum labels every wedge 0.0% instead of dividing by zero.
        std::snprintf(share, sizeof share, "%1.1f%%", sum != 0 ? rows[i].second / sum * 100.0 : 0.0);
        // Same value as the visible wedge, so the see-through slice spans the same angle and its
        // label sits inside that wedge.
        auto *inner = shares->append(QString::fromLatin1(share), rows[i].second);
        inner->setColor(Qt::transparent);
        inner->setBorderColor(Qt::transparent);
        inner->setLabelVisible(true);
        inner->setLabelPosition(QPieSlice::LabelInsideHorizontal);
        inner->setLabelFont(ui_font(9));
    }
    chart->addSeries(pie);
    chart->addSeries(shares);
    set_figure(chart);
}

WalletChartWindow::WalletChartWindow(const std::vector<WalletTotal> &rows, QWidget *parent)
    : ChartWindow(NAME, "Income and expense movement across every wallet", QSize(660, 510), parent) {
    set_figure(make_income_expense_bars(wallet_bar_groups(rows), "Income vs expense by wallet", 45));
}

MonthlyChartWindow::MonthlyChartWindow(const std::vector<MonthlyTotal> &rows, QWidget *parent)
    : ChartWindow(NAME, "Compare income and expense performance over time", QSize(660, 510), parent) {
    set_figure(make_income_expense_bars(monthly_bar_groups(rows), "Monthly income vs expense", 45));
}

}  // namespace korvi
