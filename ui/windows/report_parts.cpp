/*
 * Small factories for the report windows: a heading pair, a themed card frame, a muted note label,
 * a chart view, and a bar chart of income against expense. Each adds or returns widgets parented
 * to the caller's widget and takes its colours from theme() at the moment of the call, so the
 * colours are fixed in the stylesheet strings and brushes it builds.
 */
#include "ui/windows/report_parts.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QFrame>
#include <QLabel>
#include <QLegend>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>

#include "app/chart_style.h"
#include "app/look.h"
#include "app/theme.h"
#include "reports/report_figures.h"

namespace korvi {

void add_report_heading(QVBoxLayout *column, QWidget *parent, const QString &title, const QString &subtitle,
                        int gap) {
    auto *heading = new QLabel(title, parent);
    heading->setObjectName("report_heading");
    heading->setFont(ui_font(20, true));
    set_tone(heading, "dark");
    column->addWidget(heading);
    // A gap of 0 or less adds no spacing, leaving only the layout's own spacing between the two
    // labels.
    if (gap > 0) column->addSpacing(gap);
    auto *sub = new QLabel(subtitle, parent);
    sub->setObjectName("report_subtitle");
    sub->setFont(ui_font(11));
    set_tone(sub, "muted");
    column->addWidget(sub);
}

QFrame *make_report_card(QWidget *parent, const char *object_name, int radius) {
    const ThemeColors &c = theme();
    auto *card = new QFrame(parent);
    card->setObjectName(object_name);
    // The rule is scoped to this object name so frames placed inside the card do not get the
    // border; the last arg fills %4, e.g. a radius of 12 gives border-radius: 12px.
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background-color: %2; border: 1px solid %3; border-radius: %4px; }")
                            .arg(QString::fromLatin1(object_name), c.CARD_BG, c.CARD_BORDER)
                            .arg(radius));
    return card;
}

QLabel *make_muted_note(QWidget *parent, const QString &text, int point_size, const char *object_name) {
    auto *l = new QLabel(text, parent);
    l->setObjectName(object_name);
    l->setFont(ui_font(point_size));
    l->setAlignment(Qt::AlignCenter);
    set_tone(l, "muted");
    return l;
}

QChartView *make_chart_view(QChart *chart, QWidget *parent) {
    // QChartView takes ownership of the chart, so the chart is deleted with the view.
    auto *view = new QChartView(chart, parent);
    view->setObjectName("report_chart");
    view->setRenderHint(QPainter::Antialiasing);
    view->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    return view;
}

QChart *make_income_expense_bars(const BarGroups &groups, const QString &title, int label_angle) {
    const ThemeColors &c = theme();
    auto *chart = new QChart;
    auto *series = new QBarSeries(chart);
    auto *income = new QBarSet(QStringLiteral("Income"));
    auto *expense = new QBarSet(QStringLiteral("Expense"));
    income->setColor(QColor(c.GREEN));
    income->setBorderColor(QColor(c.GREEN));
    expense->setColor(QColor(c.RED));
    expense->setBorderColor(QColor(c.RED));
    // Value i of each set belongs to category i of the x axis below, matched by position.
    for (double v : groups.income) income->append(v);
    for (double v : groups.expense) expense->append(v);
    series->append(income);
    series->append(expense);
    // Two sets side by side in 0.8 of the group: each bar 0.4 wide, centred at ±0.2.
    series->setBarWidth(0.8);
    chart->addSeries(series);

    auto *x = new QBarCategoryAxis(chart);
    QStringList labels;
    for (const auto &l : groups.labels) labels << QString::fromStdString(l);
    x->append(labels);
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    auto *y = new QValueAxis(chart);
    double top = 0;
    for (double v : groups.income) top = std::max(top, v);
    for (double v : groups.expense) top = std::max(top, v);
    // Headroom of 5% above the tallest bar, e.g. a top of 200 gives 210 before applyNiceNumbers
    // widens it to round ticks; when every value is 0 or there are none, the range is 0 to 1 so
    // the axis still has a span.
    y->setRange(0, top > 0 ? top * 1.05 : 1);
    y->applyNiceNumbers();
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);

    // The shared styling comes first so the x-axis colour, angle and grid set below override it.
    style_chart_axes(chart);
    x->setLabelsColor(QColor(c.TEXT_DARK));
    // The angle is negated, so a label_angle of 45 sets -45 degrees; 0 keeps the labels level.
    x->setLabelsAngle(-label_angle);
    x->setGridLineVisible(false);

    QLegend *legend = chart->legend();
    legend->setVisible(true);
    legend->setAlignment(Qt::AlignTop);
    legend->setBackgroundVisible(false);
    legend->setBorderColor(Qt::transparent);
    legend->setLabelColor(QColor(c.TEXT_DARK));
    legend->setFont(ui_font(9));
    if (!title.isEmpty()) {
        chart->setTitle(title);
        chart->setTitleBrush(QColor(c.TEXT_DARK));
        chart->setTitleFont(ui_font(12, true));
    }
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->setBackgroundRoundness(0);
    return chart;
}

}  // namespace korvi
