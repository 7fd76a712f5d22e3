/*
 * Shows every debt in two sections, money owed to the user and money the user owes, above a form
 * that adds a debt. The constructor builds the scroll area, the list card and the add form.
 * render_list then reads the debts through get_debts, and paint_list rebuilds both sections from
 * them, keeping the same records in m_cache. Each row's buttons carry only the debt id: do_edit
 * and open_settle look the record up again (open_settle falls back to the store), and do_delete
 * hands the id to the store. Adds and deletes emit debts_changed, while edits and settlements
 * return through after_edit and after_settle and emit ledger_changed.
 */
#include "ui/windows/debt_ledger.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

#include "app/dialogs.h"
#include "app/error_guard.h"
#include "app/look.h"
#include "app/strings.h"
#include "app/theme.h"
#include "app/window_context.h"
#include "store/clock.h"
#include "store/dates.h"
#include "store/form_input.h"
#include "store/ledger.h"
#include "store/money.h"
#include "store/store_error.h"
#include "ui/main/date_field.h"
#include "ui/main/form_helpers.h"
#include "ui/windows/debt_edit.h"
#include "ui/windows/debt_fields.h"
#include "ui/windows/debt_settle.h"
#include "ui/windows/elide_label.h"
#include "ui/windows/plain_buttons.h"

namespace korvi {

using ui::q;

namespace {

// Builds a date from the year, month and day of today() and formats it for display; the start
// field gets it at build time and again after each successful add.
QString today_display() { return q(format_display({today().year(), today().month(), today().day()})); }

// Makes a label already set with a ui_font size and weight, a tone and an object name, so each
// caller needs a single line.
QLabel *text_label(QWidget *parent, const QString &text, int size, bool bold, const char *tone, const char *name) {
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setFont(ui_font(size, bold));
    set_tone(l, tone);
    return l;
}

}  // namespace

// Everything sits in one column inside a full-size scroll area, so a short window scrolls instead
// of squeezing the cards.
DebtLedgerWindow::DebtLedgerWindow(const WindowContext &ctx, QWidget *parent, WalletSource dashboard_wallets)
    : QDialog(parent), m_ctx(ctx), m_dashboard_wallets(std::move(dashboard_wallets)) {
    // Closing deletes the window, so each opening builds a fresh ledger with a fresh cache.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName("debt_ledger");
    setWindowTitle(korvi::tr("debt_ledger_title"));
    resize(480, 680);
    setMinimumSize(420, 420);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *area = new QScrollArea(this);
    area->setObjectName("debt_scroll");
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    // Only vertical scrolling: rows must fit the width, and ElideLabel cuts a long name instead of
    // widening the column.
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport and the column are both transparent so the dialog background shows behind the
    // cards.
    area->setStyleSheet(QStringLiteral("QScrollArea#debt_scroll, QWidget#debt_column { background: transparent; }"));
    auto *content = new QWidget(area);
    content->setObjectName("debt_column");
    auto *v = new QVBoxLayout(content);
    v->setContentsMargins(16, 14, 16, 16);
    v->setSpacing(10);
    area->setWidget(content);
    outer->addWidget(area);

    v->addWidget(text_label(content, korvi::tr("debt_ledger_title"), 16, true, "dark", "debt_heading"));
    auto *hint = text_label(content, korvi::tr("debt_hint"), 11, false, "muted", "debt_hint");
    hint->setWordWrap(true);
    hint->setMaximumWidth(420);
    v->addWidget(hint);

    const ThemeColors &c = theme();
    auto *list_card = new QFrame(content);
    list_card->setObjectName("debt_list_card");
    list_card->setStyleSheet(QStringLiteral("QFrame#debt_list_card { background-color: %1; border: 1px solid %2;"
                                            " border-radius: 12px; }")
                                 .arg(c.CARD_BG, c.CARD_BORDER));
    auto *lv = new QVBoxLayout(list_card);
    lv->setContentsMargins(12, 12, 12, 12);
    // The list area is the one widget that paint_list empties and refills.
    m_list_area = new QWidget(list_card);
    m_list_area->setObjectName("debt_list_area");
    // The layout installs itself on m_list_area and is later reached only through layout(); the
    // casts in paint_list hold because nothing else sets a layout there.
    new QVBoxLayout(m_list_area);
    m_list_area->layout()->setContentsMargins(0, 0, 0, 0);
    lv->addWidget(m_list_area);
    v->addWidget(list_card);
    // build_add_form must run before the findChild call below, because the add card is found by
    // its object name.
    v->addWidget(build_add_form(content));
    v->addStretch(1);
    // Pairs the captions on the add card with their entries, so the whole form must already be in
    // place.
    bind_labels_to_entries(findChild<QFrame *>("debt_add_card"));
    // Fills both sections and m_cache before the window is first shown.
    render_list();
}

// Builds the add form: the direction toggle, person, amount with currency and due date, rate with
// start date, note and the add button, keeping each field in a member that do_add reads.
QWidget *DebtLedgerWindow::build_add_form(QWidget *parent) {
    const ThemeColors &c = theme();
    auto *card = new QFrame(parent);
    card->setObjectName("debt_add_card");
    card->setStyleSheet(QStringLiteral("QFrame#debt_add_card { background-color: %1; border-radius: 10px; }").arg(c.CARD_BG));
    auto *v = new QVBoxLayout(card);
    v->setContentsMargins(12, 12, 12, 12);
    v->setSpacing(8);

    auto *dir = new QWidget(card);
    auto *dv = new QVBoxLayout(dir);
    dv->setContentsMargins(0, 0, 0, 0);
    dv->setSpacing(2);
    dv->addWidget(ui::caption(dir, korvi::tr("debt_direction")));
    auto *dh = new QHBoxLayout;
    m_owed_btn = new QPushButton(korvi::tr("debt_owed_to_me"), dir);
    m_owed_btn->setObjectName("dir_owed_btn");
    m_owe_btn = new QPushButton(korvi::tr("debt_i_owe"), dir);
    m_owe_btn->setObjectName("dir_owe_btn");
    // Both toggle buttons share the row equally through stretch factor 1.
    for (auto *b : {m_owed_btn, m_owe_btn}) {
        b->setFixedHeight(30);
        dh->addWidget(b, 1);
    }
    dv->addLayout(dh);
    v->addWidget(dir);
    connect(m_owed_btn, &QPushButton::clicked, this, guarded([this] { set_direction("owed_to_me"); }));
    connect(m_owe_btn, &QPushButton::clicked, this, guarded([this] { set_direction("i_owe"); }));
    // Paints the toggle for the default direction; this must follow the creation of both buttons,
    // since set_direction paints each of them.
    set_direction(m_direction);

    m_person = new QLineEdit;
    m_person->setObjectName("debt_person_entry");
    m_person->setPlaceholderText(korvi::tr("new_debt_person_ph"));
    v->addWidget(captioned_field(card, korvi::tr("debt_person"), m_person));

    // Each call adds a new horizontal row to the card and returns it, so fields appear in the
    // order they are added.
    auto row = [&] {
        auto *w = new QWidget(card);
        auto *h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(10);
        v->addWidget(w);
        return w;
    };
    QWidget *r1 = row();
    m_amount = new QLineEdit;
    m_amount->setObjectName("debt_amount_entry");
    m_amount->setFixedWidth(110);
    m_currency = new QComboBox;
    m_currency->setObjectName("debt_currency_menu");
    // Filled in CURRENCIES order; the first code added becomes current, and a new debt gets it
    // until the user picks another.
    for (const char *code : CURRENCIES) m_currency->addItem(QString::fromLatin1(code));
    m_currency->setFixedWidth(70);
    auto *due = new DateField(nullptr, 100);
    // Only the entry is kept; the DateField goes into the row, and do_add reads its text through
    // m_due.
    m_due = due->entry();
    m_due->setObjectName("debt_due_entry");
    attach_date_validation(m_due, true);
    r1->layout()->addWidget(captioned_field(r1, korvi::tr("debt_amount_ph"), m_amount));
    r1->layout()->addWidget(captioned_field(r1, korvi::tr("form_currency"), m_currency));
    r1->layout()->addWidget(captioned_field(r1, korvi::tr("debt_due_date"), due));
    // The cast holds because row() gave every row a QHBoxLayout; the stretch keeps the fields to
    // the left.
    static_cast<QHBoxLayout *>(r1->layout())->addStretch(1);

    QWidget *r2 = row();
    m_rate = new QLineEdit;
    m_rate->setObjectName("debt_rate_entry");
    m_rate->setFixedWidth(170);
    auto *start = new DateField(nullptr, 100);
    m_start = start->entry();
    m_start->setObjectName("debt_start_entry");
    // The start day defaults to today, and do_add restores that after each successful add.
    m_start->setText(today_display());
    attach_date_validation(m_start, true);
    r2->layout()->addWidget(captioned_field(r2, korvi::tr("debt_interest_rate_ph"), m_rate));
    r2->layout()->addWidget(captioned_field(r2, korvi::tr("debt_start_date"), start));
    static_cast<QHBoxLayout *>(r2->layout())->addStretch(1);

    m_note = new QLineEdit;
    m_note->setObjectName("debt_note_entry");
    m_note->setPlaceholderText(korvi::tr("debt_note_ph"));
    v->addWidget(captioned_field(card, korvi::tr("form_note"), m_note));

    m_add_btn = new QPushButton(korvi::tr("btn_add"), card);
    m_add_btn->setObjectName("debt_add_btn");
    m_add_btn->setFixedHeight(34);
    ui::paint_button(m_add_btn, ui::button_fill(c.GOLD), ui::button_fill(c.GOLD_DARK), QStringLiteral("#ffffff"));
    v->addWidget(m_add_btn);
    connect(m_add_btn, &QPushButton::clicked, this, guarded([this] { do_add(); }));
    return card;
}

// Ignores any value other than the two known directions, so m_direction always stays one of them.
// The chosen button is filled green for owed_to_me or red for i_owe, and the other is painted idle
// grey with muted text.
void DebtLedgerWindow::set_direction(const QString &direction) {
    if (direction != "owed_to_me" && direction != "i_owe") return;
    m_direction = direction;
    const ThemeColors &c = theme();
    const QString white = QStringLiteral("#ffffff"), idle = QStringLiteral("#ecf0f1");
    const bool owed = direction == "owed_to_me";
    ui::paint_button(m_owed_btn, owed ? ui::button_fill(c.GREEN) : idle, owed ? c.GREEN : idle,
                     owed ? white : c.TEXT_MUTED);
    ui::paint_button(m_owe_btn, !owed ? ui::button_fill(c.RED) : idle, !owed ? c.RED : idle,
                     !owed ? white : c.TEXT_MUTED);
}

// Each call is a full read from the store; there is no partial update.
void DebtLedgerWindow::render_list() { paint_list(get_debts()); }

void DebtLedgerWindow::paint_list(const std::vector<DebtRecord> &debts) {
    // Stored before the rows are built, so cached sees exactly the records that are on screen.
    m_cache = debts;
    // Whole: every card goes (later: this may run from one of its buttons).
    auto *layout = static_cast<QVBoxLayout *>(m_list_area->layout());
    // deleteLater keeps a row alive until control returns to the event loop, and hide makes it
    // disappear at once.
    while (layout->count() > 0) {
        QLayoutItem *item = layout->takeAt(0);
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // Owed debts come first, then those the user owes; a record whose direction is neither string
    // appears in no section.
    render_section(layout, "owed_to_me", debts);
    render_section(layout, "i_owe", debts);
    // Runs after the new buttons exist, so the cursor and default-button settings reach them too.
    WindowContext::apply_button_cursors(this);
    no_auto_default(this);
}

// Builds one section: an accented title, then one card for each debt whose direction matches, in
// the order the debts arrived.
void DebtLedgerWindow::render_section(QVBoxLayout *into, const QString &direction, const std::vector<DebtRecord> &debts) {
    const bool owed = direction == "owed_to_me";
    auto *section = new QWidget(m_list_area);
    section->setObjectName(owed ? "debt_section_owed" : "debt_section_owe");
    auto *v = new QVBoxLayout(section);
    v->setContentsMargins(0, 0, 0, 6);
    v->setSpacing(6);
    make_accent_title(section, korvi::tr(owed ? "debt_owed_to_me" : "debt_i_owe"), 13, 0, 2);
    int shown = 0;
    for (const auto &d : debts) {
        if (q(d.direction) != direction) continue;
        v->addWidget(make_row(section, d, owed));
        ++shown;
    }
    // With no matching debt the section still shows, holding a muted placeholder line.
    if (shown == 0) v->addWidget(text_label(section, korvi::tr("no_debts_yet"), 11, false, "muted", "no_debts"));
    into->addWidget(section);
}

QFrame *DebtLedgerWindow::make_row(QWidget *parent, const DebtRecord &d, bool owed) {
    const ThemeColors &c = theme();
    const bool paid = d.status == "paid";
    auto *row = new QFrame(parent);
    row->setObjectName("debt_row");
    // The id is stored on the frame as a property, so it can be read from the widget alone.
    row->setProperty("debt_id", qint64(d.id));
    row->setStyleSheet(QStringLiteral("QFrame#debt_row { background-color: %1; border-radius: 8px; }").arg(c.SURFACE_SOFT));
    auto *v = new QVBoxLayout(row);
    v->setContentsMargins(10, 8, 10, 8);
    v->setSpacing(3);

    // A paid debt shows its principal: the record keeps no settlement day,
    // and interest must not seem to grow on a closed debt.
    const double interest = paid ? 0.0 : debt_interest_until(d.amount, d.interest_rate, d.start_date).interest;
    auto *top = new QHBoxLayout;
    auto *person = new ElideLabel(q(d.person), row);
    person->setObjectName("debt_person");
    person->setFont(ui_font(13, true));
    set_tone(person, "dark");
    // An empty currency is shown as Ks; plain text keeps the currency from being read as markup.
    auto *total = text_label(row, ui::whole(d.amount + interest) + " " + q(d.currency.empty() ? "Ks" : d.currency), 13,
                             true, owed ? "green" : "red", "debt_total");
    total->setTextFormat(Qt::PlainText);
    top->addWidget(person, 1);
    top->addWidget(total);
    v->addLayout(top);
    // The breakdown line appears only for an unpaid debt with a nonzero rate.
    if (d.interest_rate != 0 && !paid)
        v->addWidget(text_label(row, interest_breakdown(d), 10, false, "muted", "debt_breakdown"));
    const QString status = korvi::tr(paid ? "debt_status_paid" : "debt_status_unpaid");
    v->addWidget(text_label(row, fmt_due(d.due_date) + QStringLiteral("  ·  ") + status, 10, false,
                            paid ? "muted" : "gold_dark", "debt_status_line"));

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    buttons->addStretch(1);
    // The handlers capture the id by value rather than the record, so each click reads the current
    // record again.
    const std::int64_t id = d.id;
    // A paid debt gets no settle button; every row gets edit and delete.
    if (!paid) {
        auto *settle = new QPushButton(korvi::tr("btn_settle"), row);
        settle->setObjectName("debt_settle_btn");
        settle->setFixedHeight(26);
        settle->setMinimumWidth(70);  // wider where the caption needs it (Myanmar)
        ui::paint_button(settle, ui::button_fill(c.GOLD), ui::button_fill(c.GOLD_DARK), QStringLiteral("#ffffff"), QString(), 8, 10);
        buttons->addWidget(settle);
        connect(settle, &QPushButton::clicked, this, guarded([this, id] { open_settle(id); }));
    }
    auto *edit = new QPushButton(korvi::tr("edit"), row);
    edit->setObjectName("debt_edit_btn");
    edit->setFixedHeight(26);
    edit->setMinimumWidth(55);
    ui::paint_button(edit, c.CARD_BG, c.HOVER_SOFT, c.BLUE, c.CARD_BORDER, 8, 10);
    auto *del = new QPushButton(korvi::tr("delete"), row);
    del->setObjectName("debt_delete_btn");
    del->setFixedHeight(26);
    del->setMinimumWidth(60);
    ui::paint_button(del, QStringLiteral("transparent"), c.DANGER_SOFT, c.RED, QStringLiteral("#f3b7b1"), 8, 10);
    buttons->addWidget(edit);
    buttons->addWidget(del);
    v->addLayout(buttons);
    connect(edit, &QPushButton::clicked, this, guarded([this, id] { do_edit(id); }));
    connect(del, &QPushButton::clicked, this, guarded([this, id] { do_delete(id); }));
    return row;
}

// The checks run in order, and the first failure shows its box and stops, leaving everything typed
// in place.
void DebtLedgerWindow::do_add() {
    Dialogs &boxes = m_ctx.dialogs();
    const QString person = m_person->text();
    // A blank or spaces-only name is refused; an accepted name goes to the store as typed, spaces
    // included.
    if (person.trimmed().isEmpty()) {
        boxes.error(this, "Error", korvi::tr("err_debt_person_empty"));
        return;
    }
    const auto amount = parse_number(m_amount->text().toStdString());
    if (!amount) {
        boxes.error(this, korvi::tr("err_invalid_amount_title"), korvi::tr("err_amount_number"));
        return;
    }
    const auto rate = parse_interest_rate(m_rate->text().toStdString());
    // A rate that does not parse and a negative rate get the same message.
    if (!rate || *rate < 0) {
        boxes.error(this, korvi::tr("err_invalid_amount_title"), korvi::tr("err_debt_interest_negative"));
        return;
    }
    // Each flag starts true and typed_date clears it on a bad entry. The start date is read only
    // when the due date passed, so a bad due date is reported first.
    bool due_ok = true, start_ok = true;
    const auto due = typed_date(m_due, due_ok);
    const auto start = due_ok ? typed_date(m_start, start_ok) : std::nullopt;
    if (!due_ok || !start_ok) {
        boxes.error(this, korvi::tr("err_invalid_date_title"), korvi::tr("err_invalid_date"));
        return;
    }
    // A note that is blank after trimming is stored as no note rather than as an empty one.
    const std::string note = m_note->text().trimmed().toStdString();
    try {
        add_debt(person.toStdString(), m_direction.toStdString(), *amount, m_currency->currentText().toStdString(), due,
                 note.empty() ? std::nullopt : std::optional(note), *rate, start);
    } catch (const StoreError &e) {
        // A refusal from the store shows its own message, and the form keeps its contents.
        boxes.error(this, "Error", QString::fromUtf8(e.what()));
        return;
    }
    // Currency and direction stay as they were, so several debts of one kind can be entered in a
    // row.
    for (QLineEdit *e : {m_person, m_amount, m_due, m_rate, m_note}) e->clear();
    m_start->setText(today_display());
    render_list();
    m_ctx.show_toast(korvi::tr("toast_debt_added"));
    Q_EMIT debts_changed();
}

// Linear search of the records painted last; the pointer points into m_cache and is valid only
// until the next paint_list replaces it.
const DebtRecord *DebtLedgerWindow::cached(std::int64_t id) const {
    for (const auto &d : m_cache)
        if (d.id == id) return &d;
    return nullptr;
}

// An id no longer in the cache opens nothing.
void DebtLedgerWindow::do_edit(std::int64_t id) {
    const DebtRecord *d = cached(id);
    if (!d) return;
    auto *win = new DebtEditWindow(m_ctx, *d, this);
    // The ledger repaints only when the edit window reports a save, not when it is merely closed.
    connect(win, &DebtEditWindow::saved, this, guarded([this] { after_edit(); }));
    win->show();
    m_ctx.schedule_bring_front(win);
}

void DebtLedgerWindow::after_edit() {
    render_list();
    Q_EMIT ledger_changed();
    m_ctx.show_toast(korvi::tr("toast_debt_updated"));
}

void DebtLedgerWindow::do_delete(std::int64_t id) {
    // Nothing happens unless the user confirms; a store refusal leaves the list as it was.
    if (!m_ctx.dialogs().ask_yes_no(this, korvi::tr("delete"), korvi::tr("debt_ledger_title") + "?")) return;
    try {
        delete_debt(id);
    } catch (const StoreError &e) {
        m_ctx.dialogs().error(this, "Cannot delete", QString::fromUtf8(e.what()));
        return;
    }
    render_list();
    m_ctx.show_toast(korvi::tr("toast_debt_deleted"));
    Q_EMIT debts_changed();
}

// Prefers the dashboard's wallets and falls back to every stored wallet when no source was given
// or the source returned none.
std::vector<std::string> DebtLedgerWindow::settle_wallets() const {
    std::vector<std::string> wallets = m_dashboard_wallets ? m_dashboard_wallets() : std::vector<std::string>{};
    return wallets.empty() ? get_wallets() : wallets;
}

// Copies the record from the cache, or else searches a fresh get_debts read, where the last record
// with that id wins; an unknown id opens nothing.
void DebtLedgerWindow::open_settle(std::int64_t id) {
    std::optional<DebtRecord> d;
    if (const DebtRecord *c = cached(id)) d = *c;
    if (!d) {
        for (const auto &r : get_debts())
            if (r.id == id) d = r;
    }
    if (!d) return;
    // The settle window gets the wallet list computed now, at the moment of opening.
    auto *win = new DebtSettleWindow(m_ctx, *d, settle_wallets(), this);
    connect(win, &DebtSettleWindow::settled, this, guarded([this] { after_settle(); }));
    win->show();
    m_ctx.schedule_bring_front(win);
}

// Runs only after a successful settlement, and the repaint shows the debt as paid.
void DebtLedgerWindow::after_settle() {
    render_list();
    Q_EMIT ledger_changed();
    m_ctx.show_toast(korvi::tr("toast_debt_settled"));
}

}  // namespace korvi
