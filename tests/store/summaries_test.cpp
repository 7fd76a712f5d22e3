// Balances, budgets and summaries, with a fixed clock at month and year edges.
#include <cmath>
#include <limits>

#include "store/ledger.h"
#include "store/settings.h"
#include "tests/store/ledger_fixture.h"

using namespace korvi;
using korvi::testing::LedgerTest;

namespace {

// Adds a row with no note; the currency defaults to kyat, so most rows need no conversion.
void add(const char *date, const char *type, const char *cat, double amount, const char *wallet,
         const char *cur = "Ks") {
    add_transaction(date, type, cat, amount, std::nullopt, wallet, cur);
}

// The one-pass figures equal the separate operations.
void expect_metrics_match_operations() {
    // Computes every dashboard figure in one pass over the local backend's summary rows, then
    // checks each one against its own getter, so any drift between the two paths fails every test
    // that calls this.
    auto m = _dashboard_metrics_from_rows(local_backend().summary_rows(), get_wallets());
    EXPECT_EQ(m.balance, get_balance());
    EXPECT_EQ(m.today, get_today_totals());
    EXPECT_EQ(m.month_income, get_month_income());
    EXPECT_EQ(m.wallet_balances, get_wallet_balances());
    EXPECT_EQ(m.spent_map, get_current_month_expense_by_category());
    EXPECT_EQ(m.insight, get_month_comparison());
    // The snapshot bundles the same metrics with the full row list and the debt totals, so it has
    // to agree with all three.
    auto snap = load_dashboard_snapshot();
    EXPECT_EQ(snap.metrics, m);
    EXPECT_EQ(snap.rows, get_all_transactions());
    EXPECT_EQ(snap.debt_totals, get_debt_totals());
}

}  // namespace

TEST_F(LedgerTest, EmptyLedgerFigures) {
    EXPECT_EQ(get_balance(), (Totals{0, 0, 0}));
    EXPECT_TRUE(get_category_totals("Expense").empty());
    // With no rows every wallet is still listed at zero; the ledger as set up here holds six
    // wallets.
    for (const auto &[w, b] : get_wallet_balances()) EXPECT_EQ(b, 0) << w;
    EXPECT_EQ(get_wallet_balances().size(), 6u);
    // Without rows there is no top category, and the changes are absent rather than zero.
    auto mc = get_month_comparison();
    EXPECT_FALSE(mc.top_category);
    EXPECT_EQ(mc.top_amount, 0);
    EXPECT_FALSE(mc.income_change);
    EXPECT_FALSE(mc.expense_change);
    expect_metrics_match_operations();
}

TEST_F(LedgerTest, TransfersMoveWalletMoneyButNotTheBalance) {
    // Cash ends at 100000 - 30000 = 70000 and KPay at 30000, while the transfer counts as neither
    // income nor expense, so the balance stays 100000.
    add("2024-03-15", "Income", "Salary", 100000, "Cash");
    do_transfer("Cash", "KPay", 30000, std::nullopt, "2024-03-15");
    EXPECT_EQ(get_balance(), (Totals{100000, 0, 100000}));
    auto wb = get_wallet_balances();
    EXPECT_EQ(wb[0], (std::pair<std::string, double>{"Cash", 70000}));
    EXPECT_EQ(wb[1], (std::pair<std::string, double>{"KPay", 30000}));
    // The rows fall on the fixed clock's day, so today's totals hold the income.
    EXPECT_EQ(get_today_totals(), (Totals{100000, 0, 100000}));
    expect_metrics_match_operations();
}

TEST_F(LedgerTest, FiguresUseTheRatesInForceForEveryMonth) {
    add("2023-11-02", "Expense", "Food", 20, "Cash", "USD");
    add("2024-03-02", "Expense", "Food", 20, "Cash", "USD");
    // At the default 4400 per USD the two 20 USD expenses give 2 × 88000 = 176000; with the rate
    // at 4500 both rows, the older month included, count 90000 each.
    EXPECT_EQ(get_balance().expense, 176000);
    set_setting("usd_rate", "4500");
    EXPECT_EQ(get_balance().expense, 180000);
    EXPECT_EQ(get_monthly_totals(), (std::vector<MonthlyTotal>{{"2023-11", "Expense", 90000}, {"2024-03", "Expense", 90000}}));
    expect_metrics_match_operations();
}

TEST_F(LedgerTest, MonthComparisonChangesAndTopCategory) {
    add("2024-02-10", "Income", "Salary", 200000, "Cash");
    add("2024-03-01", "Income", "Salary", 250000, "Cash");
    add("2024-03-02", "Expense", "Rent", 30000, "Cash");
    add("2024-03-03", "Expense", "Food", 20000, "Cash");
    add("2024-03-04", "Expense", "Food", 10000, "KPay");  // Food ties Rent: Rent came first
    auto mc = get_month_comparison();
    // Income rose from 200000 to 250000: (250000 - 200000) / 200000 = +25%.
    EXPECT_EQ(mc.income_change, 25.0);
    // The previous month has no expense, so there is no base and the change is absent.
    EXPECT_FALSE(mc.expense_change);
    EXPECT_EQ(mc.top_category, "Rent");
    EXPECT_EQ(mc.top_amount, 30000);
    expect_metrics_match_operations();
    // One more kyat puts Food at 30001, ahead of Rent's 30000.
    add("2024-03-05", "Expense", "Food", 1, "KPay");
    EXPECT_EQ(get_month_comparison().top_category, "Food");
    EXPECT_EQ(get_month_category_totals("2024-03", "Expense"),
              (NamedAmounts{{"Food", 30001}, {"Rent", 30000}}));
    expect_metrics_match_operations();

    // A month later the current month has no income, so the income change is (0 - 250000) / 250000
    // = -100%, and last month's expense is 30000 + 30001 = 60001.
    set_now(2024, 4, 20);
    auto april = get_month_comparison();
    EXPECT_EQ(april.income_change, -100.0);
    EXPECT_EQ(april.last_expense, 60001);
}

TEST_F(LedgerTest, LastMonthOfJanuaryIsDecember) {
    // In January the previous month wraps to December of the year before: 25000 against 50000 is
    // -50%.
    set_now(2025, 1, 15);
    add("2024-12-31", "Expense", "Food", 50000, "Cash");
    add("2025-01-01", "Expense", "Food", 25000, "Cash");
    auto mc = get_month_comparison();
    EXPECT_EQ(mc.last_expense, 50000);
    EXPECT_EQ(mc.expense_change, -50.0);
    expect_metrics_match_operations();
}

TEST_F(LedgerTest, DeletedWalletStillCountsInTheTotal) {
    add("2024-03-01", "Income", "Salary", 500, "Banking");
    do_transfer("Banking", "Cash", 200, std::nullopt, "2024-03-02");
    // Deleting Banking drops it from the wallet list, six to five, but its rows remain: the
    // balance still counts the 500 income, of which Cash holds 200.
    delete_wallet("Banking");
    EXPECT_EQ(get_balance().balance, 500);
    auto wb = get_wallet_balances();
    EXPECT_EQ(wb.size(), 5u);
    EXPECT_EQ(wb[0], (std::pair<std::string, double>{"Cash", 200}));
    expect_metrics_match_operations();
}

TEST_F(LedgerTest, CategoryWalletAndYearlyTotals) {
    add("2024-03-31", "Income", "Salary", 100, "Cash");
    add("2024-02-29", "Expense", "Food", 10, "KPay");
    add("2023-03-01", "Expense", "Rent", 5, "Cash");
    add("2024-01-05", "Expense", "Food", 1, "THB", "THB");
    do_transfer("Cash", "KPay", 7, std::nullopt, "2024-03-01");
    // Food is 10 Ks plus 1 THB counted as 85 Ks; the transfer appears in no category.
    EXPECT_EQ(get_category_totals("Expense"), (NamedAmounts{{"Food", 95}, {"Rent", 5}}));
    EXPECT_EQ(get_wallet_totals(), (std::vector<WalletTotal>{{"Cash", "Income", 100}, {"KPay", "Expense", 10},
                                                             {"Cash", "Expense", 5}, {"THB", "Expense", 85}}));
    // Month indexes start at 0 for January, so the leap-day row sits at index 1.
    auto y = get_yearly_data(2024);
    EXPECT_EQ(y.income[2], 100);
    EXPECT_EQ(y.expense[1], 10);
    EXPECT_EQ(y.expense[0], 85);
    EXPECT_EQ(get_yearly_data(std::string("2023"))->expense[2], 5);
    EXPECT_FALSE(get_yearly_data(std::string("20x4")));
    EXPECT_EQ(get_monthly_totals().front(), (MonthlyTotal{"2023-03", "Expense", 5}));
}

TEST_F(LedgerTest, BudgetsUpsert) {
    set_budget("Food", 100);
    set_budget("Rent", 5);
    set_budget("Food", 200);
    EXPECT_EQ(get_budgets(), (std::vector<std::pair<std::string, double>>{{"Food", 200}, {"Rent", 5}}));
}

TEST_F(LedgerTest, BudgetsAndRatesBeyondTheLedgerLimitAreRefused) {
    using korvi::testing::error_of;
    set_budget("Food", 1e15);
    set_budget("Rent", -5);  // any number within the limit, as before
    const auto budgets = get_budgets();
    // Magnitudes from 1e16 up, infinity and NaN are refused with the same error and leave the
    // stored budgets as they were.
    for (double bad : {1e16, -1e16, 1e308, std::numeric_limits<double>::infinity(), std::nan("")})
        EXPECT_EQ(error_of([&] { set_budget("Food", bad); }), "Budget limit is too large") << bad;
    EXPECT_EQ(get_budgets(), budgets);

    set_setting("usd_rate", "1e15");
    // Rates share the limit on magnitude, so -2e15 fails too, and spaces around the number don't
    // get it past the check.
    for (const char *bad : {"1e16", " 1e308 ", "-2e15"})
        EXPECT_EQ(error_of([&] { set_setting("usd_rate", bad); }), "Exchange rate is too large") << bad;
    EXPECT_DOUBLE_EQ(get_rate(std::string("USD")), 1e15);
    set_setting("usd_rate", "abc");  // not a number: kept as text, read as the default
    EXPECT_DOUBLE_EQ(get_rate(std::string("USD")), 4400);
    set_setting("win_geometry", "1e16");  // other keys are not numbers of the ledger
}
