/*
 * Shows one year's income and expense as twelve pairs of bars, with a summary line above and a
 * highlight line below. The arrows change m_year by one, emit year_changed and call update_view,
 * which reads the year at once or fetches it on a cloud task. m_fetch_gen numbers the fetches so
 * that only the newest one paints, and paint replaces the chart view inside the card the
 * constructor built.
 */
#include "ui/windows/yearly_overview.h"

#include <QChart>
#include <QChartView>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <any>

#include "app/dialogs.h"
#include "app/error_guard.h"
#include "app/look.h"
#include "app/strings.h"
#include "app/task_runner.h"
#include "app/window_context.h"
#include "cloud/session.h"
#include "reports/report_figures.h"
#include "store/ledger.h"
#include "ui/windows/report_parts.h"

namespace korvi {

YearlyOverviewWindow::YearlyOverviewWindow(const WindowContext &ctx, int year, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_year(year) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName("yearly_overview_window");
    setWindowTitle("Yearly overview");
    resize(700, 600);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(20, 16, 20, 16);
    col->setSpacing(8);
    add_report_heading(col, this, "Yearly overview", "A complete twelve-month income and expense summary");

    auto *row = new QHBoxLayout;
    auto *prev = new QPushButton("<", this);
    prev->setObjectName("overview_prev_btn");
    auto *next = new QPushButton(">", this);
    next->setObjectName("overview_next_btn");
    for (auto *b : {prev, next}) b->setFixedWidth(40);
    m_year_label = new QLabel(this);
    m_year_label->setObjectName("overview_year_label");
    m_year_label->setFont(ui_font(16, true));
    m_year_label->setAlignment(Qt::AlignCenter);
    set_tone(m_year_label, "dark");
    row->addWidget(prev);
    row->addWidget(m_year_label, 1);
    row->addWidget(next);
    col->addLayout(row);
    connect(prev, &QPushButton::clicked, this, guarded([this] { step_year(-1); }));
    connect(next, &QPushButton::clicked, this, guarded([this] { step_year(1); }));

    m_summary = new QLabel(this);
    m_summary->setObjectName("overview_summary");
    m_summary->setFont(ui_font(12));
    set_tone(m_summary, "dark");
    col->addWidget(m_summary);

    m_chart_frame = make_report_card(this, "overview_chart_frame", 16);
    auto *chart_layout = new QVBoxLayout(m_chart_frame);
    chart_layout->setContentsMargins(6, 6, 6, 6);
    col->addWidget(m_chart_frame, 1);

    m_highlight = new QLabel(this);
    m_highlight->setObjectName("overview_highlight");
    m_highlight->setFont(ui_font(12));
    m_highlight->setWordWrap(true);
    m_highlight->setMaximumWidth(650);
    m_highlight->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    set_tone(m_highlight, "gold");
    col->addWidget(m_highlight);

    // Runs last, since it writes to the year label, summary and chart card built above.
    update_view();
}

void YearlyOverviewWindow::step_year(int delta) {
    // No bounds: the year moves by delta each click, and listeners get the new year before its
    // data is painted.
    m_year += delta;
    Q_EMIT year_changed(m_year);
    update_view();
}

void YearlyOverviewWindow::clear_figure() {
    if (m_figure) {
        // Hidden now so the old chart is not seen while its deletion waits for the event loop.
        m_figure->hide();
        m_figure->deleteLater();
    }
    m_figure = nullptr;
}

void YearlyOverviewWindow::update_view() {
    m_year_label->setText(QString::number(m_year));
    // Every refresh takes a new generation, dropping any fetch still running for an earlier year.
    const int gen = ++m_fetch_gen;
    const int year = m_year;
    if (!is_cloud_mode()) {
        paint(get_yearly_data(year));
        return;
    }
    m_summary->setText(korvi::tr("busy_working"));
    // The previous year's chart goes while the fetch runs; only the summary line shows the busy
    // text.
    clear_figure();
    QPointer<YearlyOverviewWindow> self(this);
    m_ctx.runner().run_cloud_task(
        [year] { return std::any(get_yearly_data(year)); },
        [self, gen](std::any data) {
            // Paints only if the window still exists and no newer refresh started since.
            if (self && self->m_fetch_gen == gen) self->paint(std::any_cast<YearlyData>(data));
        },
        [self, gen](std::exception_ptr e) {
            if (!self || self->m_fetch_gen != gen) return;
            // On failure only the summary is cleared; the chart was already removed before the
            // fetch.
            self->m_summary->clear();
            self->m_ctx.dialogs().error(self, korvi::tr("migrate_failed_title"),
                                        korvi::tr("err_cloud_task", {{"err", error_message(e)}}));
        },
        std::nullopt, {}, false);
}

void YearlyOverviewWindow::paint(const YearlyData &data) {
    m_summary->setText(QString::fromStdString(yearly_summary_text(data)));
    clear_figure();
    BarGroups months;
    // Months 0 to 11 map straight to the abbreviation table and to the data arrays, so month m's
    // bars sit at group m.
    for (int m = 0; m < 12; ++m) {
        months.labels.push_back(MONTH_ABBREVIATIONS[m]);
        months.income.push_back(data.income[m]);
        months.expense.push_back(data.expense[m]);
    }
    // No title and level labels; the view takes the chart and goes into the layout the constructor
    // set on m_chart_frame.
    m_figure = make_chart_view(make_income_expense_bars(months, QString(), 0), m_chart_frame);
    m_chart_frame->layout()->addWidget(m_figure);
    m_highlight->setText(QString::fromStdString(yearly_highlight_text(data)));
}

}  // namespace korvi
