#pragma once
// The store operations every window calls. Each goes to the backend of the
// current mode (local database or cloud account).

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "store/backend.h"
#include "store/interest.h"
#include "store/metrics.h"
#include "store/records.h"

namespace korvi {

// Transactions (dates in stored form YYYY-MM-DD)
std::int64_t add_transaction(const std::string &date, const std::string &ttype, const std::string &category,
                             double amount, const std::optional<std::string> &note, const std::string &wallet,
                             const std::string &currency = "Ks");
void update_transaction(std::int64_t tid, const std::string &date, const std::string &ttype,
                        const std::string &category, double amount, const std::optional<std::string> &note,
                        const std::string &wallet, const std::string &currency = "Ks");
std::optional<TransactionRow> get_transaction_by_id(std::int64_t tid);
void do_transfer(const std::string &from_wallet, const std::string &to_wallet, double amount,
                 const std::optional<std::string> &note, const std::string &date);
std::vector<TransactionRow> get_all_transactions(const TxFilter &filter = {});
void delete_transaction(std::int64_t tid);
void restore_transactions(const std::vector<TransactionRow> &rows);
// In-memory form of the same filter, with the rates in force.
std::vector<TransactionRow> _filter_tx_rows(const std::vector<TransactionRow> &rows, const TxFilter &filter);

// Categories and wallets
std::vector<std::string> get_categories_for_type(const std::string &ttype);
std::int64_t count_category_usage(const std::string &ttype, const std::string &name);
std::string add_custom_category(const std::string &ttype, const std::string &name);
void reorder_categories(const std::string &ttype, const std::vector<std::string> &ordered_names);
std::string rename_category(const std::string &ttype, const std::string &old_name, const std::string &new_name);
void delete_category(const std::string &ttype, const std::string &name);
std::vector<std::string> get_wallets();
std::int64_t count_wallet_usage(const std::string &name);
std::string add_wallet(const std::string &name);
void reorder_wallets(const std::vector<std::string> &ordered_names);
std::string rename_wallet(const std::string &old_name, const std::string &new_name);
void delete_wallet(const std::string &name);

// Debts
std::vector<DebtRecord> get_debts(const std::optional<std::string> &direction = std::nullopt,
                                  const std::optional<std::string> &status = std::nullopt);
std::int64_t add_debt(const std::string &person, const std::string &direction, std::optional<double> amount,
                      const std::optional<std::string> &currency = std::nullopt,
                      const std::optional<std::string> &due_date = std::nullopt,
                      const std::optional<std::string> &note = std::nullopt, std::optional<double> interest_rate = 0.0,
                      const std::optional<std::string> &start_date = std::nullopt);
void update_debt(std::int64_t debt_id, const DebtUpdate &update);
void delete_debt(std::int64_t debt_id);
// A blank date settles today.
void settle_debt(std::int64_t debt_id, const std::string &wallet, const std::string &date);
// Months and interest up to `as_of_date` (stored form); no date, or a blank
// one, means today.
int months_elapsed_until(const std::optional<std::string> &start_date,
                         const std::optional<std::string> &as_of_date = std::nullopt);
DebtInterest debt_interest_until(double amount, std::optional<double> interest_rate,
                                 const std::optional<std::string> &start_date,
                                 const std::optional<std::string> &as_of_date = std::nullopt);
std::pair<double, double> get_debt_totals();  // (owed to me, I owe), in kyat

// Budgets and summaries (figures in kyat at the rates in force)
void set_budget(const std::string &category, double limit);
std::vector<std::pair<std::string, double>> get_budgets();
Totals get_balance();
Totals get_today_totals();
double get_month_income();
NamedAmounts get_category_totals(const std::string &ttype);
NamedAmounts get_month_category_totals(const std::string &year_month, const std::string &ttype);
std::vector<WalletTotal> get_wallet_totals();
NamedAmounts get_wallet_balances();
NamedAmounts get_current_month_expense_by_category();
std::vector<MonthlyTotal> get_monthly_totals();
MonthComparison get_month_comparison();
YearlyData get_yearly_data(int year);
std::optional<YearlyData> get_yearly_data(const std::string &year);  // no value when not a year
DashboardMetrics _dashboard_metrics_from_rows(const std::vector<TransactionRow> &all_tx,
                                              const std::vector<std::string> &wallets);

// "Today", this month and last month by the clock.
Period current_period();

// Everything the dashboard and the form's menus need, from one read of the rows.
struct DashboardSnapshot {
    std::vector<TransactionRow> rows;  // get_all_transactions() order
    std::vector<std::string> wallets;
    std::vector<std::string> income_categories;
    std::vector<std::string> expense_categories;
    std::vector<std::pair<std::string, double>> budgets;
    std::pair<double, double> debt_totals;
    DashboardMetrics metrics;
};
DashboardSnapshot load_dashboard_snapshot();

}  // namespace korvi
