/*
 * Shows one month of income or expense per category as a total, a ring chart and a list of rows
 * with share badges. The type switch and the month arrows change m_type or m_month and call
 * update_view, which recolours the controls and either reads the totals at once or fetches them on
 * a cloud task. Each update_view bumps m_fetch_gen, and a fetch's callbacks act only if their
 * generation is still the newest and the window still exists. paint clears the chart card and the
 * list before rebuilding both from the rows.
 */
#include "ui/windows/stats_window.h"

#include <QChart>
#include <QChartView>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPieSeries>
#include <QPieSlice>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <any>

#include "app/dialogs.h"
#include "app/error_guard.h"
#include "app/look.h"
#include "app/strings.h"
#include "app/task_runner.h"
#include "app/theme.h"
#include "app/window_context.h"
#include "cloud/session.h"
#include "reports/report_figures.h"
#include "store/clock.h"
#include "store/ledger.h"
#include "ui/main/form_helpers.h"
#include "ui/windows/report_parts.h"

namespace korvi {

namespace {

// The ring's width is 0.55 of its radius: the hole takes the other 0.45.
constexpr double PIE_SIZE = 0.9;
constexpr double HOLE_OF_RADIUS = 0.45;

void clear_layout(QVBoxLayout *l) {
    // Takes items from the front until the layout is empty; widgets are hidden at once so they
    // vanish before their deferred deletion, and each item, stretches included, is deleted.
    while (QLayoutItem *item = l->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

// Four-digit year, a dash and a two-digit month, so month 3 is written 03; this is the month key
// passed to get_month_category_totals.
QString month_code(const QDate &d) { return d.toString(QStringLiteral("yyyy-MM")); }

}  // namespace

StatsWindow::StatsWindow(const WindowContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx) {
    const ThemeColors &c = theme();
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName("stats_window");
    setWindowTitle("Stats");
    resize(460, 680);
    const QDate today = ctx.clock()->now().date();
    // Day 1 so addMonths never has to clamp a 31st into a shorter month.
    m_month = QDate(today.year(), today.month(), 1);

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(20, 16, 20, 16);
    col->setSpacing(8);
    add_report_heading(col, this, "Financial statistics", "Explore category performance by month");

    QFrame *switch_card = make_report_card(this, "stats_type_card", 10);
    auto *sw = new QHBoxLayout(switch_card);
    sw->setContentsMargins(8, 6, 8, 6);
    m_income_btn = new QPushButton("Income", switch_card);
    m_income_btn->setObjectName("stats_income_btn");
    m_expense_btn = new QPushButton("Expense", switch_card);
    m_expense_btn->setObjectName("stats_expense_btn");
    for (auto *b : {m_income_btn, m_expense_btn}) {
        b->setFixedSize(140, 32);
        sw->addWidget(b);
    }
    col->addWidget(switch_card);
    connect(m_income_btn, &QPushButton::clicked, this, guarded([this] { set_type("Income"); }));
    connect(m_expense_btn, &QPushButton::clicked, this, guarded([this] { set_type("Expense"); }));

    auto *month_row = new QHBoxLayout;
    auto *prev = new QPushButton("<", this);
    prev->setObjectName("stats_prev_btn");
    auto *next = new QPushButton(">", this);
    next->setObjectName("stats_next_btn");
    for (auto *b : {prev, next}) {
        b->setFixedSize(36, 32);
        ui::paint_button(b, c.CARD_BG, c.HOVER_SOFT, c.TEXT_DARK, c.TEXT_MUTED);
    }
    m_month_label = new QLabel(this);
    m_month_label->setObjectName("stats_month_label");
    m_month_label->setFont(ui_font(16, true));
    m_month_label->setAlignment(Qt::AlignCenter);
    set_tone(m_month_label, "dark");
    month_row->addWidget(prev);
    month_row->addWidget(m_month_label, 1);
    month_row->addWidget(next);
    col->addLayout(month_row);
    connect(prev, &QPushButton::clicked, this, guarded([this] { shift_month(-1); }));
    connect(next, &QPushButton::clicked, this, guarded([this] { shift_month(1); }));

    m_total_label = new QLabel(this);
    m_total_label->setObjectName("stats_total_label");
    m_total_label->setFont(ui_font(16, true));
    set_tone(m_total_label, "dark");
    col->addWidget(m_total_label);

    m_chart_frame = make_report_card(this, "stats_chart_frame", 12);
    m_chart_frame->setFixedHeight(260);
    m_chart_layout = new QVBoxLayout(m_chart_frame);
    m_chart_layout->setContentsMargins(8, 8, 8, 8);
    col->addWidget(m_chart_frame);

    QFrame *list_card = make_report_card(this, "stats_list_frame", 12);
    list_card->setMinimumHeight(120);  // 220 high at the window's own size
    auto *list_outer = new QVBoxLayout(list_card);
    list_outer->setContentsMargins(4, 4, 4, 4);
    auto *scroll = new QScrollArea(list_card);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // No parent here: setWidget below hands the body to the scroll area, which then owns it.
    m_list_body = new QWidget;
    m_list_body->setObjectName("stats_list_body");
    m_list_body->setStyleSheet(QStringLiteral("QWidget#stats_list_body { background: %1; }").arg(c.CARD_BG));
    m_list_layout = new QVBoxLayout(m_list_body);
    m_list_layout->setContentsMargins(10, 8, 10, 8);
    m_list_layout->setSpacing(6);
    scroll->setWidget(m_list_body);
    list_outer->addWidget(scroll);
    col->addWidget(list_card, 1);

    // Called last because it writes to the labels, buttons and layouts built above.
    update_view();
}

void StatsWindow::set_type(const QString &type) {
    m_type = type;
    update_view();
}

void StatsWindow::shift_month(int delta) {
    // addMonths crosses year ends, e.g. -1 from January gives December of the year before.
    m_month = QDate(m_month.year(), m_month.month(), 1).addMonths(delta);
    update_view();
}

void StatsWindow::update_view() {
    const ThemeColors &c = theme();
    // Any type other than "Income" is painted as the expense side.
    const bool income = m_type == "Income";
    const QString chosen = income ? c.GREEN : c.RED;
    ui::paint_button(m_income_btn, income ? chosen : "#ecf0f1", income ? chosen : "#e0e6ea",
                     income ? "#ffffff" : c.TEXT_MUTED);
    ui::paint_button(m_expense_btn, !income ? chosen : "#ecf0f1", !income ? chosen : "#e0e6ea",
                     !income ? "#ffffff" : c.TEXT_MUTED);
    // month() runs 1 to 12, hence the -1 into the abbreviation table.
    m_month_label->setText(QStringLiteral("%1 %2").arg(MONTH_ABBREVIATIONS[m_month.month() - 1]).arg(m_month.year()));

    // Each call claims a new generation; a cloud result carrying an older number is dropped, so
    // quick clicks through months paint only the last one.
    const int gen = ++m_fetch_gen;
    // Copied into plain strings so the worker lambda holds no reference to the window's members.
    const std::string month = month_code(m_month).toStdString();
    const std::string type = m_type.toStdString();
    if (!is_cloud_mode()) {
        // Local mode reads and paints at once, without a busy state.
        paint(get_month_category_totals(month, type), m_type);
        return;
    }
    // The old chart and list are removed and a busy note fills the chart card until the fetch
    // returns.
    clear_figure();
    m_total_label->setText(korvi::tr("busy_working"));
    show_in_chart_card(make_muted_note(m_chart_frame, korvi::tr("busy_working"), 13, "stats_chart_note"));
    QPointer<StatsWindow> self(this);
    // The type is captured as it was when the fetch started, and that is the type the total label
    // names.
    const QString shown_type = m_type;
    m_ctx.runner().run_cloud_task(
        [month, type] { return std::any(get_month_category_totals(month, type)); },
        [self, gen, shown_type](std::any rows) {
            // self is null once the window has been deleted; the generation check drops results of
            // superseded fetches.
            if (self && self->m_fetch_gen == gen) self->paint(std::any_cast<NamedAmounts>(rows), shown_type);
        },
        [self, gen](std::exception_ptr e) {
            if (!self || self->m_fetch_gen != gen) return;
            // A failed fetch leaves the total empty and both cards cleared, then shows the error
            // box over the window.
            self->m_total_label->clear();
            self->clear_figure();
            self->m_ctx.dialogs().error(self, korvi::tr("migrate_failed_title"),
                                        korvi::tr("err_cloud_task", {{"err", error_message(e)}}));
        },
        std::nullopt, {}, false);
}

void StatsWindow::clear_figure() {
    clear_layout(m_chart_layout);
    clear_layout(m_list_layout);
    // The chart view was queued for deletion by clear_layout along with the rest of the chart
    // card, so the pointer is dropped too.
    m_figure = nullptr;
}

void StatsWindow::show_in_chart_card(QWidget *w) { m_chart_layout->addWidget(w); }

void StatsWindow::paint(const NamedAmounts &rows, const QString &type) {
    const ThemeColors &c = theme();
    double total = 0;
    for (const auto &r : rows) total += r.second;
    // The total is summed before clearing, e.g. rows of 10 and 2.5 give 12.5, formatted with two
    // decimals after the type.
    m_total_label->setText(QStringLiteral("%1 K %2").arg(type, QString::fromStdString(format_two_decimals(total))));
    clear_figure();
    // An empty month shows notes in both cards instead of a chart and rows.
    if (rows.empty()) {
        show_in_chart_card(make_muted_note(m_chart_frame, "No data for this month", 13, "stats_chart_note"));
        m_list_layout->addWidget(make_muted_note(m_list_body, "No categories to show", 12, "stats_list_note"));
        m_list_layout->addStretch(1);
        return;
    }

    auto *chart = new QChart;
    chart->setBackgroundBrush(QColor(c.CARD_BG));
    chart->setPlotAreaBackgroundBrush(QColor(c.CARD_BG));
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->legend()->hide();
    auto *ring = new QPieSeries(chart);
    ring->setPieSize(PIE_SIZE);
    // 0.9 × 0.45 = 0.405 of the chart, which is 0.45 of the ring's own 0.9.
    ring->setHoleSize(PIE_SIZE * HOLE_OF_RADIUS);
    // From 12 o'clock, counter-clockwise: a negative span.
    ring->setPieStartAngle(0);
    ring->setPieEndAngle(-360);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto *slice = ring->append(QString::fromStdString(rows[i].first), rows[i].second);
        // Colour by index, the same badge_color(i) used for the list badges below, so each row
        // matches its slice.
        slice->setColor(QColor(badge_color(qsizetype(i))));
        slice->setBorderColor(Qt::white);
        slice->setLabelVisible(false);
    }
    chart->addSeries(ring);
    m_figure = make_chart_view(chart, m_chart_frame);
    show_in_chart_card(m_figure);

    // Rows are listed in the order given, one line each, with badge i showing shares[i] percent.
    const std::vector<int> shares = share_percentages(rows);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto *line = new QWidget(m_list_body);
        line->setObjectName("stats_row");
        auto *h = new QHBoxLayout(line);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(10);
        auto *badge = new QLabel(QStringLiteral("%1%").arg(shares[i]), line);
        badge->setObjectName("stats_badge");
        badge->setFixedSize(48, 24);
        badge->setAlignment(Qt::AlignCenter);
        badge->setFont(ui_font(11, true));
        badge->setStyleSheet(QStringLiteral("background-color: %1; color: #ffffff; border-radius: 12px;")
                                 .arg(badge_color(qsizetype(i))));
        auto *name = new QLabel(QString::fromStdString(rows[i].first), line);
        name->setObjectName("stats_category");
        name->setFont(ui_font(13));
        set_tone(name, "dark");
        auto *amount = new QLabel(QString::fromStdString(format_two_decimals(rows[i].second)), line);
        amount->setObjectName("stats_amount");
        amount->setFont(ui_font(13, true));
        set_tone(amount, "dark");
        h->addWidget(badge);
        h->addWidget(name, 1);
        h->addWidget(amount);
        m_list_layout->addWidget(line);
    }
    // The stretch keeps the rows packed at the top of the scroll body.
    m_list_layout->addStretch(1);
}

}  // namespace korvi
