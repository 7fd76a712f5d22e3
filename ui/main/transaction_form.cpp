// The transaction form: add, move and edit, its menus and the shortcuts.

#include <QComboBox>
#include <QGridLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>

#include <cmath>

#include "app/dialogs.h"
#include "app/error_guard.h"
#include "app/main_window.h"
#include "app/strings.h"
#include "app/theme.h"
#include "cloud/session.h"
#include "store/clock.h"
#include "store/dates.h"
#include "store/ledger.h"
#include "store/money.h"
#include "store/schema.h"
#include "store/transfer.h"
#include "ui/main/dashboard.h"
#include "ui/main/flow_layout.h"
#include "ui/main/filter_bar.h"
#include "ui/main/form_helpers.h"
#include "ui/main/transaction_list.h"

namespace korvi {

using ui::q;

namespace {

std::vector<std::string> type_defaults(const std::string &ttype) {
    return ttype == "Income" ? ui::defaults_of(CATEGORIES_INCOME) : ui::defaults_of(CATEGORIES_EXPENSE);
}

std::vector<std::string> or_defaults(std::vector<std::string> v, std::vector<std::string> d) {
    return v.empty() ? d : v;
}

QString today_display() { return q(format_display({today().year(), today().month(), today().day()})); }

// 5000 for a whole amount, else the shortest plain form (12.5).
QString plain_amount(double v) {
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15) return QString::number(qint64(v));
    return QString::number(v, 'g', 15);
}

QWidget *field(QWidget *parent, const QString &cap, QWidget *control, QWidget *extra = nullptr,
               QLabel **cap_out = nullptr) {
    auto *w = new QWidget(parent);
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    auto *c = ui::caption(w, cap);
    if (cap_out) *cap_out = c;
    v->addWidget(c);
    auto *row = new QHBoxLayout;
    row->setSpacing(3);
    control->setParent(w);
    row->addWidget(control);
    if (extra) {
        extra->setParent(w);
        row->addWidget(extra);
    }
    v->addLayout(row);
    return w;
}

}  // namespace

void KorviWallet::build_form() {
    const ThemeColors &c = theme();
    QFrame *card = _shadow_card();
    card->setObjectName("form_card");
    auto *v = new QVBoxLayout(card);
    v->setContentsMargins(16, 12, 16, 12);
    v->setSpacing(6);

    auto *title = new QLabel(korvi::tr("add_tx"), card);
    title->setObjectName("form_title");
    title->setFont(ui_font(16, true));
    set_tone(title, "dark");
    form_title = title;
    v->addWidget(title);

    // The field columns flow onto a second line when the card is narrow.
    auto *fields = new QWidget(card);
    fields->setObjectName("form_fields");
    auto *flow = new ui::FlowLayout(fields, 8, 8);
    form_fields = fields;
    v->addWidget(fields);

    // Date.
    QLineEdit *date = nullptr;
    QWidget *date_row = _date_field(fields, date, 100);
    date->setObjectName("date_entry");
    date->setText(today_display());
    date_entry = date;
    _attach_date_validation(date, false);
    auto *date_col = new QWidget(fields);
    {
        auto *dv = new QVBoxLayout(date_col);
        dv->setContentsMargins(0, 0, 0, 0);
        dv->setSpacing(2);
        dv->addWidget(ui::caption(date_col, korvi::tr("form_date")));
        date_row->setParent(date_col);
        dv->addWidget(date_row);
    }

    // Type.
    auto *types = new QComboBox;
    types->setObjectName("type_menu");
    types->addItems({"Income", "Expense", "Transfer"});
    type_menu = types;
    QWidget *type_col = field(fields, korvi::tr("form_type"), types);

    // Category with its manager button.
    auto *cats = new QComboBox;
    cats->setObjectName("category_menu");
    cats->setMinimumWidth(110);
    category_menu = cats;
    auto *cat_gear = new QPushButton(QStringLiteral("⚙"));
    cat_gear->setObjectName("manage_categories_btn");
    cat_gear->setFixedWidth(30);
    ui::coming_soon(cat_gear);
    category_col = field(fields, korvi::tr("form_category"), cats, cat_gear);

    // Amount.
    auto *amount = new QLineEdit;
    amount->setObjectName("amount_entry");
    amount->setFixedWidth(110);
    amount->setPlaceholderText(korvi::tr("amount_ph"));
    amount_entry = amount;
    QWidget *amount_col = field(fields, korvi::tr("form_amount"), amount);

    // Currency.
    auto *cur = new QComboBox;
    cur->setObjectName("currency_menu");
    for (const char *code : CURRENCIES) cur->addItem(QString::fromLatin1(code));
    cur->setFixedWidth(70);
    currency_menu = cur;
    QWidget *currency_col = field(fields, korvi::tr("form_currency"), cur);

    // Wallet (From) with its manager button, and To.
    auto *wallets = new QComboBox;
    wallets->setObjectName("wallet_menu");
    wallets->setMinimumWidth(110);
    wallet_menu = wallets;
    auto *wallet_gear = new QPushButton(QStringLiteral("⚙"));
    wallet_gear->setObjectName("manage_wallets_btn");
    wallet_gear->setFixedWidth(30);
    ui::coming_soon(wallet_gear);
    QLabel *wcap = nullptr;
    wallet_col = field(fields, korvi::tr("form_wallet"), wallets, wallet_gear, &wcap);
    wallet_caption = wcap;
    auto *to = new QComboBox;
    to->setObjectName("to_wallet_menu");
    to->setFixedWidth(110);
    to_wallet_menu = to;
    to_col = field(fields, korvi::tr("form_to"), to);

    // Note.
    auto *note = new QLineEdit;
    note->setObjectName("note_entry");
    note->setFixedWidth(160);
    note->setPlaceholderText(korvi::tr("note_ph"));
    note_entry = note;
    QWidget *note_col = field(fields, korvi::tr("form_note"), note);

    // Add and Cancel stay together: in edit mode they move to the next line as a pair.
    auto *buttons = new QWidget(fields);
    buttons->setObjectName("form_buttons");
    auto *bl = new QHBoxLayout(buttons);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->setSpacing(8);
    auto *add = new QPushButton(korvi::tr("btn_add"), buttons);
    add->setObjectName("add_btn");
    add->setMinimumWidth(90);
    ui::paint_button(add, c.GOLD, QStringLiteral("#d69e1f"), QStringLiteral("#1a1a1a"));
    add_btn = add;
    auto *cancel = new QPushButton(korvi::tr("btn_cancel"), buttons);
    cancel->setObjectName("cancel_btn");
    cancel->setMinimumWidth(80);
    ui::paint_button(cancel, QStringLiteral("transparent"), c.HOVER_SOFT, c.TEXT_MUTED, c.TEXT_MUTED);
    cancel->hide();
    cancel_btn = cancel;
    // Column order of the income/expense layout; _set_form_layout swaps in
    // From and To for a transfer.
    bl->addWidget(add);
    bl->addWidget(cancel);
    for (QWidget *w : {date_col, type_col, category_col.data(), amount_col, currency_col, wallet_col.data(),
                       to_col.data(), note_col, buttons})
        fields->layout()->addWidget(w);
    // Captions line up at the top; the buttons, which have none, at the bottom.
    flow->set_vertical_alignment(Qt::AlignTop);
    flow->setAlignment(buttons, Qt::AlignBottom);

    auto *hint = new QLabel(korvi::tr("transfer_hint"), card);
    hint->setObjectName("transfer_hint");
    hint->setFont(ui_font(11));
    hint->setWordWrap(true);
    hint->setMaximumWidth(980);
    set_tone(hint, "purple");
    // Its room is kept while hidden, so switching the type never moves what
    // lies below the form.
    QSizePolicy keep = hint->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    hint->setSizePolicy(keep);
    hint->hide();
    transfer_hint_label = hint;
    v->addWidget(hint);

    // Initial values.
    _set_form_layout(false);
    update_categories(QStringLiteral("Income"), true);
    refresh_wallet_menus();

    connect(types, &QComboBox::currentTextChanged, this, ui::guarded1<const QString &>([this](const QString &t) { update_categories(t); }));
    connect(add, &QPushButton::clicked, this, guarded([this] { on_add(); }));
    connect(cancel, &QPushButton::clicked, this, guarded([this] { cancel_edit(); }));
    connect(amount, &QLineEdit::returnPressed, this, guarded([this] { on_add(); }));
    connect(note, &QLineEdit::returnPressed, this, guarded([this] { on_add(); }));
    connect(date, &QLineEdit::returnPressed, this, guarded([this] {
                if (amount_entry) amount_entry->setFocus();
            }));

    // Shortcuts for the whole program; they live as long as this build.
    auto bind = [this, card](const QKeySequence &keys, std::function<void()> fn) {
        auto *s = new QShortcut(keys, card);
        s->setContext(Qt::ApplicationShortcut);
        connect(s, &QShortcut::activated, this, guarded(std::move(fn)));
    };
    bind(QKeySequence(Qt::CTRL | Qt::Key_N), [this] { quick_add_focus(); });
    bind(QKeySequence(Qt::CTRL | Qt::Key_F), [this] {
        if (m_filter_bar) m_filter_bar->focus_search();
    });
    // Ctrl+Z is the window's own: it must win over a text field's undo (see
    // KorviWallet::eventFilter). Ctrl+E is bound by the Excel export when it arrives.
}

void KorviWallet::_set_form_layout(bool transfer) {
    if (!form_fields) return;
    QLayout *flow = form_fields->layout();
    // The wallet column sits at the category's place for a transfer, and To
    // at the wallet's: move the three after their left neighbours.
    auto place_after = [flow](QWidget *w, QWidget *left) {
        flow->removeWidget(w);
        const int at = flow->indexOf(left) + 1;
        auto *items = static_cast<ui::FlowLayout *>(flow);
        items->insert_widget(at, w);
    };
    QWidget *type_col = type_menu->parentWidget();
    QWidget *currency_col = currency_menu->parentWidget();
    if (transfer) {
        category_col->hide();
        place_after(wallet_col, type_col);
        place_after(to_col, currency_col);
        to_col->show();
        wallet_caption->setText(korvi::tr("form_from"));
        set_tone(form_title, "purple");  // transfers are purple throughout
        currency_menu->setEnabled(false);
        transfer_hint_label->show();
    } else {
        to_col->hide();
        place_after(category_col, type_col);
        place_after(wallet_col, currency_col);
        category_col->show();
        wallet_caption->setText(korvi::tr("form_wallet"));
        set_tone(form_title, "dark");
        currency_menu->setEnabled(true);
        transfer_hint_label->hide();
    }
    wallet_col->show();
}

void KorviWallet::_apply_category_list(std::vector<std::string> cats, bool reset_values) {
    if (!category_menu) return;
    if (cats.empty()) cats = type_defaults(type_menu->currentText().toStdString());
    QString keep = reset_values ? QString() : category_menu->currentText();
    ui::set_menu_items(category_menu, ui::qlist(cats), keep);
    if (reset_values) category_menu->setCurrentIndex(0);
}

void KorviWallet::update_categories(const QString &ttype_q, bool reset_values) {
    const std::string ttype = ttype_q.toStdString();
    if (ttype != "Transfer") {
        _set_form_layout(false);
        auto it = _cat_cache.find(ttype);
        if (it != _cat_cache.end() && !it->second.empty()) {
            _apply_category_list(it->second, reset_values);
        } else if (is_cloud_mode()) {
            _apply_category_list(type_defaults(ttype), reset_values);
            const int gen = ++_cat_fetch_gen;
            QPointer<KorviWallet> self(this);
            run_cloud_task([ttype]() -> std::any { return get_categories_for_type(ttype); },
                           [self, gen, ttype, reset_values](std::any r) {
                               if (!self || gen != self->_cat_fetch_gen) return;
                               if (!self->type_menu || self->type_menu->currentText().toStdString() != ttype) return;
                               auto cats = std::any_cast<std::vector<std::string>>(std::move(r));
                               if (!cats.empty()) self->_cat_cache[ttype] = cats;
                               self->_apply_category_list(cats, reset_values);
                           },
                           {}, std::nullopt, {}, false);
        } else {
            auto cats = or_defaults(get_categories_for_type(ttype), type_defaults(ttype));
            _cat_cache[ttype] = cats;
            _apply_category_list(cats, reset_values);
        }
        if (!editing_id) {
            form_title->setText(korvi::tr("add_tx"));
            add_btn->setText(korvi::tr("btn_add"));
        }
    } else {
        _set_form_layout(true);
        if (reset_values) currency_menu->setCurrentText("Ks");
        if (!editing_id) {
            form_title->setText(korvi::tr("transfer_title"));
            add_btn->setText(korvi::tr("btn_move"));
        }
    }
}

void KorviWallet::refresh_category_menus(std::optional<std::vector<std::string>> form_cats,
                                         std::optional<std::vector<std::string>> income_cats,
                                         std::optional<std::vector<std::string>> expense_cats) {
    const bool cloud = is_cloud_mode();
    if (income_cats && !income_cats->empty()) _cat_cache["Income"] = *income_cats;
    if (expense_cats && !expense_cats->empty()) _cat_cache["Expense"] = *expense_cats;
    auto store_list = [&](const std::string &ttype) -> std::optional<std::vector<std::string>> {
        if (!cloud) {
            auto v = or_defaults(get_categories_for_type(ttype), type_defaults(ttype));
            _cat_cache[ttype] = v;
            return v;
        }
        auto it = _cat_cache.find(ttype);
        if (it != _cat_cache.end() && !it->second.empty()) return it->second;
        return std::nullopt;
    };
    const std::string ftype = type_menu ? type_menu->currentText().toStdString() : std::string();
    if (category_menu && (ftype == "Income" || ftype == "Expense")) {
        std::optional<std::vector<std::string>> list = form_cats;
        if (!list) list = ftype == "Income" ? income_cats : expense_cats;
        if (!list) list = store_list(ftype);
        if (!list) list = type_defaults(ftype);
        _apply_category_list(*list, false);
    }
    // Kept for the dashboard and older callers.
    if (auto it = _cat_cache.find("Income"); it != _cat_cache.end()) _cached_income_cats = it->second;
    if (auto it = _cat_cache.find("Expense"); it != _cat_cache.end()) _cached_expense_cats = it->second;
    if (!m_filter_bar) return;
    auto inc = income_cats ? income_cats : store_list("Income");
    auto exp = expense_cats ? expense_cats : store_list("Expense");
    if (cloud && (!inc || !exp)) {
        QPointer<KorviWallet> self(this);
        run_cloud_task(
            []() -> std::any {
                return std::make_pair(get_categories_for_type("Income"), get_categories_for_type("Expense"));
            },
            [self](std::any r) {
                if (!self) return;
                auto [i, e] = std::any_cast<std::pair<std::vector<std::string>, std::vector<std::string>>>(r);
                self->refresh_category_menus(std::nullopt, or_defaults(i, type_defaults("Income")),
                                             or_defaults(e, type_defaults("Expense")));
            },
            {}, std::nullopt, {}, false);
    }
    m_filter_bar->set_categories(inc.value_or(type_defaults("Income")), exp.value_or(type_defaults("Expense")));
}

void KorviWallet::refresh_wallet_menus(std::optional<std::vector<std::string>> wallets) {
    if (!wallets) {
        if (!is_cloud_mode()) {
            wallets = or_defaults(get_wallets(), ui::defaults_of(WALLETS));
        } else if (!_cached_wallets.empty()) {
            wallets = _cached_wallets;
        } else {
            QPointer<KorviWallet> self(this);
            run_cloud_task([]() -> std::any { return get_wallets(); },
                           [self](std::any r) {
                               if (!self) return;
                               self->refresh_wallet_menus(or_defaults(
                                   std::any_cast<std::vector<std::string>>(std::move(r)), ui::defaults_of(WALLETS)));
                           },
                           {}, std::nullopt, {}, false);
            return;
        }
    }
    if (wallets->empty()) wallets = ui::defaults_of(WALLETS);
    _cached_wallets = *wallets;
    if (m_dashboard) m_dashboard->rebuild_wallet_cards(*wallets);  // new tiles only for a changed list
    const QStringList items = ui::qlist(*wallets);
    if (wallet_menu && to_wallet_menu) {
        ui::set_menu_items(wallet_menu, items, wallet_menu->currentText());
        const QString from = wallet_menu->currentText();
        QString to = to_wallet_menu->currentText();
        if (!items.contains(to) || to == from) {
            to = items.isEmpty() ? QString() : items.front();
            for (const auto &w : items)
                if (w != from) {
                    to = w;
                    break;
                }
        }
        ui::set_menu_items(to_wallet_menu, items, to);
    }
    if (m_filter_bar) m_filter_bar->set_wallets(*wallets);
}

void KorviWallet::quick_add_focus() {
    cancel_edit();
    if (date_entry) date_entry->setText(today_display());
    if (amount_entry) amount_entry->clear();
    if (note_entry) note_entry->clear();
    if (amount_entry) {
        activateWindow();
        amount_entry->setFocus(Qt::ShortcutFocusReason);
    }
}

void KorviWallet::start_edit(std::optional<std::int64_t> tid) {
    if (!tid) {
        const auto rows = m_list ? m_list->selected() : std::vector<std::optional<std::int64_t>>{};
        if (rows.empty()) {
            dialogs().warning(this, korvi::tr("err_no_selection_title"), korvi::tr("err_no_selection_edit"));
            return;
        }
        if (rows.size() > 1) {
            dialogs().warning(this, "Multiple selected", "Select only one transaction to edit.");
            return;
        }
        tid = rows.front();
        if (!tid) return;  // a date header row
    }
    const std::int64_t id = *tid;
    struct Fetched {
        std::optional<TransactionRow> row;
        std::vector<std::string> wallets, cats;
    };
    auto fetch = [id]() {
        Fetched f;
        f.row = get_transaction_by_id(id);
        if (!f.row) return f;
        f.wallets = get_wallets();
        if (f.row->type == "Income" || f.row->type == "Expense") f.cats = get_categories_for_type(f.row->type);
        return f;
    };
    auto apply = [this](const Fetched &f) {
        if (!f.row) {
            dialogs().error(this, "Not found", "Transaction not found.");
            return;
        }
        if (!f.cats.empty()) _cat_cache[f.row->type] = f.cats;
        if (!f.wallets.empty()) _cached_wallets = f.wallets;
        _apply_edit_row(*f.row, or_defaults(f.wallets, ui::defaults_of(WALLETS)), f.cats);
    };
    if (!is_cloud_mode()) {
        apply(fetch());
        return;
    }
    QPointer<KorviWallet> self(this);
    bool started = run_cloud_task([fetch]() -> std::any { return fetch(); },
                                  [self, apply](std::any r) {
                                      if (self) apply(std::any_cast<Fetched>(r));
                                  },
                                  {}, korvi::tr("busy_working"));  // a failure: the runner's error box
    if (!started) _show_busy_refusal();
}

void KorviWallet::_apply_edit_row(const TransactionRow &row, const std::vector<std::string> &wallets,
                                  const std::vector<std::string> &cats) {
    editing_id = row.id;
    date_entry->setText(q(to_display_date(row.date)));
    {
        const QSignalBlocker block(type_menu);
        type_menu->setCurrentText(q(row.type));
    }
    const QStringList wl = ui::qlist(wallets);
    if (row.type != "Transfer") {
        _set_form_layout(false);
        QStringList cl = ui::qlist(cats.empty() ? type_defaults(row.type) : cats);
        if (!cl.contains(q(row.category))) cl << q(row.category);
        ui::set_menu_items(category_menu, cl, q(row.category));
        ui::set_menu_items(wallet_menu, wl, q(row.wallet));
        QString cur = q(row.currency.value_or("Ks"));
        bool known = false;
        for (const char *code : CURRENCIES) known = known || cur == QLatin1String(code);
        currency_menu->setCurrentText(known ? cur : QStringLiteral("Ks"));
    } else {
        _set_form_layout(true);
        const QString wallet_val = q(row.wallet);
        const QStringList parts = wallet_val.split(QStringLiteral(" -> "));
        bool ok = parts.size() == 2 && wl.contains(parts[0].trimmed()) && wl.contains(parts[1].trimmed());
        if (!ok) {
            dialogs().error(this, "Cannot edit transfer",
                            QStringLiteral("This transfer's wallet record ('%1') doesn't match a known wallet and "
                                           "can't be edited safely. Delete it and re-enter it instead.")
                                .arg(wallet_val));
            editing_id.reset();
            cancel_btn->hide();
            form_title->setText(korvi::tr("transfer_title"));
            add_btn->setText(korvi::tr("btn_move"));
            return;
        }
        ui::set_menu_items(wallet_menu, wl, parts[0].trimmed());
        ui::set_menu_items(to_wallet_menu, wl, parts[1].trimmed());
        currency_menu->setCurrentText(QStringLiteral("Ks"));
    }
    amount_entry->setText(plain_amount(row.amount));
    note_entry->setText(q(row.note.value_or("")));
    form_title->setText(korvi::tr("edit_tx_title", {{"id", QString::number(row.id)}}));
    add_btn->setText(korvi::tr("btn_save"));
    cancel_btn->show();
    amount_entry->setFocus();
}

void KorviWallet::cancel_edit() {
    editing_id.reset();
    if (!cancel_btn) return;
    cancel_btn->hide();
    amount_entry->clear();
    note_entry->clear();
    date_entry->setText(today_display());
    update_categories(type_menu->currentText(), false);
    const bool transfer = type_menu->currentText() == "Transfer";
    form_title->setText(korvi::tr(transfer ? "transfer_title" : "add_tx"));
    add_btn->setText(korvi::tr(transfer ? "btn_move" : "btn_add"));
}

void KorviWallet::on_add() {
    if (!date_entry) return;
    const auto iso = to_iso_date(date_entry->text().trimmed().toStdString());
    if (!iso) {
        dialogs().error(this, korvi::tr("err_invalid_date_title"), korvi::tr("err_invalid_date"));
        return;
    }
    const auto amount = parse_number(amount_entry->text().toStdString());
    const QString bad = korvi::tr("err_invalid_amount_title");
    if (!amount || !std::isfinite(*amount)) {
        dialogs().error(this, bad, korvi::tr("err_amount_number"));
        return;
    }
    const std::string ttype = type_menu->currentText().toStdString();
    const std::string from = wallet_menu->currentText().toStdString();
    const std::string to = to_wallet_menu->currentText().toStdString();
    if (ttype == "Transfer") {
        if (from == to) {
            dialogs().error(this, bad, korvi::tr("err_same_wallet"));
            return;
        }
        if (*amount <= 0) {
            dialogs().error(this, bad, korvi::tr("err_transfer_positive"));
            return;
        }
    } else if (*amount <= 0) {
        dialogs().error(this, bad, korvi::tr("err_amount_positive"));
        return;
    }
    // Beyond this a double no longer holds every whole unit, and sums of such
    // amounts stop adding up.
    if (!within_ledger_limit(*amount)) {
        dialogs().error(this, bad, korvi::tr("err_amount_too_large", {{"max", ui::whole(MAX_LEDGER_AMOUNT)}}));
        return;
    }
    const std::string note = note_entry->text().trimmed().toStdString();
    const std::string category = category_menu->currentText().toStdString();
    const std::string currency = currency_menu->currentText().toStdString();
    const std::string date = *iso;
    const double amt = *amount;
    const auto id = editing_id;

    std::function<void()> write;
    QString toast;
    if (ttype != "Transfer") {
        if (id) {
            write = [=] { update_transaction(*id, date, ttype, category, amt, note, from, currency); };
            toast = korvi::tr("toast_tx_updated", {{"id", QString::number(*id)}});
        } else {
            write = [=] { add_transaction(date, ttype, category, amt, note, from, currency); };
            toast = korvi::tr("toast_tx_saved", {{"type", q(ttype)},
                                                 {"amt", ui::whole(amt)},
                                                 {"cur", q(currency)}});
        }
    } else if (id) {
        write = [=] {
            update_transaction(*id, date, "Transfer", "Wallet Transfer", amt, note, make_transfer_wallet(from, to), "Ks");
        };
        toast = korvi::tr("toast_transfer_updated", {{"id", QString::number(*id)}});
    } else {
        write = [=] { do_transfer(from, to, amt, note, date); };
        toast = korvi::tr("toast_moved", {{"amt", ui::whole(amt)}, {"frm", q(from)}, {"to", q(to)}});
    }
    if (!is_cloud_mode()) {
        write();
        show_toast(toast);
        cancel_edit();
        refresh_all();
        check_budget_alerts();
        return;
    }
    QPointer<KorviWallet> self(this);
    bool started = _cloud_mutate_then_refresh(write, korvi::tr("busy_saving"), {add_btn.data()}, [self, toast] {
        if (!self) return;
        self->cancel_edit();
        self->show_toast(toast);
        self->check_budget_alerts();
    });
    if (!started) _show_busy_refusal();
}

}  // namespace korvi
