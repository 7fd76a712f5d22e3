/*
 * Manages one editable list, either the wallets or the categories of one type, with add, rename,
 * delete and, outside cloud mode, drag reordering. render_list fetches the names with their usage
 * counts, directly or on a cloud worker. paint_list rebuilds the row frames and m_rows, which
 * pairs each name with its row in painted order. A drag starts when the event filter sees a left
 * press on a row and ends on the release, where find_drop_index turns the pointer's screen height
 * into a slot and apply_reorder stores the new order. Each successful change repaints and emits
 * list_changed.
 */
#include "ui/windows/list_manager.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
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
#include "store/ledger.h"
#include "store/list_order.h"
#include "store/store_error.h"
#include "ui/main/dashboard.h"
#include "ui/main/form_helpers.h"
#include "ui/windows/elide_label.h"
#include "ui/windows/plain_buttons.h"

namespace korvi {

using ui::q;

namespace {

// The row being pressed is tinted the same in both themes.
const QString PRESSED_TINT = QStringLiteral("#d6e4f5");

// One fetch's result: the names and, at the same index, how many records use each name.
struct ListPayload {
    std::vector<std::string> names;
    std::vector<std::int64_t> usage;
};

}  // namespace

// m_cloud is read once here. For categories, any type other than Expense becomes Income, and
// wallets keep an empty type.
ListManagerWindow::ListManagerWindow(const WindowContext &ctx, Kind kind, const QString &type, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_kind(kind), m_cloud(is_cloud_mode()),
      m_type(kind == Kind::Categories ? (type == "Expense" ? QStringLiteral("Expense") : QStringLiteral("Income"))
                                      : QString()) {
    const ThemeColors &c = theme();
    const bool cats = kind == Kind::Categories;
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(cats ? "category_manager" : "wallet_manager");
    setWindowTitle(cats ? "Manage categories" : "Manage wallets");
    resize(cats ? 460 : 420, 480);
    setMinimumSize(cats ? 420 : 400, 420);
    const int wrap = cats ? 400 : 380;

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(16, 14, 16, 14);
    v->setSpacing(8);
    auto *heading = new QLabel(korvi::tr(cats ? "manage_cats" : "manage_wallets"), this);
    heading->setObjectName("manager_heading");
    heading->setFont(ui_font(16, true));
    set_tone(heading, "dark");
    v->addWidget(heading);
    auto add_note = [&](const QString &text, const char *name, const char *tone) {
        auto *l = new QLabel(text, this);
        l->setObjectName(name);
        l->setFont(ui_font(11));
        l->setWordWrap(true);
        l->setMaximumWidth(wrap);
        set_tone(l, tone);
        v->addWidget(l);
    };
    add_note(korvi::tr("manage_hint"), "manager_hint", "muted");
    // In cloud mode an extra note says reordering is off, and make_row then draws no handle.
    if (m_cloud) add_note(korvi::tr("cloud_reorder_disabled"), "cloud_reorder_note", "gold_dark");

    if (cats) {
        auto *switch_card = new QFrame(this);
        switch_card->setObjectName("type_switch");
        switch_card->setStyleSheet(QStringLiteral("QFrame#type_switch { background-color: %1; border-radius: 10px; }")
                                       .arg(c.CARD_BG));
        auto *h = new QHBoxLayout(switch_card);
        h->setContentsMargins(8, 6, 8, 6);
        h->setSpacing(8);
        m_income_btn = new QPushButton(QStringLiteral("Income"), switch_card);
        m_income_btn->setObjectName("type_income_btn");
        m_expense_btn = new QPushButton(QStringLiteral("Expense"), switch_card);
        m_expense_btn->setObjectName("type_expense_btn");
        for (auto *b : {m_income_btn, m_expense_btn}) {
            b->setFixedSize(140, 30);
            h->addWidget(b);
        }
        h->addStretch(1);
        connect(m_income_btn, &QPushButton::clicked, this, guarded([this] { set_type("Income"); }));
        connect(m_expense_btn, &QPushButton::clicked, this, guarded([this] { set_type("Expense"); }));
        v->addWidget(switch_card);
        // Paints the switch for the starting type, which requires both buttons to exist already.
        paint_type_buttons();
    }

    auto *card = new QFrame(this);
    card->setObjectName("manager_list_card");
    card->setStyleSheet(QStringLiteral("QFrame#manager_list_card { background-color: %1; border: 1px solid %2;"
                                       " border-radius: 12px; }")
                            .arg(c.CARD_BG, c.CARD_BORDER));
    // It takes the rest of the window: 260 (wallets 300) at the usual size,
    // less when a longer hint (Myanmar) needs the room; the rows scroll.
    card->setMinimumHeight(160);
    auto *cl = new QVBoxLayout(card);
    cl->setContentsMargins(2, 2, 2, 2);
    auto *area = new QScrollArea(card);
    area->setObjectName("manager_scroll");
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setStyleSheet(QStringLiteral("QScrollArea#manager_scroll, QWidget#manager_rows { background: transparent; }"));
    m_list_host = new QWidget(area);
    m_list_host->setObjectName("manager_rows");
    m_list_layout = new QVBoxLayout(m_list_host);
    m_list_layout->setContentsMargins(6, 6, 6, 6);
    m_list_layout->setSpacing(4);
    // The stretch holds the rows at the top; paint_list removes it along with the rows and adds it
    // again at the end.
    m_list_layout->addStretch(1);
    area->setWidget(m_list_host);
    cl->addWidget(area);
    v->addWidget(card, 1);

    auto *add_row = new QHBoxLayout;
    add_row->setSpacing(8);
    m_new_entry = new QLineEdit(this);
    m_new_entry->setObjectName("new_name_entry");
    m_new_entry->setFixedWidth(cats ? 240 : 260);
    m_new_entry->setPlaceholderText(korvi::tr(cats ? "new_cat_ph" : "new_wallet_ph"));
    m_add_btn = new QPushButton(QStringLiteral("+ Add"), this);
    m_add_btn->setObjectName("manager_add_btn");
    m_add_btn->setFixedWidth(90);
    ui::paint_button(m_add_btn, ui::button_fill(c.GOLD), ui::button_fill(c.GOLD_DARK), QStringLiteral("#ffffff"));
    add_row->addWidget(m_new_entry);
    add_row->addWidget(m_add_btn);
    add_row->addStretch(1);
    v->addLayout(add_row);
    connect(m_add_btn, &QPushButton::clicked, this, guarded([this] { do_add(); }));
    // Pressing Enter in the entry adds, just like the button.
    connect(m_new_entry, &QLineEdit::returnPressed, this, guarded([this] { do_add(); }));

    // Fills the list before the window shows; in cloud mode the rows arrive later.
    render_list();
}

void ListManagerWindow::paint_type_buttons() {
    // Only category windows have the switch; for wallets both pointers stay null.
    if (!m_income_btn) return;
    const ThemeColors &c = theme();
    const QString white = QStringLiteral("#ffffff"), idle = QStringLiteral("#ecf0f1");
    const bool income = m_type == "Income";
    ui::paint_button(m_income_btn, income ? ui::button_fill(c.GREEN) : idle, income ? c.GREEN : idle,
                     income ? white : c.TEXT_MUTED);
    ui::paint_button(m_expense_btn, !income ? ui::button_fill(c.RED) : idle, !income ? c.RED : idle,
                     !income ? white : c.TEXT_MUTED);
}

void ListManagerWindow::set_type(const QString &type) {
    // Ignored for wallet windows and for any type except the two known ones, so m_type never
    // leaves that pair.
    if (m_kind != Kind::Categories || (type != "Income" && type != "Expense")) return;
    m_type = type;
    paint_type_buttons();
    render_list();
}

// Returns the stored order of the current list, which apply_reorder works from.
std::vector<std::string> ListManagerWindow::read_list() const {
    return m_kind == Kind::Categories ? get_categories_for_type(m_type.toStdString()) : get_wallets();
}

std::int64_t ListManagerWindow::usage_of(const std::string &name) const {
    return m_kind == Kind::Categories ? count_category_usage(m_type.toStdString(), name) : count_wallet_usage(name);
}

void ListManagerWindow::render_list() {
    // Captures kind and type by value and no pointer to the window, so it can run on a worker
    // while the window changes.
    auto fetch = [kind = m_kind, type = m_type.toStdString()] {
        ListPayload p;
        p.names = kind == Kind::Categories ? get_categories_for_type(type) : get_wallets();
        for (const auto &n : p.names)
            p.usage.push_back(kind == Kind::Categories ? count_category_usage(type, n) : count_wallet_usage(n));
        return p;
    };
    // Local mode reads and paints at once on this thread.
    if (!m_cloud) {
        const ListPayload p = fetch();
        paint_list(p.names, p.usage);
        return;
    }
    // Cloud: fetched quietly on a worker; a reply for another type is dropped.
    QPointer<ListManagerWindow> self(this);
    const QString asked = m_type;
    m_ctx.runner().run_cloud_task([fetch]() -> std::any { return fetch(); },
                                  [self, asked](std::any r) {
                                      // self becomes null once the window is deleted, and the type
                                      // check drops a reply for a type the user has since switched
                                      // away from.
                                      if (!self || self->m_type != asked) return;
                                      const auto p = std::any_cast<ListPayload>(std::move(r));
                                      self->paint_list(p.names, p.usage);
                                  },
                                  [self](std::exception_ptr e) {
                                      // An error is shown only while the window still exists.
                                      if (self) self->m_ctx.dialogs().error(self, "Error", error_message(e));
                                  },
                                  std::nullopt, {}, false);
}

void ListManagerWindow::paint_list(const std::vector<std::string> &names, const std::vector<std::int64_t> &usage) {
    // A repaint forgets the old rows and any drag under way. The rows go
    // later: this may run from inside one of their own mouse events.
    m_drag = {};
    m_rows.clear();
    while (m_list_layout->count() > 0) {
        QLayoutItem *item = m_list_layout->takeAt(0);
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // An empty list gets a placeholder label, still followed by the stretch below.
    if (names.empty()) {
        auto *empty = new QLabel(m_kind == Kind::Categories ? "No categories yet." : "No wallets yet.", m_list_host);
        empty->setObjectName("manager_empty");
        empty->setFont(ui_font(11));
        set_tone(empty, "muted");
        m_list_layout->addWidget(empty);
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        // A missing usage entry counts as 0.
        QFrame *row = make_row(q(names[i]), i < usage.size() ? usage[i] : 0);
        m_list_layout->addWidget(row);
        // m_rows is rebuilt in the same order as the layout, which the press handler and
        // find_drop_index rely on.
        m_rows.emplace_back(q(names[i]), row);
    }
    m_list_layout->addStretch(1);
    no_auto_default(this);
}

QFrame *ListManagerWindow::make_row(const QString &name, std::int64_t used) {
    const ThemeColors &c = theme();
    auto *row = new QFrame(m_list_host);
    row->setObjectName("manager_row");
    row->setProperty("entry_name", name);
    tint_row(row, false);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(4, 4, 8, 4);
    h->setSpacing(6);
    // Wallet rows show the wallet's icon before the name; category rows show the name alone.
    const QString shown = m_kind == Kind::Wallets ? wallet_icon(name.toStdString()) + " " + name : name;
    auto *label = new ElideLabel(shown, row);
    label->setObjectName("row_name");
    label->setFont(ui_font(13, true));
    set_tone(label, "dark");
    auto *count = new QLabel(korvi::tr("used_n", {{"n", static_cast<qint64>(used)}}), row);
    count->setObjectName("used_label");
    count->setFont(ui_font(10));
    set_tone(count, "muted");
    auto *edit = new QPushButton(korvi::tr("edit"), row);
    edit->setObjectName("edit_btn");
    edit->setFixedHeight(28);
    edit->setMinimumWidth(60);
    ui::paint_button(edit, c.CARD_BG, c.HOVER_SOFT, c.BLUE, c.CARD_BORDER, 8, 10);
    auto *del = new QPushButton(korvi::tr("delete"), row);
    del->setObjectName("delete_btn");
    del->setFixedHeight(28);
    del->setMinimumWidth(70);
    ui::paint_button(del, QStringLiteral("transparent"), c.DANGER_SOFT, c.RED, QStringLiteral("#f3b7b1"), 8, 10);
    // Cloud mode has no reorder: no handle, and no row reacts to the mouse.
    QLabel *handle = nullptr;
    if (!m_cloud) {
        handle = new QLabel(QStringLiteral("≡"), row);
        handle->setObjectName("drag_handle");
        handle->setFixedWidth(28);
        handle->setAlignment(Qt::AlignCenter);
        handle->setFont(ui_font(16, true));
        set_tone(handle, "muted");
        h->addWidget(handle);
    } else {
        h->addSpacing(6);
    }
    h->addWidget(label, 1);
    h->addWidget(count);
    h->addWidget(edit);
    h->addWidget(del);
    // The handlers capture the name by value, so a click acts on the name the row was built for.
    connect(edit, &QPushButton::clicked, this, guarded([this, name] { do_edit(name); }));
    connect(del, &QPushButton::clicked, this, guarded([this, name] { do_delete(name); }));
    if (!m_cloud) {
        // The handle, the name and the row itself start a drag; the count and
        // the buttons do not.
        for (QWidget *w : {static_cast<QWidget *>(row), static_cast<QWidget *>(handle), static_cast<QWidget *>(label)})
            w->setCursor(Qt::PointingHandCursor);
        count->setCursor(Qt::ArrowCursor);
        // Only local rows get the filter, so eventFilter never handles a cloud row.
        row->installEventFilter(this);
    }
    return row;
}

// A pressed row takes the fixed PRESSED_TINT; otherwise it takes the theme's soft surface colour.
void ListManagerWindow::tint_row(QFrame *row, bool pressed) {
    row->setStyleSheet(QStringLiteral("QFrame#manager_row { background-color: %1; border-radius: 8px; }")
                           .arg(pressed ? PRESSED_TINT : theme().SURFACE_SOFT));
}

// Handles left presses and releases on manager rows; every other event goes to QDialog, except
// other mouse buttons on a row.
bool ListManagerWindow::eventFilter(QObject *watched, QEvent *event) {
    auto *row = qobject_cast<QFrame *>(watched);
    const auto type = event->type();
    if (!row || m_cloud || (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease))
        return QDialog::eventFilter(watched, event);
    auto *me = static_cast<QMouseEvent *>(event);
    // Right and middle buttons return false, so the event carries on without starting a drag.
    if (me->button() != Qt::LeftButton) return false;
    bool handled = false;
    run_guarded([&] {
        if (type == QEvent::MouseButtonPress) {
            // Presses on the count reach the row too (a label passes them on).
            QWidget *hit = row->childAt(me->position().toPoint());
            if (hit && hit->objectName() == "used_label") return;
            // Finds the row's place in m_rows; a row not found there starts no drag.
            int index = -1;
            for (std::size_t i = 0; i < m_rows.size(); ++i)
                if (m_rows[i].second == row) index = static_cast<int>(i);
            if (index < 0) return;
            // The drag records both the name and the index it started from.
            m_drag = {m_rows[std::size_t(index)].first, index};
            tint_row(row, true);
            // Returning true keeps the press from reaching the row's own handler.
            handled = true;
            return;
        }
        // A release with no drag under way, such as one whose press was on the count, is ignored.
        if (!m_drag.name) return;
        // The slot comes from the pointer's global height, so it can be compared with each row's
        // global top.
        const int drop = find_drop_index(qRound(me->globalPosition().y()));
        const auto from = m_drag.index;
        // The drag is cleared and the row untinted before apply_reorder, which may repaint and
        // schedule this very row for deletion.
        m_drag = {};
        tint_row(row, false);
        handled = true;
        apply_reorder(from, drop);
    });
    return handled;
}

// Collects each row's global top and height in m_rows order. A row that is gone yields an empty
// entry so later indexes still line up, and korvi::find_drop_index picks the slot.
int ListManagerWindow::find_drop_index(int pointer_y) const {
    std::vector<std::optional<RowSpan>> spans;
    for (const auto &[name, row] : m_rows) {
        if (!row) {
            spans.emplace_back();
            continue;
        }
        spans.push_back(RowSpan{row->mapToGlobal(QPoint(0, 0)).y(), row->height()});
    }
    return korvi::find_drop_index(spans, pointer_y);
}

void ListManagerWindow::apply_reorder(std::optional<int> from, int to) {
    // Reordering is refused in cloud mode with an information box.
    if (m_cloud) {
        m_ctx.dialogs().info(this, "Cloud sync", korvi::tr("cloud_reorder_disabled"));
        return;
    }
    // The stored order, not the painted one: another window may have changed it.
    const auto order = reordered(read_list(), from, to);
    // When reordered gives no new order, nothing is stored or repainted.
    if (!order) return;
    try {
        if (m_kind == Kind::Categories) reorder_categories(m_type.toStdString(), *order);
        else reorder_wallets(*order);
    } catch (const StoreError &e) {
        // A store refusal is shown as an information box, and the list stays as painted.
        m_ctx.dialogs().info(this, "Cloud sync", QString::fromUtf8(e.what()));
        return;
    }
    render_list();
    // Emitted with no name, since no name changed.
    Q_EMIT list_changed(m_type, QString());
}

// Runs fn and returns true, or shows a StoreError under the given title and returns false.
template <typename Fn>
bool ListManagerWindow::attempt(const QString &title, Fn fn) {
    // The store answers at once here; the cloud flows on a worker come with
    // the cloud client. A refusal keeps the window and what was typed.
    try {
        fn();
        return true;
    } catch (const StoreError &e) {
        m_ctx.dialogs().error(this, title, QString::fromUtf8(e.what()));
        return false;
    }
}

void ListManagerWindow::do_add() {
    // The typed text goes to the store as is; stored receives the name the store returns, and the
    // signal carries that name.
    const std::string typed = m_new_entry->text().toStdString();
    std::string stored;
    const bool cats = m_kind == Kind::Categories;
    const std::string type = m_type.toStdString();
    if (!attempt("Cannot add", [&] {
            stored = cats ? add_custom_category(type, typed) : add_wallet(typed);
        }))
        return;
    // The entry is cleared only after the store has accepted the name.
    m_new_entry->clear();
    render_list();
    Q_EMIT list_changed(m_type, cats ? q(stored) : QString());
}

void ListManagerWindow::do_edit(const QString &old_name) {
    const bool cats = m_kind == Kind::Categories;
    const auto typed = m_ctx.dialogs().prompt_text(this, cats ? "Edit category" : "Edit wallet",
                                                   QStringLiteral("Rename \"%1\" to:").arg(old_name), old_name);
    // A cancelled prompt renames nothing.
    if (!typed) return;
    std::string stored;
    const std::string type = m_type.toStdString(), old = old_name.toStdString(), next = typed->toStdString();
    if (!attempt("Cannot rename", [&] {
            stored = cats ? rename_category(type, old, next) : rename_wallet(old, next);
        }))
        return;
    render_list();
    Q_EMIT list_changed(m_type, cats ? q(stored) : QString());
    // Wallet renames get a toast with the stored name; category renames emit only the signal.
    if (!cats) m_ctx.show_toast(QStringLiteral("✓ Wallet renamed to %1").arg(q(stored)));
}

void ListManagerWindow::do_delete(const QString &name) {
    const bool cats = m_kind == Kind::Categories;
    QString question = QStringLiteral("Delete %1 \"%2\"?").arg(cats ? "category" : "wallet", name);
    // The usage count is read only in local mode; a cloud delete asks without it.
    if (!m_cloud) {
        const std::int64_t used = usage_of(name.toStdString());
        // Example: a wallet used 3 times adds the line "It is used on 3
        // transaction(s)/transfer(s)." to the question.
        if (used > 0)
            question += QStringLiteral("\n\nIt is used on %1 %2.\nOld transactions keep this label in history,\n"
                                       "but it will disappear from the dropdown.")
                            .arg(used)
                            .arg(cats ? "transaction(s)" : "transaction(s)/transfer(s)");
    }
    if (!m_ctx.dialogs().ask_yes_no(this, cats ? "Delete category" : "Delete wallet", question)) return;
    // Categories are deleted within their type; wallets are deleted by name alone.
    const std::string type = m_type.toStdString(), n = name.toStdString();
    if (!attempt("Cannot delete", [&] {
            if (cats) delete_category(type, n);
            else delete_wallet(n);
        }))
        return;
    render_list();
    Q_EMIT list_changed(m_type, QString());
}

}  // namespace korvi
