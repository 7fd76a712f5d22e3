#pragma once
// The statistics window: one month's income or expense split by category, as
// a total line, a ring chart and a ranked list with percentage badges.

#include <QDate>
#include <QDialog>
#include <QPointer>

#include "store/records.h"

class QChartView;
class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace korvi {

class WindowContext;

class StatsWindow : public QDialog {
    Q_OBJECT
public:
    // Starts at Income and the clock's current month, and shows it.
    StatsWindow(const WindowContext &ctx, QWidget *parent);

    QString type() const { return m_type; }
    QDate month() const { return m_month; }  // the first of the shown month

    void set_type(const QString &type);  // "Income" or "Expense"
    void shift_month(int delta);         // across year ends, without limits
    // Colours the switch, shows the month, then reads (local) or fetches on a
    // quiet worker (cloud) and paints; only the newest fetch paints.
    void update_view();
    void paint(const NamedAmounts &rows, const QString &type);

private:
    void clear_figure();  // the chart and the list go; the figure is released
    void show_in_chart_card(QWidget *w);

    const WindowContext &m_ctx;
    QString m_type = QStringLiteral("Income");
    QDate m_month;
    int m_fetch_gen = 0;
    QPushButton *m_income_btn;
    QPushButton *m_expense_btn;
    QLabel *m_month_label;
    QLabel *m_total_label;
    QFrame *m_chart_frame;
    QVBoxLayout *m_chart_layout;
    QWidget *m_list_body;
    QVBoxLayout *m_list_layout;
    QPointer<QChartView> m_figure;
};

}  // namespace korvi
