#pragma once
// Building blocks shared by the report windows: the heading, the cards, and
// the figures (Qt Charts) they paint.

#include <QString>

class QChart;
class QChartView;
class QFrame;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace korvi {

struct BarGroups;

// The bold 20 heading in TEXT_DARK and the muted size-11 subtitle, `gap`
// pixels under it, added to `column`.
void add_report_heading(QVBoxLayout *column, QWidget *parent, const QString &title, const QString &subtitle,
                        int gap = 0);

// A CARD_BG card with a 1-pixel CARD_BORDER border and the given corner radius.
QFrame *make_report_card(QWidget *parent, const char *object_name, int radius);

// A label of `point_size`, muted, centred: the empty and busy states of a card.
QLabel *make_muted_note(QWidget *parent, const QString &text, int point_size, const char *object_name);

// The view that shows a figure: antialiased, transparent around the chart,
// owning `chart`.
QChartView *make_chart_view(QChart *chart, QWidget *parent);

// Paired bars of income (GREEN) and expense (RED) per group, styled by
// style_chart_axes: the group's two bars side by side, each 0.4 of a group
// wide, centred at i - 0.2 and i + 0.2; legend "Income"/"Expense" without a
// frame in TEXT_DARK; x labels in TEXT_DARK, turned by `label_angle`
// degrees; `title` above when not empty.
QChart *make_income_expense_bars(const BarGroups &groups, const QString &title, int label_angle);

}  // namespace korvi
