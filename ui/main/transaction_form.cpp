/*
 * The transaction entry form: one flowing row of field columns for income, expense and transfer
 * entries, which also serves as the editor of an existing row. The type menu drives
 * update_categories, which reorders the columns through set_form_layout and fills the category
 * menu. That list comes from a per-type cache, from a background fetch in cloud mode, or directly
 * from the ledger. start_edit loads a row, on a worker in cloud mode, and apply_edit_row fills the
 * fields and sets m_editing_id; cancel_edit and quick_add_focus return the form to adding. on_add
 * validates the fields and emits write_requested with a write closure and its toast text.
 */
#include "ui/main/transaction_form.h"

#include <QComboBox>
#include <QFrame>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <any>
#include <cmath>

#include "app/dialogs.h"
#include "app/error_guard.h"
#include "app/strings.h"
#include "app/task_runner.h"
#include "app/theme.h"
#include "app/window_context.h"
#include "cloud/session.h"
#include "store/clock.h"
#include "store/dates.h"
#include "store/ledger.h"
#include "store/money.h"
#include "store/schema.h"
#include "store/transfer.h"
#include "ui/main/date_field.h"
#include "ui/main/flow_layout.h"
#include "ui/main/form_helpers.h"

namespace korvi {

using ui::q;

namespace {

// Today in the display form that the date entry shows and that on_add converts back with
// to_iso_date.
QString today_display() { return q(format_display({today().year(), today().month(), today().day()})); }

// 5000 for a whole amount, else the shortest plain form (12.5).
QString plain_amount(double v) {
    // Whole values under 1e15 print through qint64 without a decimal point, so 5000.0 gives
    // "5000". Anything else uses up to 15 significant digits, so 12.5 gives "12.5". NaN and
    // infinity fail isfinite and take the second path. The bound keeps the qint64 conversion in
    // range.
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15) return QString::number(qint64(v));
    return QString::number(v, 'g', 15);
}


// A caption above `control` (and `extra` beside it), in one column.
QWidget *field(QWidget *parent, const QString &cap, QWidget *control, QWidget *extra = nullptr,
               QLabel **cap_out = nullptr) {
    auto *w = new QWidget(parent);
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    auto *c = ui::caption(w, cap);
    // cap_out hands back the caption label so the caller can retitle it later, as set_form_layout
    // does with the wallet caption.
    if (cap_out) *cap_out = c;
    v->addWidget(c);
    auto *row = new QHBoxLayout;
    row->setSpacing(3);
    // The control and extra are reparented into the column, so callers may create them without a
    // parent.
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

TransactionForm::TransactionForm(const WindowContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx) {
    setObjectName("transaction_form");
    QFrame *card = make_section_card(this);
    card->setObjectName("form_card");
    auto *v = new QVBoxLayout(card);
    v->setContentsMargins(16, 12, 16, 12);
    v->setSpacing(6);

    m_title = new QLabel(korvi::tr("add_tx"), card);
    m_title->setObjectName("form_title");
    m_title->setFont(ui_font(16, true));
    set_tone(m_title, "dark");
    v->addWidget(m_title);

    v->addWidget(build_fields(card));

    m_transfer_hint = new QLabel(korvi::tr("transfer_hint"), card);
    m_transfer_hint->setObjectName("transfer_hint");
    m_transfer_hint->setFont(ui_font(11));
    m_transfer_hint->setWordWrap(true);
    m_transfer_hint->setMaximumWidth(980);
    set_tone(m_transfer_hint, "purple");
    // Its room is kept while hidden, so switching the type never moves what
    // lies below the form.
    QSizePolicy keep = m_transfer_hint->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_transfer_hint->setSizePolicy(keep);
    m_transfer_hint->hide();
    v->addWidget(m_transfer_hint);

    // Initial values; the wallets come from the owner (set_wallets).
    set_form_layout(false);
    // Starts as Income, the type menu's first item, with the category reset to its first entry;
    // with the cache still empty, cloud mode starts a fetch here.
    update_categories(QStringLiteral("Income"), true);

    // apply_edit_row blocks this signal while it sets the type, so only other changes refill the
    // categories.
    connect(m_type_menu, &QComboBox::currentTextChanged, this,
            ui::guarded1<const QString &>([this](const QString &t) { update_categories(t); }));
    connect(m_add_btn, &QPushButton::clicked, this, guarded([this] { on_add(); }));
    connect(m_cancel_btn, &QPushButton::clicked, this, guarded([this] { cancel_edit(); }));
    // Enter in the amount or note submits; Enter in the date only moves on to the amount.
    connect(m_amount_entry, &QLineEdit::returnPressed, this, guarded([this] { on_add(); }));
    connect(m_note_entry, &QLineEdit::returnPressed, this, guarded([this] { on_add(); }));
    connect(m_date_entry, &QLineEdit::returnPressed, this, guarded([this] { m_amount_entry->setFocus(); }));

    // Ctrl+N anywhere in the program; it lives as long as this form.
    auto *quick_add = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), card);
    // An application shortcut fires while any window of the program is active, not only the one
    // holding the form.
    quick_add->setContext(Qt::ApplicationShortcut);
    connect(quick_add, &QShortcut::activated, this, guarded([this] { quick_add_focus(); }));
}

QWidget *TransactionForm::build_fields(QWidget *card) {
    const ThemeColors &c = theme();
    // The field columns flow onto a second line when the card is narrow.
    auto *fields = new QWidget(card);
    fields->setObjectName("form_fields");
    auto *flow = new ui::FlowLayout(fields, 8, 8);
    m_fields = fields;

    // Date.
    auto *date_row = new DateField(fields, 100);
    m_date_entry = date_row->entry();
    m_date_entry->setObjectName("date_entry");
    m_date_entry->setText(today_display());
    attach_date_validation(m_date_entry, false);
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
    m_type_menu = new QComboBox;
    m_type_menu->setObjectName("type_menu");
    // These three untranslated strings are the type values compared throughout this file and
    // passed to the ledger writes.
    m_type_menu->addItems({"Income", "Expense", "Transfer"});
    QWidget *type_col = field(fields, korvi::tr("form_type"), m_type_menu);

    // Category with its manager button.
    m_category_menu = new QComboBox;
    m_category_menu->setObjectName("category_menu");
    m_category_menu->setMinimumWidth(110);
    auto *cat_gear = new QPushButton(QStringLiteral("⚙"));
    cat_gear->setObjectName("manage_categories_btn");
    cat_gear->setFixedWidth(30);
    connect(cat_gear, &QPushButton::clicked, this, guarded([this] { Q_EMIT manage_categories_requested(); }));
    m_category_col = field(fields, korvi::tr("form_category"), m_category_menu, cat_gear);

    // Amount.
    m_amount_entry = new QLineEdit;
    m_amount_entry->setObjectName("amount_entry");
    m_amount_entry->setFixedWidth(110);
    m_amount_entry->setPlaceholderText(korvi::tr("amount_ph"));
    QWidget *amount_col = field(fields, korvi::tr("form_amount"), m_amount_entry);

    // Currency.
    m_currency_menu = new QComboBox;
    m_currency_menu->setObjectName("currency_menu");
    for (const char *code : CURRENCIES) m_currency_menu->addItem(QString::fromLatin1(code));
    m_currency_menu->setFixedWidth(70);
    QWidget *currency_col = field(fields, korvi::tr("form_currency"), m_currency_menu);

    // Wallet (From) with its manager button, and To.
    m_wallet_menu = new QComboBox;
    m_wallet_menu->setObjectName("wallet_menu");
    m_wallet_menu->setMinimumWidth(110);
    auto *wallet_gear = new QPushButton(QStringLiteral("⚙"));
    wallet_gear->setObjectName("manage_wallets_btn");
    wallet_gear->setFixedWidth(30);
    connect(wallet_gear, &QPushButton::clicked, this, guarded([this] { Q_EMIT manage_wallets_requested(); }));
    m_wallet_col = field(fields, korvi::tr("form_wallet"), m_wallet_menu, wallet_gear, &m_wallet_caption);
    m_to_wallet_menu = new QComboBox;
    m_to_wallet_menu->setObjectName("to_wallet_menu");
    m_to_wallet_menu->setFixedWidth(110);
    m_to_col = field(fields, korvi::tr("form_to"), m_to_wallet_menu);

    // Note.
    m_note_entry = new QLineEdit;
    m_note_entry->setObjectName("note_entry");
    m_note_entry->setFixedWidth(160);
    m_note_entry->setPlaceholderText(korvi::tr("note_ph"));
    QWidget *note_col = field(fields, korvi::tr("form_note"), m_note_entry);

    // Add and Cancel stay together: in edit mode they move to the next line as a pair.
    auto *buttons = new QWidget(fields);
    buttons->setObjectName("form_buttons");
    auto *bl = new QHBoxLayout(buttons);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->setSpacing(8);
    m_add_btn = new QPushButton(korvi::tr("btn_add"), buttons);
    m_add_btn->setObjectName("add_btn");
    m_add_btn->setMinimumWidth(90);
    ui::paint_button(m_add_btn, c.GOLD, QStringLiteral("#d69e1f"), QStringLiteral("#1a1a1a"));
    m_cancel_btn = new QPushButton(korvi::tr("btn_cancel"), buttons);
    m_cancel_btn->setObjectName("cancel_btn");
    m_cancel_btn->setMinimumWidth(80);
    ui::paint_button(m_cancel_btn, QStringLiteral("transparent"), c.HOVER_SOFT, c.TEXT_MUTED, c.TEXT_MUTED);
    // Cancel is shown only while a row is being edited.
    m_cancel_btn->hide();
    bl->addWidget(m_add_btn);
    bl->addWidget(m_cancel_btn);
    // Column order of the income/expense layout; set_form_layout swaps in
    // From and To for a transfer.
    for (QWidget *w : {date_col, type_col, m_category_col, amount_col, currency_col, m_wallet_col, m_to_col, note_col,
                       buttons})
        flow->addWidget(w);
    // Captions line up at the top; the buttons, which have none, at the bottom.
    flow->set_vertical_alignment(Qt::AlignTop);
    flow->setAlignment(buttons, Qt::AlignBottom);
    return fields;
}

QPushButton *TransactionForm::add_button() const { return m_add_btn; }

QString TransactionForm::current_type() const { return m_type_menu->currentText(); }

void TransactionForm::select_category(const QString &name) {
    if (m_category_menu->findText(name) >= 0) m_category_menu->setCurrentText(name);
}

void TransactionForm::set_form_layout(bool transfer) {
    // The cast relies on build_fields having given m_fields its FlowLayout.
    auto *flow = static_cast<ui::FlowLayout *>(m_fields->layout());
    // The wallet column sits at the category's place for a transfer, and To
    // at the wallet's: move the three after their left neighbours.
    auto place_after = [flow](QWidget *w, QWidget *left) {
        flow->removeWidget(w);
        flow->insert_widget(flow->indexOf(left) + 1, w);
    };
    QWidget *type_col = m_type_menu->parentWidget();
    QWidget *currency_col = m_currency_menu->parentWidget();
    // Trace from the initial order date, type, category, amount, currency, wallet, To, note,
    // buttons. For a transfer, wallet moves after type, giving date, type, wallet, category
    // (hidden), amount, currency, To. The second move leaves To after currency. Back to
    // income/expense: category goes after type and wallet after currency, giving date, type,
    // category, amount, currency, wallet, To (hidden). Both calls give the same order however
    // often they run.
    if (transfer) {
        m_category_col->hide();
        place_after(m_wallet_col, type_col);
        place_after(m_to_col, currency_col);
        m_to_col->show();
        m_wallet_caption->setText(korvi::tr("form_from"));
        set_tone(m_title, "purple");  // transfers are purple throughout
        // Transfers are not entered in a chosen currency; update_categories and apply_edit_row set
        // the menu to Ks.
        m_currency_menu->setEnabled(false);
        m_transfer_hint->show();
    } else {
        m_to_col->hide();
        place_after(m_category_col, type_col);
        place_after(m_wallet_col, currency_col);
        m_category_col->show();
        m_wallet_caption->setText(korvi::tr("form_wallet"));
        set_tone(m_title, "dark");
        m_currency_menu->setEnabled(true);
        m_transfer_hint->hide();
    }
    // The wallet column is visible in both layouts.
    m_wallet_col->show();
}

void TransactionForm::show_add_captions(bool transfer) {
    m_title->setText(korvi::tr(transfer ? "transfer_title" : "add_tx"));
    m_add_btn->setText(korvi::tr(transfer ? "btn_move" : "btn_add"));
}

void TransactionForm::apply_category_list(std::vector<std::string> cats, bool reset_values) {
    // An empty list falls back to the defaults of the type currently in the menu.
    if (cats.empty()) cats = ui::category_defaults(m_type_menu->currentText().toStdString());
    // Without a reset, the current category is passed as the choice to keep; with a reset, the
    // first item is selected afterwards.
    QString keep = reset_values ? QString() : m_category_menu->currentText();
    ui::set_menu_items(m_category_menu, ui::qlist(cats), keep);
    if (reset_values) m_category_menu->setCurrentIndex(0);
}

void TransactionForm::update_categories(const QString &ttype_q, bool reset_values) {
    const std::string ttype = ttype_q.toStdString();
    if (ttype != "Transfer") {
        set_form_layout(false);
        // A cached list is used only when it is non-empty; an empty entry counts as a miss.
        auto it = m_cat_cache.find(ttype);
        if (it != m_cat_cache.end() && !it->second.empty()) {
            apply_category_list(it->second, reset_values);
        } else if (is_cloud_mode()) {
            // Cloud mode shows the defaults at once and fetches the real list on a worker. Each
            // fetch takes a new generation number. The callback drops its result if the form is
            // gone, a later fetch has started, or the menu moved to another type, so a slow reply
            // cannot overwrite a newer one. Only a non-empty result is cached, but any result is
            // applied, and an empty one yields the defaults again.
            apply_category_list(ui::category_defaults(ttype), reset_values);
            const int gen = ++m_cat_fetch_gen;
            QPointer<TransactionForm> self(this);
            m_ctx.runner().run_cloud_task(
                [ttype]() -> std::any { return get_categories_for_type(ttype); },
                [self, gen, ttype, reset_values](std::any r) {
                    if (!self || gen != self->m_cat_fetch_gen) return;
                    if (self->m_type_menu->currentText().toStdString() != ttype) return;
                    auto cats = std::any_cast<std::vector<std::string>>(std::move(r));
                    if (!cats.empty()) self->m_cat_cache[ttype] = cats;
                    self->apply_category_list(cats, reset_values);
                },
                {}, std::nullopt, {}, false);
        } else {
            // Local mode reads the ledger directly and caches the list, or the defaults when it is
            // empty.
            auto cats = ui::or_defaults(get_categories_for_type(ttype), ui::category_defaults(ttype));
            m_cat_cache[ttype] = cats;
            apply_category_list(cats, reset_values);
        }
    } else {
        set_form_layout(true);
        // Only a reset forces Ks; otherwise the currency menu keeps its value while disabled.
        if (reset_values) m_currency_menu->setCurrentText("Ks");
    }
    // While editing, the title and button keep the edit captions that apply_edit_row set.
    if (!m_editing_id) show_add_captions(ttype == "Transfer");
}

void TransactionForm::set_categories(const std::vector<std::string> &income, const std::vector<std::string> &expense) {
    // An empty list leaves that type's cached entry untouched.
    if (!income.empty()) m_cat_cache["Income"] = income;
    if (!expense.empty()) m_cat_cache["Expense"] = expense;
    const std::string ttype = m_type_menu->currentText().toStdString();
    // A transfer form has no category menu to refresh; for income or expense the current selection
    // is kept.
    if (ttype != "Income" && ttype != "Expense") return;
    auto it = m_cat_cache.find(ttype);
    // With no cached entry the empty vector makes apply_category_list use the defaults.
    apply_category_list(it != m_cat_cache.end() ? it->second : std::vector<std::string>{}, false);
}

void TransactionForm::set_wallets(const std::vector<std::string> &wallets) {
    const QStringList items = ui::qlist(wallets);
    ui::set_menu_items(m_wallet_menu, items, m_wallet_menu->currentText());
    // To keeps its choice unless it is gone or now equals From.
    const QString from = m_wallet_menu->currentText();
    QString to = m_to_wallet_menu->currentText();
    // When To is no longer a wallet or equals From, it becomes the first wallet other than From.
    // Example: wallets A, B, C with From A and To A gives To B. With the single wallet A, To stays
    // A, which on_add then rejects as the same wallet.
    if (!items.contains(to) || to == from) {
        to = items.isEmpty() ? QString() : items.front();
        for (const auto &w : items)
            if (w != from) {
                to = w;
                break;
            }
    }
    ui::set_menu_items(m_to_wallet_menu, items, to);
}

void TransactionForm::quick_add_focus() {
    // Dropping any edit first makes Ctrl+N always start a fresh entry; the type and category are
    // kept.
    cancel_edit();
    m_date_entry->setText(today_display());
    m_amount_entry->clear();
    m_note_entry->clear();
    // Brings the form's window forward when the shortcut fires from another window.
    window()->activateWindow();
    m_amount_entry->setFocus(Qt::ShortcutFocusReason);
}

void TransactionForm::start_edit(std::int64_t id) {
    // Everything the edit needs comes back from the worker as one value, so it can travel inside
    // std::any.
    struct Fetched {
        std::optional<TransactionRow> row;
        std::vector<std::string> wallets, cats;
    };
    auto fetch = [id]() {
        Fetched f;
        f.row = get_transaction_by_id(id);
        // A missing row returns at once with empty lists; apply then shows "Not found".
        if (!f.row) return f;
        f.wallets = get_wallets();
        // Only income and expense rows have categories to load.
        if (f.row->type == "Income" || f.row->type == "Expense") f.cats = get_categories_for_type(f.row->type);
        return f;
    };
    QPointer<TransactionForm> self(this);
    // apply holds a QPointer, so a form deleted while the fetch runs ignores the result.
    auto apply = [self](const Fetched &f) {
        if (!self) return;
        if (!f.row) {
            self->m_ctx.dialogs().error(self->m_ctx.window(), "Not found", "Transaction not found.");
            return;
        }
        if (!f.cats.empty()) self->m_cat_cache[f.row->type] = f.cats;
        // An empty wallet list falls back to the WALLETS defaults.
        self->apply_edit_row(*f.row, ui::or_defaults(f.wallets, ui::defaults_of(WALLETS)), f.cats);
    };
    // Locally the fetch and apply run at once on this thread, with no busy state.
    if (!is_cloud_mode()) {
        apply(fetch());
        return;
    }
    TaskRunner &runner = m_ctx.runner();
    bool started = runner.run_cloud_task([fetch]() -> std::any { return fetch(); },
                                         [apply](std::any r) { apply(std::any_cast<Fetched>(r)); },
                                         {}, korvi::tr("busy_working"));  // a failure: the runner's error box
    // When the runner declines, the busy refusal is shown and the form stays unchanged.
    if (!started) runner.show_busy_refusal();
}

void TransactionForm::apply_edit_row(const TransactionRow &row, const std::vector<std::string> &wallets,
                                     const std::vector<std::string> &cats) {
    // Set first: while it holds an id, update_categories keeps the edit captions and on_add
    // updates instead of adding.
    m_editing_id = row.id;
    m_date_entry->setText(q(to_display_date(row.date)));
    {
        // Blocked so that setting the type does not run update_categories, which would refill the
        // categories and captions; this method sets the layout and lists itself.
        const QSignalBlocker block(m_type_menu);
        m_type_menu->setCurrentText(q(row.type));
    }
    const QStringList wl = ui::qlist(wallets);
    if (row.type != "Transfer") {
        set_form_layout(false);
        QStringList cl = ui::qlist(cats.empty() ? ui::category_defaults(row.type) : cats);
        // A category no longer in the list is appended, so the row's own value can still be shown
        // and kept.
        if (!cl.contains(q(row.category))) cl << q(row.category);
        ui::set_menu_items(m_category_menu, cl, q(row.category));
        ui::set_menu_items(m_wallet_menu, wl, q(row.wallet));
        // A missing currency, or one not in CURRENCIES, shows as Ks.
        QString cur = q(row.currency.value_or("Ks"));
        bool known = false;
        for (const char *code : CURRENCIES) known = known || cur == QLatin1String(code);
        m_currency_menu->setCurrentText(known ? cur : QStringLiteral("Ks"));
    } else {
        set_form_layout(true);
        const QString wallet_val = q(row.wallet);
        const QStringList parts = wallet_val.split(QStringLiteral(" -> "));
        // The wallet text must split on " -> " into exactly two names that are both current
        // wallets, e.g. "Cash -> Bank" with both present. Otherwise the edit is abandoned. The id
        // is cleared and the captions return to adding a transfer. The date, the type and the
        // transfer layout set above stay as they are.
        bool ok = parts.size() == 2 && wl.contains(parts[0].trimmed()) && wl.contains(parts[1].trimmed());
        if (!ok) {
            m_ctx.dialogs().error(m_ctx.window(), "Cannot edit transfer",
                                  QStringLiteral("This transfer's wallet record ('%1') doesn't match a known wallet "
                                                 "and can't be edited safely. Delete it and re-enter it instead.")
                                      .arg(wallet_val));
            m_editing_id.reset();
            m_cancel_btn->hide();
            show_add_captions(true);
            return;
        }
        ui::set_menu_items(m_wallet_menu, wl, parts[0].trimmed());
        ui::set_menu_items(m_to_wallet_menu, wl, parts[1].trimmed());
        m_currency_menu->setCurrentText(QStringLiteral("Ks"));
    }
    // Shown through plain_amount, so a whole amount appears without decimals.
    m_amount_entry->setText(plain_amount(row.amount));
    m_note_entry->setText(q(row.note.value_or("")));
    m_title->setText(korvi::tr("edit_tx_title", {{"id", QString::number(row.id)}}));
    m_add_btn->setText(korvi::tr("btn_save"));
    m_cancel_btn->show();
    m_amount_entry->setFocus();
}

void TransactionForm::cancel_edit() {
    m_editing_id.reset();
    m_cancel_btn->hide();
    m_amount_entry->clear();
    m_note_entry->clear();
    m_date_entry->setText(today_display());
    // Without a reset this reapplies the layout and the category list for the current type and
    // keeps the selection; with the id cleared it already sets the add captions.
    update_categories(m_type_menu->currentText(), false);
    show_add_captions(m_type_menu->currentText() == "Transfer");
}

void TransactionForm::on_add() {
    QWidget *box_parent = m_ctx.window();
    Dialogs &boxes = m_ctx.dialogs();
    // Checks run in order and stop at the first failure with an error box: the date, then a finite
    // amount, then for a transfer distinct wallets, then a positive amount, then the ledger limit.
    const auto iso = to_iso_date(m_date_entry->text().trimmed().toStdString());
    if (!iso) {
        boxes.error(box_parent, korvi::tr("err_invalid_date_title"), korvi::tr("err_invalid_date"));
        return;
    }
    const auto amount = parse_amount(m_amount_entry->text().toStdString());
    const QString bad = korvi::tr("err_invalid_amount_title");
    // A parsed value that is infinite or NaN is rejected like text that is not a number.
    if (!amount || !std::isfinite(*amount)) {
        boxes.error(box_parent, bad, korvi::tr("err_amount_number"));
        return;
    }
    const std::string ttype = m_type_menu->currentText().toStdString();
    const std::string from = m_wallet_menu->currentText().toStdString();
    const std::string to = m_to_wallet_menu->currentText().toStdString();
    if (ttype == "Transfer") {
        if (from == to) {
            boxes.error(box_parent, bad, korvi::tr("err_same_wallet"));
            return;
        }
        if (*amount <= 0) {
            boxes.error(box_parent, bad, korvi::tr("err_transfer_positive"));
            return;
        }
    } else if (*amount <= 0) {
        boxes.error(box_parent, bad, korvi::tr("err_amount_positive"));
        return;
    }
    // Beyond this a double no longer holds every whole unit, and sums of such
    // amounts stop adding up.
    if (!within_ledger_limit(*amount)) {
        boxes.error(box_parent, bad, korvi::tr("err_amount_too_large", {{"max", ui::whole(MAX_LEDGER_AMOUNT)}}));
        return;
    }
    const std::string note = m_note_entry->text().trimmed().toStdString();
    const std::string category = m_category_menu->currentText().toStdString();
    const std::string currency = m_currency_menu->currentText().toStdString();
    const std::string date = *iso;
    const double amt = *amount;
    // Everything is copied out now; the write closures capture by value, so they read no widgets
    // whenever they run.
    const auto id = m_editing_id;

    std::function<void()> write;
    QString toast;
    if (ttype != "Transfer") {
        if (id) {
            // For income and expense the From wallet menu supplies the row's wallet.
            write = [=] { update_transaction(*id, date, ttype, category, amt, note, from, currency); };
            toast = korvi::tr("toast_tx_updated", {{"id", QString::number(*id)}});
        } else {
            write = [=] { add_transaction(date, ttype, category, amt, note, from, currency); };
            toast = korvi::tr("toast_tx_saved", {{"type", q(ttype)}, {"amt", ui::whole(amt)}, {"cur", q(currency)}});
        }
    } else if (id) {
        write = [=] {
            // An edited transfer is rewritten as one row with the category "Wallet Transfer", the
            // currency Ks and the wallet text from make_transfer_wallet.
            update_transaction(*id, date, "Transfer", "Wallet Transfer", amt, note, make_transfer_wallet(from, to), "Ks");
        };
        toast = korvi::tr("toast_transfer_updated", {{"id", QString::number(*id)}});
    } else {
        // A new transfer goes through do_transfer, which takes no category or currency.
        write = [=] { do_transfer(from, to, amt, note, date); };
        toast = korvi::tr("toast_moved", {{"amt", ui::whole(amt)}, {"frm", q(from)}, {"to", q(to)}});
    }
    // The form writes nothing here; the write closure and its toast text go to the handler of
    // write_requested, and the fields are left as entered.
    Q_EMIT write_requested(write, toast);
}

}  // namespace korvi
