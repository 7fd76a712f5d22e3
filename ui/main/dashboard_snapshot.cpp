#include "ui/main/dashboard_snapshot.h"

#include "cloud/cloud_api.h"
#include "cloud/session.h"
#include "store/backend.h"
#include "store/ledger.h"
#include "store/store_error.h"
#include "store/tx_filter.h"

namespace korvi {

namespace {
DashboardSnapshotRecord local_fallback(const TxFilter &filter) {
    DashboardSnapshotRecord s;
    s.mode = "local_fallback";
    s.filter_args = filter;
    return s;
}
}  // namespace

DashboardSnapshotRecord fetch_dashboard_snapshot(const TxFilter &filter) {
    // A dead session is found and dropped here, before the data requests, so
    // the refresh falls back to the local ledger; the answer itself is not used.
    probe_cloud_session();
    if (!is_cloud_mode()) return local_fallback(filter);
    DashboardSnapshotRecord s;
    s.filter_args = filter;
    s.mode = "cloud";
    std::shared_ptr<const std::vector<TransactionRow>> rows;
    try {
        // Every refresh reloads all pages; other reads share them for a while.
        rows = backend().fresh_summary_rows();
    } catch (const CloudSessionExpired &) {
        return local_fallback(filter);
    }
    s.all_tx_rows = *rows;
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
    // A session that died during the reads answered them from the local
    // ledger; the whole refresh then comes from there, not a mix of both.
    if (!is_cloud_mode()) return local_fallback(filter);
    return s;
}

}  // namespace korvi
