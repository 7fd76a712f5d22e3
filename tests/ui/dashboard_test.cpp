// Dashboard figures from a fixture ledger, the mask, and the snapshot path.
#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>

#include "app/strings.h"
#include "store/ledger.h"
#include "store/settings.h"
#include "tests/ui/ui_fixture.h"
#include "ui/main/dashboard.h"
#include "ui/main/dashboard_snapshot.h"

using namespace korvi;
using korvi::testing::UiTest;

namespace {

// Every tile lookup goes through the wallet_tiles container.
QWidget *tiles_row(QWidget &w) { return w.findChild<QWidget *>("wallet_tiles"); }

// Returns the name label of each tile, in the order findChildren yields them.
QStringList tile_texts(QWidget &w) {
    QStringList out;
    for (auto *l : tiles_row(w)->findChildren<QLabel *>("wallet_name")) out << l->text();
    return out;
}

// Each tile's wallet and its figure, in tile order.
std::vector<std::pair<std::string, QLabel *>> wallet_labels(Dashboard &d) {
    // Pairs the dashboard's own wallet-name list with the value labels by position. If the counts
    // differ, the expectation fails and only the shorter length is paired, so later checks see
    // fewer entries instead of reading past the end.
    const auto &names = d.wallet_names();
    const auto values = tiles_row(d)->findChildren<QLabel *>("wallet_value");
    EXPECT_EQ(std::size_t(values.size()), names.size());
    std::vector<std::pair<std::string, QLabel *>> out;
    for (std::size_t i = 0; i < names.size() && i < std::size_t(values.size()); ++i)
        out.emplace_back(names[i], values[qsizetype(i)]);
    return out;
}

// Overload for the main window; it finds the window's dashboard by object name.
std::vector<std::pair<std::string, QLabel *>> wallet_labels(KorviWallet &w) {
    return wallet_labels(*w.findChild<Dashboard *>("dashboard"));
}

}  // namespace

TEST_F(UiTest, FreshLedgerShowsZeros) {
    auto &w = window();
    EXPECT_EQ(text_of("balance_label"), "0 Ks");
    EXPECT_EQ(text_of("today_income_label"), "+0 Ks");
    EXPECT_EQ(text_of("today_expense_label"), "-0 Ks");
    EXPECT_EQ(text_of("today_balance_label"), "0 Ks");
    EXPECT_EQ(text_of("month_income_label"), "+0 Ks");
    // A fresh ledger brings six wallets, each at zero, in the order checked below.
    ASSERT_EQ(wallet_labels(w).size(), 6u);
    for (auto &[name, label] : wallet_labels(w)) EXPECT_EQ(label->text(), "0 Ks") << name;
    EXPECT_EQ(tile_texts(w), QStringList({"💵 Cash", "📱 KPay", "📱 AYAPay", "📱 CBPay", "📱 WavePay", "🏦 Banking"}));
    // With nothing to show, the budget and debt cards stay hidden. With no earlier month, both
    // insight marks read "New" and there is no top-spending line.
    EXPECT_TRUE(find("budget_outer")->isHidden());
    EXPECT_TRUE(find("debts_outer")->isHidden());
    EXPECT_EQ(text_of("insight_income_mark"), "New");
    EXPECT_EQ(text_of("insight_expense_mark"), "New");
    EXPECT_EQ(find<QLabel>("insight_top_label"), nullptr);
    EXPECT_NE(w.view().rows, nullptr);
}

TEST_F(UiTest, FiguresFromAFixtureLedger) {
    // The figures below treat 2024-03-15 as today and March 2024 as this month.
    add_transaction("2024-03-15", "Income", "Salary", 100000.5, std::nullopt, "Cash");  // half to even: 100,000
    add_transaction("2024-03-15", "Expense", "Food", 250000, std::nullopt, "KPay");
    add_transaction("2024-03-02", "Income", "Bonus", 10, std::nullopt, "Cash", "USD");  // 44,000 Ks
    add_transaction("2024-02-10", "Expense", "Food", 1000, std::nullopt, "Cash");
    do_transfer("Cash", "WavePay", 5000, std::nullopt, "2024-03-15");
    // A name with markup in it, to check that tiles show text as plain text.
    add_wallet("<b>Savings</b>");
    auto &w = window();
    // Worked: 100,000.5 + 44,000 − 250,000 − 1,000 = −106,999.5, which rounds half to even to
    // −107,000. The transfer moves money between wallets and leaves the total alone.
    EXPECT_EQ(text_of("balance_label"), "-107,000 Ks");
    EXPECT_EQ(text_of("today_income_label"), "+100,000 Ks");
    EXPECT_EQ(text_of("today_expense_label"), "-250,000 Ks");
    // Today: 100,000.5 − 250,000 = −149,999.5, shown as −150,000.
    EXPECT_EQ(text_of("today_balance_label"), "-150,000 Ks");
    // The two March incomes: 100,000.5 + 44,000 = 144,000.5, shown as 144,000.
    EXPECT_EQ(text_of("month_income_label"), "+144,000 Ks");
    std::map<std::string, QString> tiles;
    for (auto &[name, label] : wallet_labels(w)) tiles[name] = label->text();
    EXPECT_EQ(tiles["Cash"], "138,000 Ks");  // 100,000.5 + 44,000 - 1,000 - 5,000, half to even
    EXPECT_EQ(tiles["KPay"], "-250,000 Ks");
    EXPECT_EQ(tiles["WavePay"], "5,000 Ks");
    EXPECT_TRUE(tile_texts(w).contains("💳 <b>Savings</b>"));  // as typed, never markup
    for (auto *l : tiles_row(w)->findChildren<QLabel *>("wallet_name")) EXPECT_EQ(l->textFormat(), Qt::PlainText);
    // March expenses of 250,000 against February's 1,000: (250,000 − 1,000) / 1,000 = 249, shown
    // as 24900.0%.
    EXPECT_EQ(text_of("insight_expense_mark"), "▲ 24900.0%");
    EXPECT_EQ(text_of("insight_top_label"), "💡 You spent most on Food (250,000 Ks) this month");
}

// In Myanmar, a figure of one lakh or more shows its value in lakh below it;
// English shows none, and neither does a masked balance.
TEST_F(UiTest, MyanmarFiguresShowTheirValueInLakh) {
    add_transaction("2024-03-15", "Income", "Salary", 100000, std::nullopt, "Cash");
    add_transaction("2024-03-15", "Expense", "Food", 250000, std::nullopt, "KPay");
    add_transaction("2024-03-02", "Income", "Bonus", 1028000, std::nullopt, "Cash");
    auto &w = window();
    auto *balance_lakh = find<QLabel>("balance_label_lakh");
    ASSERT_NE(balance_lakh, nullptr);
    // In English the lakh label exists but stays hidden.
    EXPECT_TRUE(balance_lakh->isHidden());
    w.toggle_language();
    const QString lakh = QStringLiteral(" သိန်း");
    struct Case { const char *name; QString want; };
    // Worked: the balance is 100,000 − 250,000 + 1,028,000 = 878,000, or 8.78 lakh. The month's
    // income is 1,128,000, or 11.28 lakh. Today's income, expense and balance are 1, 2.5 and −1.5
    // lakh.
    const Case cases[] = {{"balance_label_lakh", "≈ ၈.၇၈" + lakh},
                          {"today_income_label_lakh", "≈ ၁" + lakh},
                          {"today_expense_label_lakh", "≈ ၂.၅" + lakh},
                          {"today_balance_label_lakh", "≈ -၁.၅" + lakh},
                          {"month_income_label_lakh", "≈ ၁၁.၂၈" + lakh}};
    for (const auto &c : cases) {
        auto *l = find<QLabel>(c.name);
        ASSERT_NE(l, nullptr) << c.name;
        EXPECT_EQ(l->text(), c.want) << c.name;
        EXPECT_FALSE(l->isHidden()) << c.name;
    }
    QStringList tiles;
    for (auto *l : tiles_row(w)->findChildren<QLabel *>("wallet_value_lakh"))
        if (!l->isHidden()) tiles << l->text();
    EXPECT_EQ(tiles, QStringList({"≈ ၁၁.၂၈" + lakh, "≈ -၂.၅" + lakh}));  // Cash, KPay; the rest under a lakh
    // Masking the balance hides its lakh line as well. Switching back to English then hides every
    // lakh line.
    find<Dashboard>("dashboard")->toggle_balance_visibility();
    EXPECT_TRUE(find<QLabel>("balance_label_lakh")->isHidden());
    w.toggle_language();
    for (const auto &c : cases) EXPECT_TRUE(find<QLabel>(c.name)->isHidden()) << c.name;
}

TEST_F(UiTest, BudgetBarColoursAtTheThresholds) {
    // Worked: 7,999 of 10,000 is under 80%, so green; 8,000 is exactly 80%, so gold; 10,000 is
    // 100%, still gold; 10,001 is over, so red. Bar values are the share on a 0 to 1000 scale:
    // 799.9 shows as 800, and 10,001 stops at 1000.
    struct Case { const char *cat; double spent; const char *tone; int value; };
    const Case cases[] = {{"Food", 7999, "green", 800}, {"Rent", 8000, "gold", 800},
                          {"Transport", 10000, "gold", 1000}, {"Shopping", 10001, "red", 1000}};
    for (const auto &c : cases) {
        set_budget(c.cat, 10000);
        add_transaction("2024-03-10", "Expense", c.cat, c.spent, std::nullopt, "Cash");
    }
    // A zero budget gets no row, which leaves four rows.
    set_budget("Utilities", 0);  // skipped
    window();
    ASSERT_FALSE(find("budget_outer")->isHidden());
    auto rows = find("budget_rows")->findChildren<QWidget *>("budget_row");
    ASSERT_EQ(rows.size(), 4);
    for (int i = 0; i < 4; ++i) {
        const auto &c = cases[i];
        auto *bar = rows[i]->findChild<QProgressBar *>("budget_bar");
        EXPECT_EQ(rows[i]->findChild<QLabel *>("budget_category")->text(), c.cat);
        EXPECT_EQ(bar->property("tone").toString(), c.tone) << c.cat;
        EXPECT_EQ(bar->value(), c.value) << c.cat;
    }
    EXPECT_EQ(rows[0]->findChild<QLabel *>("budget_amounts")->text(), "7,999 / 10,000 Ks");
}

TEST_F(UiTest, BudgetsAllZeroShowTheTitleAlone) {
    // A zero budget on its own still shows the card, with its title and no rows.
    set_budget("Food", 0);
    window();
    EXPECT_FALSE(find("budget_outer")->isHidden());
    EXPECT_TRUE(find("budget_rows")->findChildren<QWidget *>("budget_row").isEmpty());
}

TEST_F(UiTest, DebtsCardShowsBothDirections) {
    add_debt("Ma Hla", "i_owe", 5000);
    window();
    ASSERT_FALSE(find("debts_outer")->isHidden());
    EXPECT_EQ(text_of("debt_owed_label"), "Owed to me: 0 Ks");
    EXPECT_EQ(find<QLabel>("debt_owed_label")->property("tone").toString(), "green");
    EXPECT_EQ(text_of("debt_owe_label"), "I owe: 5,000 Ks");
    EXPECT_EQ(find<QLabel>("debt_owe_label")->property("tone").toString(), "red");
}

// Income is 1,000 in both months, so the change is 0.0%, shown under ▼ in green. Expenses go from
// 800 to 1,000, so +25%, shown in red.
TEST_F(UiTest, InsightChangeMarks) {
    add_transaction("2024-02-05", "Income", "Salary", 1000, std::nullopt, "Cash");
    add_transaction("2024-03-05", "Income", "Salary", 1000, std::nullopt, "Cash");
    add_transaction("2024-02-06", "Expense", "Food", 800, std::nullopt, "Cash");
    add_transaction("2024-03-06", "Expense", "Food", 1000, std::nullopt, "Cash");
    window();
    EXPECT_EQ(text_of("insight_income_mark"), "▼ 0.0%");
    EXPECT_EQ(find<QLabel>("insight_income_mark")->property("tone").toString(), "green");
    EXPECT_EQ(text_of("insight_expense_mark"), "▲ 25.0%");
    EXPECT_EQ(find<QLabel>("insight_expense_mark")->property("tone").toString(), "red");
}

TEST_F(UiTest, BalanceMaskSurvivesRefreshAndRestart) {
    add_transaction("2024-03-15", "Income", "Salary", 12500, std::nullopt, "Cash");
    auto &w = window();
    EXPECT_EQ(text_of("balance_label"), "12,500 Ks");
    click(find<QPushButton>("balance_eye_btn"));
    EXPECT_EQ(text_of("balance_label"), "•••••• Ks");
    EXPECT_EQ(find<QPushButton>("balance_eye_btn")->text(), "Show");
    // The mask is stored in the settings, so the refresh below and the reopen after it both keep
    // it.
    EXPECT_EQ(get_setting("balance_hidden").value_or(""), "1");
    add_transaction("2024-03-15", "Income", "Salary", 500, std::nullopt, "Cash");
    w.refresh_all();
    EXPECT_EQ(text_of("balance_label"), "•••••• Ks");
    reopen();
    EXPECT_EQ(text_of("balance_label"), "•••••• Ks");
    click(find<QPushButton>("balance_eye_btn"));
    // Unmasking shows 12,500 + 500 = 13,000, counting the row added while masked.
    EXPECT_EQ(text_of("balance_label"), "13,000 Ks");
    EXPECT_EQ(find<QPushButton>("balance_eye_btn")->text(), "👁");
}

TEST_F(UiTest, WalletTilesRebuildOnlyWhenTheListChanges) {
    auto &w = window();
    // QPointer turns null when the label is destroyed. It stays set after a refresh with the same
    // list, and a rename rebuilds the tiles.
    QPointer<QLabel> cash = wallet_labels(w).front().second;
    w.refresh_all();
    EXPECT_FALSE(cash.isNull());  // same list: same tiles
    rename_wallet("Cash", "Pocket");
    w.refresh_all();
    EXPECT_TRUE(cash.isNull());
    EXPECT_EQ(tile_texts(w).front(), "💳 Pocket");
    reorder_wallets({"Banking", "Pocket", "KPay", "AYAPay", "CBPay", "WavePay"});
    w.refresh_all();
    EXPECT_EQ(tile_texts(w).front(), "🏦 Banking");
    for (int i = 0; i < 4; ++i) add_wallet("Extra " + std::to_string(i));
    w.refresh_all();
    EXPECT_EQ(wallet_labels(w).size(), 10u);
    auto tiles = tiles_row(w)->findChildren<QWidget *>("wallet_tile");
    ASSERT_EQ(tiles.size(), 10);
    w.resize(1400, 900);
    pump();
    // At 1400 wide all ten tiles fit one row. At 760 wide they split into two rows of five, each
    // tile the same width.
    for (auto *t : tiles) EXPECT_EQ(t->y(), tiles[0]->y());  // one row of equal columns while they fit
    for (auto *t : tiles) EXPECT_EQ(t->width(), tiles[0]->width());
    w.resize(760, 560);
    pump();
    // Else balanced rows of equal columns: five and five.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(tiles[i]->y() > tiles[0]->y(), i >= 5) << i;
        EXPECT_EQ(tiles[i]->width(), tiles[0]->width()) << i;
    }
}

TEST_F(UiTest, AppliesASnapshotInOnePass) {
    auto &w = window();
    DashboardSnapshotRecord s;
    s.wallets = {"Cash", "Gold bar"};
    // "Ghost" is not in the wallet list and gets no tile.
    s.wallet_balances = {{"Cash", 1500.5}, {"Gold bar", -20}, {"Ghost", 99}};
    // The balance label shows the third value of the triple, 2,000.
    s.balance = {3000, 1000, 2000};
    s.today = {700, 900, -200};
    s.month_income = 2500;
    s.budgets = {{"Food", 100}};
    s.spent_map = {{"Food", 120}};
    s.debt_totals = {300, 0};
    s.insight.income_change = 12.5;
    s.insight.expense_change = -3.0;
    TransactionRow row;
    row.id = 1;
    row.date = "2024-03-15";
    row.type = "Income";
    row.amount = 3000;
    s.all_tx_rows = {row};
    s.filter_args.keyword = "x";
    w.apply_dashboard_snapshot(s);
    EXPECT_EQ(text_of("balance_label"), "2,000 Ks");
    EXPECT_EQ(text_of("today_income_label"), "+700 Ks");
    EXPECT_EQ(text_of("today_expense_label"), "-900 Ks");
    EXPECT_EQ(text_of("today_balance_label"), "-200 Ks");
    EXPECT_EQ(text_of("month_income_label"), "+2,500 Ks");
    EXPECT_EQ(tile_texts(w), QStringList({"💵 Cash", "💳 Gold bar"}));
    // 1,500.5 rounds half to even to 1,500.
    EXPECT_EQ(wallet_labels(w)[0].second->text(), "1,500 Ks");
    EXPECT_EQ(wallet_labels(w)[1].second->text(), "-20 Ks");
    // 120 spent on a Food budget of 100 is over budget, so red.
    EXPECT_EQ(find("budget_rows")->findChild<QProgressBar *>("budget_bar")->property("tone").toString(), "red");
    EXPECT_EQ(text_of("debt_owed_label"), "Owed to me: 300 Ks");
    EXPECT_EQ(text_of("insight_income_mark"), "▲ 12.5%");
    EXPECT_EQ(text_of("insight_expense_mark"), "▼ 3.0%");
    EXPECT_EQ(w.view().rows->live_count(), 1u);
    EXPECT_EQ(w.view().filter.keyword, "x");
    EXPECT_EQ(find<QComboBox>("category_menu")->itemText(0), "Salary");  // empty lists fall back to the defaults

    // A local fallback repaints from the local ledger.
    DashboardSnapshotRecord fallback;
    // An otherwise empty snapshot in local_fallback mode makes the window read the local ledger: a
    // zero balance and the six default wallets.
    fallback.mode = "local_fallback";
    w.apply_dashboard_snapshot(fallback);
    EXPECT_EQ(text_of("balance_label"), "0 Ks");
    EXPECT_EQ(wallet_labels(w).size(), 6u);
}

// The dashboard alone, without a window or a ledger read: it paints what it
// is handed and keeps the wallet tiles while their list stays the same.
TEST_F(UiTest, DashboardAlonePaintsWhatItIsHanded) {
    // A standalone dashboard with no main window, shown at a fixed size.
    Dashboard d;
    d.resize(1100, 900);
    d.show();
    auto text = [&](const char *name) { return d.findChild<QLabel *>(name)->text(); };
    auto hidden = [&](const char *name) { return d.findChild<QWidget *>(name)->isHidden(); };
    d.rebuild_wallet_cards({"Cash", "Gold bar"});
    DashboardFigures f{.balance = 1234.5,
                       .wallet_balances = {{"Gold bar", -20}, {"Ghost", 99}},
                       .today = {700, 900, -200},
                       .month_income = 2500,
                       .budgets = {{"Food", 100}},
                       .spent_map = {{"Food", 50}},
                       .debt_totals = {0, 0},
                       .insight = {}};
    d.show(f);
    // 1,234.5 rounds half to even to 1,234.
    EXPECT_EQ(text("balance_label"), "1,234 Ks");
    EXPECT_EQ(text("today_balance_label"), "-200 Ks");
    EXPECT_EQ(text("month_income_label"), "+2,500 Ks");
    ASSERT_EQ(wallet_labels(d).size(), 2u);
    EXPECT_EQ(wallet_labels(d)[0].second->text(), "0 Ks");  // no figure handed: as built
    EXPECT_EQ(wallet_labels(d)[1].second->text(), "-20 Ks");
    EXPECT_FALSE(hidden("budget_outer"));
    // Debt totals of zero in both directions hide the debts card. Below, {0, 5} shows it again.
    EXPECT_TRUE(hidden("debts_outer"));
    EXPECT_EQ(text("insight_income_mark"), "New");

    QPointer<QLabel> gold = wallet_labels(d)[1].second;
    d.rebuild_wallet_cards({"Cash", "Gold bar"});
    ASSERT_FALSE(gold.isNull());  // same list: same tiles, figures kept
    EXPECT_EQ(gold->text(), "-20 Ks");
    // A reordered list counts as a change: the tiles are rebuilt, and the new Gold bar label
    // starts at 0 until figures are handed again.
    d.rebuild_wallet_cards({"Gold bar", "Cash"});
    EXPECT_TRUE(gold.isNull());
    EXPECT_EQ(d.wallet_names(), (std::vector<std::string>{"Gold bar", "Cash"}));
    EXPECT_EQ(tile_texts(d), QStringList({"💳 Gold bar", "💵 Cash"}));
    EXPECT_EQ(wallet_labels(d)[0].second->text(), "0 Ks");

    // The mask holds over new figures and is kept in the settings.
    d.toggle_balance_visibility();
    f.balance = 99;
    f.budgets.clear();
    f.debt_totals = {0, 5};
    d.show(f);
    EXPECT_EQ(text("balance_label"), "•••••• Ks");
    EXPECT_EQ(get_setting("balance_hidden").value_or(""), "1");
    EXPECT_TRUE(hidden("budget_outer"));
    EXPECT_FALSE(hidden("debts_outer"));
    d.toggle_balance_visibility();
    EXPECT_EQ(text("balance_label"), "99 Ks");

    // Compact mode hides the insight card, and turning it off brings the card back.
    d.set_compact(true);
    EXPECT_TRUE(hidden("insight_outer"));
    d.set_compact(false);
    EXPECT_FALSE(hidden("insight_outer"));
}
