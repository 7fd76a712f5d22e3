#include "ui/main/dashboard_snapshot.h"

#include "cloud/session.h"
#include "store/ledger.h"
#include "store/tx_filter.h"

namespace korvi {

DashboardSnapshotRecord fetch_dashboard_snapshot(const TxFilter &filter) {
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

}  // namespace korvi
