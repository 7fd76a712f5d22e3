/*
 * A frameless tool window shows one month as a grid of day buttons. The arrow buttons call shift,
 * which moves the month and redraws the grid. A day click calls pick, which writes the formatted
 * date into the target entry and closes the picker. The file-wide g_open_picker tracks the one
 * open picker: open closes any previous one first, and close_picker clears the pointer. When focus
 * moves outside the picker, it closes after a short delay unless focus has returned.
 */
#include "ui/main/date_picker.h"

#include <QApplication>
#include <QDate>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/error_guard.h"
#include "app/theme.h"
#include "store/clock.h"
#include "store/dates.h"
#include "ui/main/form_helpers.h"

namespace korvi {

namespace {

// A QPointer, so it reads as null once the picker has been deleted.
QPointer<DatePicker> g_open_picker;

const char *const MONTHS[] = {"January", "February", "March",     "April",   "May",      "June",
                              "July",    "August",   "September", "October", "November", "December"};

}  // namespace

DatePicker *DatePicker::open(QLineEdit *var, QWidget *anchor) {
    // The open picker is closed before the arguments are checked, so even a call with a null entry
    // or anchor closes it.
    close_open();
    if (!var || !anchor) return nullptr;
    QDate shown = today();
    // Only the year and month of a readable date are kept, and day 1 is always valid; unreadable
    // or empty text falls back to today's month.
    if (auto d = parse_app_date(var->text().trimmed().toStdString())) shown = QDate(d->year, d->month, 1);
    auto *picker = new DatePicker(anchor->window(), var, anchor, shown.year(), shown.month());
    // The picker is placed 4 px below the anchor's bottom-left corner, in global coordinates
    // because it is its own top-level window.
    picker->move(anchor->mapToGlobal(QPoint(0, anchor->height() + 4)));
    picker->show();
    picker->raise();
    picker->activateWindow();
    picker->setFocus(Qt::PopupFocusReason);
    g_open_picker = picker;
    return picker;
}

void DatePicker::close_open() {
    if (g_open_picker) g_open_picker->close_picker();
    g_open_picker = nullptr;
}

DatePicker *DatePicker::current() { return g_open_picker; }

DatePicker::DatePicker(QWidget *owner, QLineEdit *var, QWidget *anchor, int year, int month)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_var(var),
      m_anchor(anchor),
      m_owner(owner),
      m_year(year),
      m_month(month) {
    const ThemeColors &c = theme();
    setObjectName("date_picker");
    // The picker is never deleted by closing it; deletion happens only through deleteLater in
    // close_picker.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setStyleSheet(QStringLiteral("QWidget#date_picker { background-color: %1; }").arg(c.CARD_BG));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *frame = new QFrame(this);
    frame->setObjectName("date_picker_frame");
    frame->setStyleSheet(QStringLiteral("QFrame#date_picker_frame { background-color: %1; border: 1px solid %2;"
                                        " border-radius: 10px; }")
                             .arg(c.CARD_BG, c.CARD_BORDER));
    outer->addWidget(frame);
    auto *v = new QVBoxLayout(frame);
    v->setContentsMargins(8, 8, 8, 8);
    v->setSpacing(6);
    auto *head = new QHBoxLayout;
    // Builds one arrow button; its step is -1 for the previous month and +1 for the next.
    auto nav = [&](const char *text, const char *name, int step) {
        auto *b = new QPushButton(QString::fromLatin1(text), frame);
        b->setObjectName(name);
        b->setFixedSize(28, 24);
        ui::paint_button(b, QStringLiteral("transparent"), c.HOVER_SOFT, c.TEXT_DARK, QString(), 6, 11);
        QObject::connect(b, &QPushButton::clicked, this, guarded([this, step] { shift(step); }));
        return b;
    };
    head->addWidget(nav("<", "picker_prev", -1));
    m_title = new QLabel(frame);
    m_title->setObjectName("picker_title");
    m_title->setFont(ui_font(13, true));
    m_title->setAlignment(Qt::AlignCenter);
    set_tone(m_title, "dark");
    head->addWidget(m_title, 1);
    head->addWidget(nav(">", "picker_next", 1));
    v->addLayout(head);
    m_grid_host = new QWidget(frame);
    v->addWidget(m_grid_host);
    draw();
    // Loss of focus closes the picker 120 ms later unless focus came back.
    QObject::connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        // Focus that moved to the picker or one of its children keeps it open.
        if (now && (now == this || isAncestorOf(now))) return;
        QPointer<DatePicker> self(this);
        // The guarded self covers the picker being deleted during the 120 ms wait.
        QTimer::singleShot(120, this, guarded([self] {
                               if (!self) return;
                               QWidget *f = QApplication::focusWidget();
                               // Focus came back inside during the wait, so the picker stays open.
                               if (f && (f == self || self->isAncestorOf(f))) return;
                               self->close_picker();
                           }));
    });
}

void DatePicker::shift(int step) {
    // Steps are only ±1, so one wrap is enough: month 1 with step -1 gives month 12 of the year
    // before, and month 12 with +1 gives month 1 of the next year.
    m_month += step;
    if (m_month < 1) {
        m_month = 12;
        --m_year;
    } else if (m_month > 12) {
        m_month = 1;
        ++m_year;
    }
    draw();
}

void DatePicker::pick(int day) {
    // If the entry is gone, nothing is written but the picker still closes.
    if (m_var) m_var->setText(ui::q(format_display({m_year, m_month, day})));
    close_picker();
}

void DatePicker::close_picker() {
    // Guards against a second call, for example from the focus timer firing after the hide below
    // moves focus.
    if (m_closing) return;
    m_closing = true;
    hide();
    // The global is cleared only if it still points here, so a newer picker stays tracked.
    if (g_open_picker == this) g_open_picker = nullptr;
    if (m_owner) {
        m_owner->raise();
        m_owner->activateWindow();
    }
    if (m_anchor) m_anchor->setFocus(Qt::OtherFocusReason);
    // Deleted later rather than now, because this runs inside the picker's own button and timer
    // slots.
    deleteLater();
}

void DatePicker::draw() {
    const ThemeColors &c = theme();
    // shift keeps m_month in 1..12, so the index m_month - 1 is in range.
    m_title->setText(QStringLiteral("%1 %2").arg(QString::fromLatin1(MONTHS[m_month - 1])).arg(m_year));
    // The old layout and every direct child are removed before the new month is built, so no
    // previous month's buttons remain.
    delete m_grid_host->layout();
    for (auto *w : m_grid_host->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) delete w;
    auto *g = new QGridLayout(m_grid_host);
    g->setContentsMargins(0, 0, 0, 0);
    g->setSpacing(1);
    const char *heads[] = {"Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"};
    for (int i = 0; i < 7; ++i) {
        auto *l = new QLabel(QString::fromLatin1(heads[i]), m_grid_host);
        l->setFont(ui_font(10));
        l->setFixedWidth(32);
        l->setAlignment(Qt::AlignCenter);
        set_tone(l, "muted");
        g->addWidget(l, 0, i);
    }
    const QDate first(m_year, m_month, 1);
    const QDate now = today();
    // dayOfWeek is 1 for Monday through 7 for Sunday, matching the Mo..Su headers; a month
    // starting on Wednesday (3) puts day 1 in column 2 of row 1.
    int col = first.dayOfWeek() - 1, row = 1;
    for (int d = 1; d <= first.daysInMonth(); ++d) {
        auto *b = new QPushButton(QString::number(d), m_grid_host);
        b->setObjectName(QStringLiteral("picker_day_%1").arg(d));
        b->setFixedSize(32, 26);
        const bool is_today = now == QDate(m_year, m_month, d);
        b->setProperty("today", is_today);
        if (is_today) ui::paint_button(b, c.GOLD, c.GOLD_DARK, QStringLiteral("#ffffff"), QString(), 6, 11);
        else ui::paint_button(b, QStringLiteral("transparent"), c.HOVER_SOFT, c.TEXT_DARK, QString(), 6, 11);
        b->setFont(ui_font(11, is_today));
        b->setCursor(Qt::PointingHandCursor);
        QObject::connect(b, &QPushButton::clicked, this, guarded([this, d] { pick(d); }));
        g->addWidget(b, row, col);
        // After Sunday's column, the next day starts a new row.
        if (++col == 7) {
            col = 0;
            ++row;
        }
    }
    // Resizes to the new row count, since months span different numbers of week rows.
    adjustSize();
}

}  // namespace korvi
