// Dashboard cards and the full refresh.
#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/defer_network.h"
#include "app/error_guard.h"
#include "app/look.h"
#include "app/main_window.h"
#include "app/strings.h"
#include "cloud/session.h"
#include "store/ledger.h"
#include "store/money.h"
#include "store/schema.h"
#include "store/settings.h"
#include "store/tx_filter.h"
#include "ui/main/fit_label.h"
#include "ui/main/flow_layout.h"
#include "ui/main/header.h"

namespace korvi {

namespace {

QString amt(double v) { return QString::fromStdString(format_amount(v)); }
QString ks(double v) { return amt(v) + QStringLiteral(" Ks"); }
QString q(const std::string &s) { return QString::fromStdString(s); }

template <std::size_t N>
std::vector<std::string> defaults(const std::array<const char *, N> &a) {
    return {a.begin(), a.end()};
}
std::vector<std::string> or_default(std::vector<std::string> v, std::vector<std::string> d) {
    return v.empty() ? d : v;
}

QLabel *label(QWidget *parent, const QString &text, int size, bool bold, const char *tone, const char *name = nullptr,
              bool figure = false) {
    QLabel *l = figure ? new ui::FitLabel(text, parent) : new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);  // names are data, shown as typed
    l->setFont(ui_font(size, bold));
    set_tone(l, tone);
    if (name) l->setObjectName(name);
    return l;
}

void clear_children(QWidget *w) {
    if (!w) return;
    if (auto *lay = w->layout()) {
        while (QLayoutItem *item = lay->takeAt(0)) {
            delete item->widget();  // labels and bars only: no handler of theirs is running
            delete item;
            continue;
        }
    }
}

}  // namespace

QString wallet_icon(const std::string &w) {
    if (w == "Cash") return QStringLiteral("💵");
    if (w == "KPay" || w == "AYAPay" || w == "CBPay" || w == "WavePay") return QStringLiteral("📱");
    if (w == "Banking") return QStringLiteral("🏦");
    return QStringLiteral("💳");
}

// ---------------------------------------------------------------- balance card

void KorviWallet::build_balance_card() {
    auto *outer = new QWidget;
    auto *ol = new QVBoxLayout(outer);
    ol->setContentsMargins(24, 8, 24, 8);
    auto *shadow = new QFrame(outer);
    shadow->setObjectName("balance_shadow");
    ol->addWidget(shadow);
    auto *sl = new QVBoxLayout(shadow);
    sl->setContentsMargins(0, 0, 0, 3);
    auto *card = new QFrame(shadow);
    card->setObjectName("balance_card");
    sl->addWidget(card);
    auto *cl = new QVBoxLayout(card);
    cl->setContentsMargins(0, 0, 0, 18);
    cl->setSpacing(0);
    // The sheen runs along the top edge inside the rounded corners.
    auto *sheen_row = new QHBoxLayout;
    sheen_row->setContentsMargins(18, 0, 18, 0);
    auto *sheen = new QFrame(card);
    sheen->setObjectName("balance_sheen");
    sheen->setFixedHeight(3);
    sheen_row->addWidget(sheen);
    cl->addLayout(sheen_row);
    auto *title_row = new QHBoxLayout;
    title_row->setContentsMargins(24, 12, 16, 0);
    title_row->addWidget(label(card, korvi::tr("current_balance"), 11, true, "gold_soft", "balance_title"));
    title_row->addStretch(1);
    auto *eye = new QPushButton(card);
    eye->setObjectName("balance_eye_btn");
    connect(eye, &QPushButton::clicked, this, guarded([this] { toggle_balance_visibility(); }));
    title_row->addWidget(eye);
    cl->addLayout(title_row);
    auto *value = label(card, QString(), 40, true, "white", "balance_label", true);
    value->setContentsMargins(24, 4, 24, 0);
    cl->addWidget(value);
    column->addWidget(outer);
    balance_label = value;
    balance_eye_btn = eye;
    balance_hidden = get_setting("balance_hidden", "0").value_or("0") == "1";
    _apply_balance_display();
}

void KorviWallet::toggle_balance_visibility() {
    balance_hidden = !balance_hidden;
    set_setting("balance_hidden", balance_hidden ? "1" : "0");
    _apply_balance_display();
}

void KorviWallet::_apply_balance_display() {
    if (!balance_label || !balance_eye_btn) return;
    if (balance_hidden) {
        balance_label->setText(QStringLiteral("•••••• Ks"));
        balance_eye_btn->setText(korvi::tr("show"));
        balance_eye_btn->setFont(ui_font(12, true));
        balance_eye_btn->setFixedWidth(std::max(52, balance_eye_btn->sizeHint().width()));
    } else {
        balance_label->setText(_real_balance_text);
        balance_eye_btn->setText(QStringLiteral("👁"));
        balance_eye_btn->setFont(ui_font(16));
        balance_eye_btn->setFixedWidth(36);
    }
}

// ------------------------------------------------------------------ stat cards

std::pair<QFrame *, QLabel *> KorviWallet::make_stat_card(QWidget *parent, const QString &text, const char *tone,
                                                           int row, int col) {
    auto *shadow = new QFrame(parent);
    shadow->setProperty("korviRole", "shadow");
    auto *sl = new QVBoxLayout(shadow);
    sl->setContentsMargins(0, 0, 0, 2);
    auto *card = new QFrame(shadow);
    card->setProperty("korviRole", "card");
    sl->addWidget(card);
    auto *cl = new QVBoxLayout(card);
    cl->setContentsMargins(1, 1, 1, 14);
    cl->setSpacing(6);
    auto *strip = new QFrame(card);
    strip->setProperty("korviRole", "strip");
    set_tone(strip, tone);
    strip->setFixedHeight(4);
    cl->addWidget(strip);
    auto *cap = label(card, text.toUpper(), 10, true, tone);
    cap->setContentsMargins(14, 6, 8, 0);
    cl->addWidget(cap);
    auto *value = label(card, QStringLiteral("0 Ks"), 22, true, "dark", nullptr, true);
    value->setContentsMargins(14, 0, 8, 0);
    cl->addWidget(value);
    if (auto *grid = qobject_cast<QGridLayout *>(parent->layout())) grid->addWidget(shadow, row, col);
    else parent->layout()->addWidget(shadow);
    return {card, value};
}

void KorviWallet::build_stat_cards() {
    auto *outer = new QWidget;
    outer->setObjectName("stat_cards");
    // Four equal columns while the figures fit, else two or one per row.
    auto *grid = new ui::FlowLayout(outer, 12, 12, ui::FlowLayout::Fill::Uniform);
    grid->setContentsMargins(24, 8, 24, 8);
    struct StatCard { const char *key; const char *tone; const char *name; QPointer<QLabel> *slot; };
    StatCard cards[] = {{"today_income", "green", "today_income_label", &today_income_label},
                    {"today_expense", "red", "today_expense_label", &today_expense_label},
                    {"today_balance", "blue", "today_balance_label", &today_balance_label},
                    {"monthly_income", "gold", "month_income_label", &month_income_label}};
    int col = 0;
    for (auto &s : cards) {
        auto [card, value] = make_stat_card(outer, korvi::tr(s.key), s.tone, 0, col);
        value->setObjectName(s.name);
        *s.slot = value;
        ++col;
    }
    column->addWidget(outer);
}

KorviWallet::TitledCard KorviWallet::titled_dashboard_card(const char *outer_name, const char *title_key) {
    QFrame *card = _shadow_card();
    QWidget *outer = card_outer(card);
    outer->setObjectName(outer_name);
    auto *l = new QVBoxLayout(card);
    l->setContentsMargins(18, 14, 18, 16);
    _accent_title(card, korvi::tr(title_key));
    return {outer, card, l};
}

// -------------------------------------------------------------- wallet tiles

void KorviWallet::build_wallet_cards() {
    auto [sc_outer, sc_card, l] = titled_dashboard_card("wallet_outer", "wallet_balances");
    auto *row = new QWidget(sc_card);  // its grid comes with the tiles
    row->setObjectName("wallet_tiles");
    l->addWidget(row);
    wallet_outer = sc_outer;
    wallet_card = sc_card;
    wallet_tiles_row = row;
    if (_defer_cloud_network) rebuild_wallet_cards(defaults(WALLETS));
    else rebuild_wallet_cards();
}

void KorviWallet::rebuild_wallet_cards(std::optional<std::vector<std::string>> wallets) {
    if (!wallet_tiles_row) return;
    std::vector<std::string> names = wallets ? *wallets : get_wallets();
    // Destroy the old tiles outright: new ones take their place. Equal columns,
    // wrapping into balanced rows when the tiles do not fit in one.
    for (auto *child : wallet_tiles_row->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) delete child;
    delete wallet_tiles_row->layout();
    auto *grid = new ui::FlowLayout(wallet_tiles_row, 10, 10, ui::FlowLayout::Fill::Uniform);
    wallet_labels.clear();
    for (const auto &name : names) {
        auto *tile = new QFrame(wallet_tiles_row);
        tile->setProperty("korviRole", "tile");
        tile->setObjectName(QStringLiteral("wallet_tile"));
        auto *tl = new QVBoxLayout(tile);
        tl->setContentsMargins(10, 8, 10, 10);
        tl->setSpacing(2);
        auto *cap = label(tile, wallet_icon(name) + " " + q(name), 11, true, "muted", "wallet_name");
        tl->addWidget(cap);
        auto *value = label(tile, QStringLiteral("0 Ks"), 16, true, "dark", "wallet_value", true);
        tl->addWidget(value);
        grid->addWidget(tile);
        wallet_labels.emplace_back(name, value);
    }
}

// -------------------------------------------------------------- budget card

void KorviWallet::build_budget_progress() {
    auto [sc_outer, sc_card, l] = titled_dashboard_card("budget_outer", "budget_progress");
    auto *rows = new QWidget(sc_card);
    rows->setObjectName("budget_rows");
    auto *rl = new QVBoxLayout(rows);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(8);
    l->addWidget(rows);
    budget_outer = sc_outer;
    budget_card = sc_card;
    budget_rows = rows;
    // Hidden and empty until the full refresh that ends every build fills it
    // from the same single read as every other card.
    sc_outer->hide();
}

void KorviWallet::refresh_budget_progress(std::optional<std::vector<std::pair<std::string, double>>> budgets,
                                          std::optional<NamedAmounts> spent) {
    if (!budget_rows || !budget_outer) return;
    clear_children(budget_rows);
    auto limits = budgets ? *budgets : get_budgets();
    if (limits.empty()) {
        budget_outer->hide();
        return;
    }
    budget_outer->show();
    NamedAmounts spent_map = spent ? *spent : get_current_month_expense_by_category();
    auto *rl = budget_rows->layout();
    for (const auto &[cat, limit] : limits) {
        if (!(limit > 0)) continue;
        double used = 0;
        for (const auto &[c, v] : spent_map)
            if (c == cat) used = v;
        double ratio = used / limit;
        auto *row = new QWidget(budget_rows);
        row->setObjectName("budget_row");
        auto *v = new QVBoxLayout(row);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(4);
        auto *top = new QHBoxLayout;
        top->addWidget(label(row, q(cat), 12, true, "dark", "budget_category"));
        top->addStretch(1);
        top->addWidget(label(row, QStringLiteral("%1 / %2 Ks").arg(amt(used), amt(limit)), 11, false, "muted",
                             "budget_amounts"));
        v->addLayout(top);
        auto *bar = new QProgressBar(row);
        bar->setObjectName("budget_bar");
        bar->setRange(0, 1000);
        bar->setValue(int(std::lround(std::min(ratio, 1.0) * 1000)));
        bar->setTextVisible(false);
        bar->setFixedHeight(10);
        set_tone(bar, ratio < 0.8 ? "green" : ratio <= 1.0 ? "gold" : "red");
        v->addWidget(bar);
        rl->addWidget(row);
    }
}

// --------------------------------------------------------------- debts card

void KorviWallet::build_debts_summary() {
    auto [sc_outer, sc_card, l] = titled_dashboard_card("debts_outer", "act_debts");
    auto *body = new QWidget(sc_card);
    body->setObjectName("debts_body");
    new ui::FlowLayout(body, 20, 4);  // the second figure wraps below the first when narrow
    l->addWidget(body);
    debts_outer = sc_outer;
    debts_card = sc_card;
    debts_body = body;
    sc_outer->hide();  // filled by the full refresh that ends the build
}

void KorviWallet::refresh_debts_summary(std::optional<std::pair<double, double>> totals) {
    if (!debts_body || !debts_outer) return;
    clear_children(debts_body);
    auto [owed, owe] = totals ? *totals : get_debt_totals();
    if (owed <= 0 && owe <= 0) {
        debts_outer->hide();
        return;
    }
    auto *bl = debts_body->layout();
    bl->addWidget(label(debts_body, korvi::tr("debt_owed_to_me") + ": " + ks(owed), 12, true, "green",
                        "debt_owed_label"));
    bl->addWidget(label(debts_body, korvi::tr("debt_i_owe") + ": " + ks(owe), 12, true, "red", "debt_owe_label"));
    debts_outer->show();
}

// ------------------------------------------------------------- insight card

void KorviWallet::build_insight_card() {
    auto [sc_outer, sc_card, l] = titled_dashboard_card("insight_outer", "monthly_insight");
    auto *body = new QWidget(sc_card);
    body->setObjectName("insight_body");
    auto *bl = new QVBoxLayout(body);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->setSpacing(6);
    l->addWidget(body);
    insight_outer = sc_outer;
    insight_card = sc_card;
    insight_body = body;
}

void KorviWallet::update_insight(std::optional<MonthComparison> cmp) {
    if (!insight_body) return;
    clear_children(insight_body);
    MonthComparison c = cmp ? *cmp : get_month_comparison();
    auto *bl = insight_body->layout();
    auto line = [&](const char *key, double value, const std::optional<double> &change, const char *mark_name) {
        auto *row = new QWidget(insight_body);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(8);
        h->addWidget(label(row, korvi::tr(key) + ": " + ks(value), 12, false, "dark"));
        QString text;
        const char *tone;
        if (!change) {
            text = korvi::tr("insight_new");
            tone = "muted";
        } else if (*change > 0) {
            text = QStringLiteral("▲ %1%").arg(QString::number(*change, 'f', 1));
            tone = "red";
        } else {
            text = QStringLiteral("▼ %1%").arg(QString::number(std::fabs(*change), 'f', 1));
            tone = "green";
        }
        h->addWidget(label(row, text, 12, true, tone, mark_name));
        h->addStretch(1);
        bl->addWidget(row);
    };
    line("insight_income", c.this_income, c.income_change, "insight_income_mark");
    line("insight_expense", c.this_expense, c.expense_change, "insight_expense_mark");
    if (c.top_category) {
        auto *top = label(insight_body,
                          korvi::tr("insight_top", {{"cat", q(*c.top_category)}, {"amt", amt(c.top_amount)}}), 12,
                          false, "gold", "insight_top_label");
        top->setWordWrap(true);
        bl->addWidget(top);
    } else {
        // Keep the line's room, so the cards below (the form) stay put when
        // the first expense of a month brings the line in.
        auto *room = new QWidget(insight_body);
        room->setObjectName("insight_top_room");
        room->setFixedHeight(QFontMetrics(ui_font(12)).height());
        bl->addWidget(room);
    }
}

void KorviWallet::_write_dashboard_figures(const NamedAmounts &balances, const Totals &today, double month) {
    for (const auto &[name, value] : balances)
        for (auto &[tile, lab] : wallet_labels)
            if (tile == name && lab) lab->setText(ks(value));
    if (today_income_label) today_income_label->setText("+" + ks(today.income));
    if (today_expense_label) today_expense_label->setText("-" + ks(today.expense));
    if (today_balance_label) today_balance_label->setText(ks(today.balance));
    if (month_income_label) month_income_label->setText("+" + ks(month));
}

// ------------------------------------------------------------- full refresh

void KorviWallet::refresh_all(TxFilter filter) {
    // The type menu of the filter bar fills an absent type (once it exists).
    _last_filter_args = filter;
    _has_last_filter_args = true;
    if (!is_cloud_mode()) {
        _refresh_all_sync(filter);
        return;
    }
    QList<QWidget *> widgets;
    if (add_btn) widgets << add_btn;
    if (QWidget *cloud_area = m_header ? m_header->cloud_area() : nullptr) {
        for (auto *b : cloud_area->findChildren<QAbstractButton *>()) {
            QString t = b->text();
            if (t.contains("Refresh") || t.contains(QStringLiteral("ပြန်ဖတ်")) || t == korvi::tr("btn_refresh_cloud"))
                widgets << b;
        }
    }
    QPointer<KorviWallet> self(this);
    // Refused while another busy task runs: dropped without a message. A
    // failure shows the runner's own error box.
    run_cloud_task([filter]() -> std::any { return _fetch_dashboard_snapshot(filter); },
                   [self](std::any r) {
                       if (self) self->_apply_dashboard_snapshot(std::any_cast<DashboardSnapshotRecord>(std::move(r)));
                   },
                   {}, korvi::tr("busy_refreshing"), widgets);
}

void KorviWallet::_refresh_all_sync(TxFilter filter) {
    _last_filter_args = filter;
    _has_last_filter_args = true;
    // One read of the rows feeds the table, the row cache and every figure.
    // The old rows go first so the new read reuses their memory.
    _clear_table();  // the table points into the old rows
    _all_tx_rows.reset();
    DashboardSnapshot s = load_dashboard_snapshot();
    // The transaction table paints _filter_tx_rows(rows, filter) when a
    // filter is active, else the cached rows themselves (no copy).
    _all_tx_rows = std::move(s.rows);
    _real_balance_text = ks(s.metrics.balance.balance);
    _apply_balance_display();
    refresh_wallet_menus(or_default(s.wallets, defaults(WALLETS)));
    refresh_category_menus(std::nullopt, or_default(s.income_categories, defaults(CATEGORIES_INCOME)),
                           or_default(s.expense_categories, defaults(CATEGORIES_EXPENSE)));
    _write_dashboard_figures(s.metrics.wallet_balances, s.metrics.today, s.metrics.month_income);
    refresh_budget_progress(s.budgets, s.metrics.spent_map);
    refresh_debts_summary(s.debt_totals);
    update_insight(s.metrics.insight);
    _refresh_transaction_list_only(filter);
}

DashboardSnapshotRecord KorviWallet::_fetch_dashboard_snapshot(const TxFilter &filter) {
    DashboardSnapshotRecord s;
    s.filter_args = filter;
    // The session probe joins here with the cloud client.
    if (!is_cloud_mode()) {
        s.mode = "local_fallback";
        return s;
    }
    s.mode = "cloud";
    s.all_tx_rows = get_all_transactions({});
    s.tx_rows = sort_newest_first(_filter_tx_rows(s.all_tx_rows, filter));
    s.wallets = get_wallets();
    DashboardMetrics m = _dashboard_metrics_from_rows(s.all_tx_rows, s.wallets);
    s.balance = m.balance;
    s.today = m.today;
    s.month_income = m.month_income;
    s.wallet_balances = m.wallet_balances;
    s.spent_map = m.spent_map;
    s.insight = m.insight;
    s.budgets = get_budgets();
    s.debt_totals = get_debt_totals();
    s.income_cats = get_categories_for_type("Income");
    s.expense_cats = get_categories_for_type("Expense");
    return s;
}

void KorviWallet::_apply_dashboard_snapshot(const std::optional<DashboardSnapshotRecord> &snapshot) {
    if (!snapshot || snapshot->mode == "local_fallback") {
        _refresh_all_sync(snapshot ? snapshot->filter_args : _last_filter_args);
        return;
    }
    const auto &s = *snapshot;
    _last_filter_args = s.filter_args;
    _has_last_filter_args = true;
    _clear_table();
    _all_tx_rows = s.all_tx_rows;
    _real_balance_text = ks(s.balance.balance);
    _apply_balance_display();
    auto wallets = or_default(s.wallets, defaults(WALLETS));
    if (wallets != _cached_wallets) refresh_wallet_menus(wallets);
    else _cached_wallets = wallets;
    auto inc = or_default(s.income_cats, defaults(CATEGORIES_INCOME));
    auto exp = or_default(s.expense_cats, defaults(CATEGORIES_EXPENSE));
    refresh_category_menus(std::nullopt, inc, exp);
    _write_dashboard_figures(s.wallet_balances, s.today, s.month_income);
    refresh_budget_progress(s.budgets, s.spent_map);
    refresh_debts_summary(s.debt_totals);
    update_insight(s.insight);
    _refresh_transaction_list_only(s.filter_args);
}

}  // namespace korvi
