// The borderless calendar popup that writes a picked day into a date entry.

#include <QApplication>
#include <QDate>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/error_guard.h"
#include "app/main_window.h"
#include "app/theme.h"
#include "store/clock.h"
#include "store/dates.h"
#include "ui/main/form_helpers.h"

namespace korvi {

namespace {

// At most one picker in the whole program.
QPointer<QWidget> g_open_picker;

const char *const MONTHS[] = {"January", "February", "March",     "April",   "May",      "June",
                              "July",    "August",   "September", "October", "November", "December"};

class DatePicker : public QWidget {
public:
    DatePicker(QWidget *owner, QLineEdit *var, QWidget *anchor, int year, int month, std::function<void()> on_close)
        : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
          var_(var),
          anchor_(anchor),
          owner_(owner),
          year_(year),
          month_(month),
          on_close_(std::move(on_close)) {
        const ThemeColors &c = theme();
        setObjectName("date_picker");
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
        auto nav = [&](const char *text, const char *name, int step) {
            auto *b = new QPushButton(QString::fromLatin1(text), frame);
            b->setObjectName(name);
            b->setFixedSize(28, 24);
            ui::paint_button(b, QStringLiteral("transparent"), c.HOVER_SOFT, c.TEXT_DARK, QString(), 6, 11);
            QObject::connect(b, &QPushButton::clicked, this, guarded([this, step] { shift(step); }));
            return b;
        };
        head->addWidget(nav("<", "picker_prev", -1));
        title_ = new QLabel(frame);
        title_->setObjectName("picker_title");
        title_->setFont(ui_font(13, true));
        title_->setAlignment(Qt::AlignCenter);
        set_tone(title_, "dark");
        head->addWidget(title_, 1);
        head->addWidget(nav(">", "picker_next", 1));
        v->addLayout(head);
        grid_host_ = new QWidget(frame);
        v->addWidget(grid_host_);
        draw();
        // Loss of focus closes the picker 120 ms later unless focus came back.
        QObject::connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
            if (now && (now == this || isAncestorOf(now))) return;
            QPointer<DatePicker> self(this);
            QTimer::singleShot(120, this, guarded([self] {
                                   if (!self) return;
                                   QWidget *f = QApplication::focusWidget();
                                   if (f && (f == self || self->isAncestorOf(f))) return;
                                   self->close_picker();
                               }));
        });
    }

    int year() const { return year_; }
    int month() const { return month_; }

    void shift(int step) {
        month_ += step;
        if (month_ < 1) {
            month_ = 12;
            --year_;
        } else if (month_ > 12) {
            month_ = 1;
            ++year_;
        }
        draw();
    }

    void pick(int day) {
        if (var_) var_->setText(ui::q(format_display({year_, month_, day})));
        close_picker();
    }

    void close_picker() {
        if (closing_) return;
        closing_ = true;
        hide();
        if (g_open_picker == this) g_open_picker = nullptr;
        if (owner_) {
            owner_->raise();
            owner_->activateWindow();
        }
        if (anchor_) anchor_->setFocus(Qt::OtherFocusReason);
        if (on_close_) on_close_();
        deleteLater();
    }

private:
    void draw() {
        const ThemeColors &c = theme();
        title_->setText(QStringLiteral("%1 %2").arg(QString::fromLatin1(MONTHS[month_ - 1])).arg(year_));
        delete grid_host_->layout();
        for (auto *w : grid_host_->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) delete w;
        auto *g = new QGridLayout(grid_host_);
        g->setContentsMargins(0, 0, 0, 0);
        g->setSpacing(1);
        const char *heads[] = {"Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"};
        for (int i = 0; i < 7; ++i) {
            auto *l = new QLabel(QString::fromLatin1(heads[i]), grid_host_);
            l->setFont(ui_font(10));
            l->setFixedWidth(32);
            l->setAlignment(Qt::AlignCenter);
            set_tone(l, "muted");
            g->addWidget(l, 0, i);
        }
        const QDate first(year_, month_, 1);
        const QDate now = today();
        int col = first.dayOfWeek() - 1, row = 1;
        for (int d = 1; d <= first.daysInMonth(); ++d) {
            auto *b = new QPushButton(QString::number(d), grid_host_);
            b->setObjectName(QStringLiteral("picker_day_%1").arg(d));
            b->setFixedSize(32, 26);
            const bool is_today = now == QDate(year_, month_, d);
            b->setProperty("today", is_today);
            if (is_today) ui::paint_button(b, c.GOLD, c.GOLD_DARK, QStringLiteral("#ffffff"), QString(), 6, 11);
            else ui::paint_button(b, QStringLiteral("transparent"), c.HOVER_SOFT, c.TEXT_DARK, QString(), 6, 11);
            b->setFont(ui_font(11, is_today));
            b->setCursor(Qt::PointingHandCursor);
            QObject::connect(b, &QPushButton::clicked, this, guarded([this, d] { pick(d); }));
            g->addWidget(b, row, col);
            if (++col == 7) {
                col = 0;
                ++row;
            }
        }
        adjustSize();
    }

    QPointer<QLineEdit> var_;
    QPointer<QWidget> anchor_, owner_;
    int year_, month_;
    std::function<void()> on_close_;
    QLabel *title_ = nullptr;
    QWidget *grid_host_ = nullptr;
    bool closing_ = false;
};

}  // namespace

void KorviWallet::open_date_picker(QLineEdit *var, QWidget *anchor) {
    _close_date_picker();
    if (!var || !anchor) return;
    QDate shown = today();
    if (auto d = parse_app_date(var->text().trimmed().toStdString())) shown = QDate(d->year, d->month, 1);
    QPointer<KorviWallet> self(this);
    auto *picker = new DatePicker(anchor->window(), var, anchor, shown.year(), shown.month(), [self] {
        if (self) self->_date_picker_win = nullptr;
    });
    picker->move(anchor->mapToGlobal(QPoint(0, anchor->height() + 4)));
    picker->show();
    picker->raise();
    picker->activateWindow();
    picker->setFocus(Qt::PopupFocusReason);
    g_open_picker = picker;
    _date_picker_win = picker;
}

void KorviWallet::_close_date_picker() {
    if (auto *p = static_cast<DatePicker *>(g_open_picker.data())) p->close_picker();
    g_open_picker = nullptr;
    _date_picker_win = nullptr;
}

}  // namespace korvi
