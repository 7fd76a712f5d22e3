#pragma once
// The yearly overview: one calendar year's totals, twelve month bar pairs
// and the best and worst month by net saving.

#include <QDialog>
#include <QPointer>

#include "store/metrics.h"

class QChartView;
class QFrame;
class QLabel;
class QVBoxLayout;

namespace korvi {

class WindowContext;

class YearlyOverviewWindow : public QDialog {
    Q_OBJECT
public:
    // Shows `year` at once.
    YearlyOverviewWindow(const WindowContext &ctx, int year, QWidget *parent);

    int year() const { return m_year; }
    void step_year(int delta);  // -1 or +1, without limits
    // Shows the year, then reads (local) or fetches on a quiet worker (cloud)
    // and paints; only the newest fetch paints.
    void update_view();
    void paint(const YearlyData &data);

Q_SIGNALS:
    // The shown year changed: the program keeps it for the next opening.
    void year_changed(int year);

private:
    void clear_figure();

    const WindowContext &m_ctx;
    int m_year;
    int m_fetch_gen = 0;
    QLabel *m_year_label;
    QLabel *m_summary;
    QFrame *m_chart_frame;
    QLabel *m_highlight;
    QPointer<QChartView> m_figure;
};

}  // namespace korvi
