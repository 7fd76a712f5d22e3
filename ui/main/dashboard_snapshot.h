#pragma once
// What one full refresh paints in cloud mode, read on a background thread:
// the rows for the table and the row cache, the menus' lists and every
// dashboard figure. Reads only the store, so workers call it without the
// window.

#include <string>
#include <utility>
#include <vector>

#include "store/metrics.h"
#include "store/records.h"

namespace korvi {

struct DashboardSnapshotRecord {
    std::string mode = "cloud";  // "cloud" or "local_fallback" (then only filter_args count)
    TxFilter filter_args;
    std::vector<TransactionRow> tx_rows;
    std::vector<TransactionRow> all_tx_rows;
    std::vector<std::string> wallets;
    NamedAmounts wallet_balances;
    Totals balance;
    Totals today;
    double month_income = 0;
    std::vector<std::pair<std::string, double>> budgets;
    NamedAmounts spent_map;
    std::pair<double, double> debt_totals{0, 0};
    MonthComparison insight;
    std::vector<std::string> income_cats;
    std::vector<std::string> expense_cats;
};

// Outside cloud mode a "local_fallback" record: the window then repaints from
// the local ledger in one read of its own.
DashboardSnapshotRecord fetch_dashboard_snapshot(const TxFilter &filter);

}  // namespace korvi
