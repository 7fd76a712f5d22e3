/*
 * Builds every dashboard card once, in the constructor, and afterwards only repaints them from the
 * figures it is handed. Each card's widgets are kept in members. show() spreads one
 * DashboardFigures over all of them. The budget, debt and insight cards clear and recreate their
 * rows on each call. Wallet tiles are recreated only when rebuild_wallet_cards receives a name
 * list different from the one shown. A Figure pairs a value label with a lakh line that appears
 * only when the app language is "my". The balance can be masked, and that choice persists in the
 * "balance_hidden" setting.
 */
#include "ui/main/dashboard.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/error_guard.h"
#include "app/look.h"
#include "app/strings.h"
#include "store/money.h"
#include "store/settings.h"
#include "ui/main/fit_label.h"
#include "ui/main/flow_layout.h"
#include "ui/main/form_helpers.h"

namespace korvi {

namespace {

using ui::q;

// Whole-number amount with the currency suffix; every figure on the dashboard is written through
// this.
QString ks(double v) { return ui::whole(v) + QStringLiteral(" Ks"); }

// Every dashboard label is made here as plain text. `figure` selects ui::FitLabel instead of
// QLabel, and make_figure's value labels are the only callers that pass it.
QLabel *label(QWidget *parent, const QString &text, int size, bool bold, const char *tone, const char *name = nullptr,
              bool figure = false) {
    QLabel *l = figure ? new ui::FitLabel(text, parent) : new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);  // names are data, shown as typed
    l->setFont(ui_font(size, bold));
    set_tone(l, tone);
    if (name) l->setObjectName(name);
    return l;
}

// Empties w's layout and deletes each item's widget along with the item. The layout itself stays,
// so the refresh methods add their new rows to w->layout() straight after this. An item with no
// widget yields null, and deleting null does nothing.
void clear_children(QWidget *w) {
    if (auto *lay = w->layout()) {
        while (QLayoutItem *item = lay->takeAt(0)) {
            delete item->widget();  // labels and bars only: no handler of theirs is running
            delete item;
        }
    }
}

}  // namespace

// Names match exactly and case-sensitively; any other name gets the card icon.
QString wallet_icon(const std::string &w) {
    if (w == "Cash") return QStringLiteral("💵");
    if (w == "KPay" || w == "AYAPay" || w == "CBPay" || w == "WavePay") return QStringLiteral("📱");
    if (w == "Banking") return QStringLiteral("🏦");
    return QStringLiteral("💳");
}

// The balance and stat cards are added to m_column as they are built. The others go through
// titled_card, which passes m_column to make_shadow_card. These calls therefore fix the
// top-to-bottom order of the cards.
Dashboard::Dashboard(QWidget *parent) : QWidget(parent) {
    setObjectName("dashboard");
    // The cards stack exactly as they would straight in the main column.
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    build_balance_card();
    build_stat_cards();
    build_budget_progress();
    build_wallet_cards();
    build_debts_summary();
    build_insight_card();
}

// The lakh line is filled and shown only while app_lang() is "my"; in any other language it is
// emptied and hidden. A language change therefore takes effect on the next set call.
void Dashboard::Figure::set(const QString &text, double amount) const {
    value->setText(text);
    const QString in_lakh = app_lang() == QStringLiteral("my") ? QString::fromStdString(lakh_text(amount)) : QString();
    lakh->setText(in_lakh);
    lakh->setVisible(!in_lakh.isEmpty());
}

// Adds the value label and then its hidden lakh label to `layout`. The lakh label's object name is
// the value label's name plus "_lakh", so "balance_label" gives "balance_label_lakh".
Dashboard::Figure Dashboard::make_figure(QWidget *parent, QLayout *layout, const char *name, int size, int lakh_size,
                                         const char *tone, const char *lakh_tone) {
    Figure f;
    f.value = label(parent, QStringLiteral("0 Ks"), size, true, tone, name, true);
    f.lakh = label(parent, QString(), lakh_size, false, lakh_tone);
    f.lakh->setObjectName(QString::fromLatin1(name) + QStringLiteral("_lakh"));
    f.lakh->hide();
    layout->addWidget(f.value);
    layout->addWidget(f.lakh);
    return f;
}

// m_balance is stored before apply_balance_display, so a later unmask shows this balance. Wallet
// values reach only the tiles already built by rebuild_wallet_cards.
void Dashboard::show(const DashboardFigures &f) {
    m_balance = f.balance;
    apply_balance_display();
    write_figures(f.wallet_balances, f.today, f.month_income);
    refresh_budget_progress(f.budgets, f.spent_map);
    refresh_debts_summary(f.debt_totals);
    update_insight(f.insight);
}

// Only the insight card's outer widget is hidden. It keeps its slot in m_column, so showing it
// again puts it back in the same place.
void Dashboard::set_compact(bool compact) { m_insight_outer->setVisible(!compact); }

// ---------------------------------------------------------------- balance card

void Dashboard::build_balance_card() {
    auto *outer = new QWidget(this);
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
    // The balance Figure goes into the card's own column under the title row, indented by the
    // margins set just below.
    m_balance_figure = make_figure(card, cl, "balance_label", 40, 13, "white", "gold_soft");
    m_balance_figure.value->setContentsMargins(24, 4, 24, 0);
    m_balance_figure.lakh->setContentsMargins(24, 0, 24, 0);
    m_column->addWidget(outer);
    // The button member must be set before apply_balance_display, which writes the button's text,
    // font and width.
    m_balance_eye_btn = eye;
    // A missing setting, or any value other than "1", leaves the balance shown.
    m_balance_hidden = get_setting("balance_hidden", "0").value_or("0") == "1";
    apply_balance_display();
}

// The new state is saved at once, so the next start reads it back in build_balance_card.
void Dashboard::toggle_balance_visibility() {
    m_balance_hidden = !m_balance_hidden;
    set_setting("balance_hidden", m_balance_hidden ? "1" : "0");
    apply_balance_display();
}

void Dashboard::apply_balance_display() {
    // While masked, the lakh line is hidden too, so the amount cannot show through it.
    if (m_balance_hidden) {
        m_balance_figure.value->setText(QStringLiteral("•••••• Ks"));
        m_balance_figure.lakh->hide();
        m_balance_eye_btn->setText(korvi::tr("show"));
        m_balance_eye_btn->setFont(ui_font(12, true));
        // The width follows the translated "show" text but never drops below 52 px; unmasked, the
        // eye icon gets a fixed 36 px.
        m_balance_eye_btn->setFixedWidth(std::max(52, m_balance_eye_btn->sizeHint().width()));
    } else {
        m_balance_figure.set(ks(m_balance), m_balance);
        m_balance_eye_btn->setText(QStringLiteral("👁"));
        m_balance_eye_btn->setFont(ui_font(16));
        m_balance_eye_btn->setFixedWidth(36);
    }
}

// ------------------------------------------------------------------ stat cards

Dashboard::Figure Dashboard::make_stat_card(QWidget *parent, const QString &text, const char *tone, const char *name) {
    // Nests a shadow frame, a card, a coloured strip, a caption and a figure. The shadow is added
    // to parent's layout, so parent must already have one; build_stat_cards installs its
    // FlowLayout first. Only the Figure is returned, and the frames belong to parent.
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
    // The caption is upper-cased and takes the same tone as the strip above it.
    auto *cap = label(card, text.toUpper(), 10, true, tone);
    cap->setContentsMargins(14, 6, 8, 0);
    cl->addWidget(cap);
    Figure value = make_figure(card, cl, name, 22, 11, "dark", "muted");
    value.value->setContentsMargins(14, 0, 8, 0);
    value.lakh->setContentsMargins(14, 0, 8, 0);
    parent->layout()->addWidget(shadow);
    return value;
}

void Dashboard::build_stat_cards() {
    auto *outer = new QWidget(this);
    outer->setObjectName("stat_cards");
    // Four equal columns while the figures fit, else two or one per row.
    auto *grid = new ui::FlowLayout(outer, 12, 12, ui::FlowLayout::Fill::Uniform);
    grid->setContentsMargins(24, 8, 24, 8);
    // Each entry's slot points at the member that receives its Figure, so one loop builds all four
    // cards in this order.
    struct StatCard { const char *key; const char *tone; const char *name; Figure *slot; };
    const StatCard cards[] = {{"today_income", "green", "today_income_label", &m_today_income},
                              {"today_expense", "red", "today_expense_label", &m_today_expense},
                              {"today_balance", "blue", "today_balance_label", &m_today_balance},
                              {"monthly_income", "gold", "month_income_label", &m_month_income}};
    for (const auto &s : cards) *s.slot = make_stat_card(outer, korvi::tr(s.key), s.tone, s.name);
    m_column->addWidget(outer);
}

// Returns the card's new QVBoxLayout, so callers add their body below the accent title.
Dashboard::TitledCard Dashboard::titled_card(const char *outer_name, const char *title_key) {
    ShadowCard sc = make_shadow_card(m_column);
    sc.outer->setObjectName(outer_name);
    auto *l = new QVBoxLayout(sc.card);
    l->setContentsMargins(18, 14, 18, 16);
    make_accent_title(sc.card, korvi::tr(title_key));
    return {sc.outer, sc.card, l};
}

// Each balance is matched to the tiles by name. A name without a tile is skipped, and a tile
// without a balance keeps its previous figure. The income figures are prefixed "+" and the expense
// figure "-". Today's balance gets no prefix, so its own sign shows.
void Dashboard::write_figures(const NamedAmounts &balances, const Totals &today, double month) {
    for (const auto &[name, value] : balances)
        for (std::size_t i = 0; i < m_wallet_names.size(); ++i)
            if (m_wallet_names[i] == name) m_wallet_values[i].set(ks(value), value);
    m_today_income.set("+" + ks(today.income), today.income);
    m_today_expense.set("-" + ks(today.expense), today.expense);
    m_today_balance.set(ks(today.balance), today.balance);
    m_month_income.set("+" + ks(month), month);
}

// -------------------------------------------------------------- wallet tiles

void Dashboard::build_wallet_cards() {
    // Starts with no tiles. build_tiles({}) also installs the FlowLayout that later rebuilds
    // replace.
    auto [outer, card, l] = titled_card("wallet_outer", "wallet_balances");
    m_wallet_tiles_row = new QWidget(card);
    m_wallet_tiles_row->setObjectName("wallet_tiles");
    l->addWidget(m_wallet_tiles_row);
    build_tiles({});
}

void Dashboard::rebuild_wallet_cards(const std::vector<std::string> &wallets) {
    // The vector comparison depends on order. The same names in another order rebuild the tiles
    // and reset their figures to "0 Ks".
    if (wallets != m_wallet_names) build_tiles(wallets);
}

void Dashboard::build_tiles(const std::vector<std::string> &names) {
    // Destroy the old tiles outright: new ones take their place. Equal columns,
    // wrapping into balanced rows when the tiles do not fit in one.
    for (auto *child : m_wallet_tiles_row->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) delete child;
    // A widget accepts a new layout only after its old one is deleted. The old tiles are already
    // gone, so nothing is left in it.
    delete m_wallet_tiles_row->layout();
    auto *grid = new ui::FlowLayout(m_wallet_tiles_row, 10, 10, ui::FlowLayout::Fill::Uniform);
    // Names and values are replaced together, so m_wallet_names[i] always belongs to
    // m_wallet_values[i].
    m_wallet_names = names;
    m_wallet_values.clear();
    for (const auto &name : names) {
        auto *tile = new QFrame(m_wallet_tiles_row);
        tile->setProperty("korviRole", "tile");
        tile->setObjectName(QStringLiteral("wallet_tile"));
        auto *tl = new QVBoxLayout(tile);
        tl->setContentsMargins(10, 8, 10, 10);
        tl->setSpacing(2);
        tl->addWidget(label(tile, wallet_icon(name) + " " + q(name), 11, true, "muted", "wallet_name"));
        m_wallet_values.push_back(make_figure(tile, tl, "wallet_value", 16, 10, "dark", "muted"));
        grid->addWidget(tile);
    }
}

// -------------------------------------------------------------- budget card

void Dashboard::build_budget_progress() {
    auto [outer, card, l] = titled_card("budget_outer", "budget_progress");
    auto *rows = new QWidget(card);
    rows->setObjectName("budget_rows");
    auto *rl = new QVBoxLayout(rows);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(8);
    l->addWidget(rows);
    m_budget_outer = outer;
    m_budget_rows = rows;
    // Hidden and empty until the first figures arrive.
    outer->hide();
}

void Dashboard::refresh_budget_progress(const std::vector<std::pair<std::string, double>> &budgets,
                                        const NamedAmounts &spent) {
    // Old rows go first, so an empty budget list leaves the card both hidden and empty.
    clear_children(m_budget_rows);
    if (budgets.empty()) {
        m_budget_outer->hide();
        return;
    }
    m_budget_outer->show();
    auto *rl = m_budget_rows->layout();
    for (const auto &[cat, limit] : budgets) {
        // A limit that is zero, negative or NaN gets no row, which also keeps the division below
        // finite.
        if (!(limit > 0)) continue;
        double used = 0;
        // If a category appears more than once, the last match wins; a category that is absent
        // counts as 0 spent.
        for (const auto &[c, v] : spent)
            if (c == cat) used = v;
        double ratio = used / limit;
        auto *row = new QWidget(m_budget_rows);
        row->setObjectName("budget_row");
        auto *v = new QVBoxLayout(row);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(4);
        auto *top = new QHBoxLayout;
        top->addWidget(label(row, q(cat), 12, true, "dark", "budget_category"));
        top->addStretch(1);
        top->addWidget(label(row, QStringLiteral("%1 / %2 Ks").arg(ui::whole(used), ui::whole(limit)), 11, false, "muted",
                             "budget_amounts"));
        v->addLayout(top);
        auto *bar = new QProgressBar(row);
        bar->setObjectName("budget_bar");
        bar->setRange(0, 1000);
        // The bar counts in tenths of a percent and stops at full. For example, 450 spent of 600
        // gives a ratio of 0.75, so the value is 750; 900 of 600 gives 1.5, which is clamped to
        // 1000.
        bar->setValue(int(std::lround(std::min(ratio, 1.0) * 1000)));
        bar->setTextVisible(false);
        bar->setFixedHeight(10);
        // Under 80 % is green, 80 % up to exactly 100 % is gold, and above 100 % is red, shown on
        // a bar that is already full.
        set_tone(bar, ratio < 0.8 ? "green" : ratio <= 1.0 ? "gold" : "red");
        v->addWidget(bar);
        rl->addWidget(row);
    }
}

// --------------------------------------------------------------- debts card

void Dashboard::build_debts_summary() {
    auto [outer, card, l] = titled_card("debts_outer", "act_debts");
    auto *body = new QWidget(card);
    body->setObjectName("debts_body");
    new ui::FlowLayout(body, 20, 4);  // the second figure wraps below the first when narrow
    l->addWidget(body);
    m_debts_outer = outer;
    m_debts_body = body;
    outer->hide();  // until the first figures arrive
}

void Dashboard::refresh_debts_summary(std::pair<double, double> totals) {
    clear_children(m_debts_body);
    auto [owed, owe] = totals;
    // The card hides only while neither total is positive. Once either is positive, both lines
    // appear, the other possibly at 0.
    if (owed <= 0 && owe <= 0) {
        m_debts_outer->hide();
        return;
    }
    auto *bl = m_debts_body->layout();
    bl->addWidget(label(m_debts_body, korvi::tr("debt_owed_to_me") + ": " + ks(owed), 12, true, "green",
                        "debt_owed_label"));
    bl->addWidget(label(m_debts_body, korvi::tr("debt_i_owe") + ": " + ks(owe), 12, true, "red", "debt_owe_label"));
    m_debts_outer->show();
}

// ------------------------------------------------------------- insight card

void Dashboard::build_insight_card() {
    auto [outer, card, l] = titled_card("insight_outer", "monthly_insight");
    auto *body = new QWidget(card);
    body->setObjectName("insight_body");
    auto *bl = new QVBoxLayout(body);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->setSpacing(6);
    l->addWidget(body);
    m_insight_outer = outer;
    m_insight_body = body;
}

// Rebuilt on every call: an income line and an expense line, each with its change mark, then the
// top category or a blank of the same height.
void Dashboard::update_insight(const MonthComparison &c) {
    clear_children(m_insight_body);
    auto *bl = m_insight_body->layout();
    auto line = [&](const char *key, double value, const std::optional<double> &change, const char *mark_name) {
        auto *row = new QWidget(m_insight_body);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(8);
        h->addWidget(label(row, korvi::tr(key) + ": " + ks(value), 12, false, "dark"));
        QString text;
        const char *tone;
        // Without a change figure, the mark is the insight_new text in the muted tone.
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
        auto *top = label(m_insight_body,
                          korvi::tr("insight_top", {{"cat", q(*c.top_category)}, {"amt", ui::whole(c.top_amount)}}), 12,
                          false, "gold", "insight_top_label");
        top->setWordWrap(true);
        bl->addWidget(top);
    } else {
        // Keep the line's room, so the cards below (the form) stay put when
        // the first expense of a month brings the line in.
        auto *room = new QWidget(m_insight_body);
        room->setObjectName("insight_top_room");
        room->setFixedHeight(QFontMetrics(ui_font(12)).height());
        bl->addWidget(room);
    }
}

}  // namespace korvi
