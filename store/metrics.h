#pragma once
// Every figure of the dashboard and the reports, computed from rows already
// read. Pure: the caller passes the rates and the dates in force.

#include <array>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "store/exact_sum.h"
#include "store/money.h"
#include "store/records.h"

namespace korvi {

struct Totals {
    double income = 0;
    double expense = 0;
    double balance = 0;  // income - expense
    bool operator==(const Totals &) const = default;
};

struct MonthComparison {
    double this_income = 0;
    double this_expense = 0;
    double last_income = 0;
    double last_expense = 0;
    std::optional<double> income_change;
    std::optional<double> expense_change;
    std::optional<std::string> top_category;
    double top_amount = 0;
    bool operator==(const MonthComparison &) const = default;
};

struct DashboardMetrics {
    Totals balance;
    Totals today;
    double month_income = 0;
    NamedAmounts wallet_balances;
    NamedAmounts spent_map;
    MonthComparison insight;
    bool operator==(const DashboardMetrics &) const = default;
};

struct WalletTotal {
    std::string wallet;
    std::string type;
    double total = 0;
    bool operator==(const WalletTotal &) const = default;
};

struct MonthlyTotal {
    std::string month;  // YYYY-MM
    std::string type;
    double total = 0;
    bool operator==(const MonthlyTotal &) const = default;
};

struct YearlyData {
    std::array<double, 12> income{};
    std::array<double, 12> expense{};
    bool operator==(const YearlyData &) const = default;
};

// "Today", "this month" and "last month" in stored form.
struct Period {
    std::string today;       // YYYY-MM-DD
    std::string this_month;  // YYYY-MM
    std::string last_month;  // YYYY-MM
    static Period for_day(const std::string &today_iso);
    bool operator==(const Period &) const = default;
};

// Income and expense summed exactly (so a sum kept by adding and taking rows
// away equals one over all rows).
struct ExactTotals {
    ExactSum income, expense;
    void add(bool income_row, double ks) { (income_row ? income : expense).add(ks); }
    Totals totals() const;
};

// Whether a stored date lies in the month "YYYY-MM" (never for an empty month).
bool date_in_month(std::string_view date, std::string_view month);

Totals balance_of(const std::vector<TransactionRow> &rows, const Rates &rates);
Totals day_totals(const std::vector<TransactionRow> &rows, const std::string &day, const Rates &rates);
double month_income(const std::vector<TransactionRow> &rows, const std::string &month, const Rates &rates);
NamedAmounts category_totals(const std::vector<TransactionRow> &rows, const std::string &ttype, const Rates &rates);
NamedAmounts month_category_totals(const std::vector<TransactionRow> &rows, const std::string &month,
                                   const std::string &ttype, const Rates &rates);
std::vector<WalletTotal> wallet_totals(const std::vector<TransactionRow> &rows, const Rates &rates);
NamedAmounts wallet_balances(const std::vector<TransactionRow> &rows, const std::vector<std::string> &wallets,
                             const Rates &rates);
NamedAmounts month_expense_by_category(const std::vector<TransactionRow> &rows, const std::string &month,
                                       const Rates &rates);
std::vector<MonthlyTotal> monthly_totals(const std::vector<TransactionRow> &rows, const Rates &rates);
MonthComparison month_comparison(const std::vector<TransactionRow> &rows, const Period &p, const Rates &rates);
YearlyData yearly_data(const std::vector<TransactionRow> &rows, int year, const Rates &rates);

// Percentage change old -> new, one decimal; no value when old is 0.
std::optional<double> percent_change(double old_value, double new_value);

// The comparison from this and last month's sums and this month's spending by
// category (in order of first occurrence: a tie for the top goes to the first).
MonthComparison month_comparison_of(const Totals &this_month, const Totals &last_month, const NamedAmounts &spent);

// All dashboard figures in one pass over the rows.
DashboardMetrics dashboard_metrics_from_rows(const std::vector<TransactionRow> &rows,
                                             const std::vector<std::string> &wallets, const Period &p,
                                             const Rates &rates);

}  // namespace korvi
