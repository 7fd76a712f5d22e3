#pragma once
// The store operations against the cloud account: each makes its requests
// through cloud_api_request and maps the answers to the records the local
// ledger returns, so the windows cannot tell the two apart. Worker threads
// only. The choice between this and the local ledger, and the fallback to
// local data when the session turns out dead, are made in store/ledger.cpp.

#include <memory>
#include <string>

#include "cloud/cloud_api.h"
#include "cloud/tx_cache.h"
#include "store/backend.h"

namespace korvi {

class CloudBackend final : public LedgerBackend {
public:
    std::int64_t add_transaction(const std::string &date, const std::string &ttype, const std::string &category,
                                 double amount, const std::optional<std::string> &note, const std::string &wallet,
                                 const std::string &currency) override;
    void update_transaction(std::int64_t tid, const std::string &date, const std::string &ttype,
                            const std::string &category, double amount, const std::optional<std::string> &note,
                            const std::string &wallet, const std::string &currency) override;
    std::optional<TransactionRow> get_transaction_by_id(std::int64_t tid) override;
    void do_transfer(const std::string &from_wallet, const std::string &to_wallet, double amount,
                     const std::optional<std::string> &note, const std::string &date) override;
    std::vector<TransactionRow> get_all_transactions(const TxFilter &f) override;
    void delete_transaction(std::int64_t tid) override;
    void restore_transactions(const std::vector<TransactionRow> &rows) override;
    std::vector<TransactionRow> summary_rows() override;
    std::shared_ptr<const std::vector<TransactionRow>> shared_summary_rows() override;
    std::shared_ptr<const std::vector<TransactionRow>> fresh_summary_rows() override;

    std::vector<std::string> get_categories_for_type(const std::string &ttype) override;
    std::int64_t count_category_usage(const std::string &ttype, const std::string &name) override;
    std::string add_custom_category(const std::string &ttype, const std::string &name) override;
    void reorder_categories(const std::string &ttype, const std::vector<std::string> &ordered_names) override;
    std::string rename_category(const std::string &ttype, const std::string &old_name,
                                const std::string &new_name) override;
    void delete_category(const std::string &ttype, const std::string &name) override;
    std::vector<std::string> get_wallets() override;
    std::int64_t count_wallet_usage(const std::string &name) override;
    std::string add_wallet(const std::string &name) override;
    void reorder_wallets(const std::vector<std::string> &ordered_names) override;
    std::string rename_wallet(const std::string &old_name, const std::string &new_name) override;
    void delete_wallet(const std::string &name) override;

    std::vector<DebtRecord> get_debts(const std::optional<std::string> &direction,
                                      const std::optional<std::string> &status) override;
    std::int64_t add_debt(const std::string &person, const std::string &direction, std::optional<double> amount,
                          const std::optional<std::string> &currency, const std::optional<std::string> &due_date,
                          const std::optional<std::string> &note, std::optional<double> interest_rate,
                          const std::optional<std::string> &start_date) override;
    void update_debt(std::int64_t debt_id, const DebtUpdate &u) override;
    void delete_debt(std::int64_t debt_id) override;
    void settle_debt(std::int64_t debt_id, const std::string &wallet, const std::string &date) override;

    void set_budget(const std::string &category, double limit) override;
    std::vector<std::pair<std::string, double>> get_budgets() override;
};

// Installs a CloudBackend as the store's cloud backend. Done when the program
// starts (the session code links it in); tests that replaced the backend call
// it again.
void install_cloud_backend();

// The token of the session on file; CloudSessionExpired when it is gone.
std::string cloud_session_token();
std::optional<std::string> cloud_session_token_if_any();

// Every transaction of the account, paged by 500, through the cache unless
// `force` (the dashboard snapshot always fetches anew). A dead session raises
// CloudSessionExpired; any other failure a std::runtime_error.
SharedTxRows _cloud_fetch_all_transaction_rows(const std::string &token, bool force = false);
inline void _invalidate_cloud_tx_cache() { clear_cloud_tx_cache(); }

// Records as the service sends them, mapped to the store's records.
TransactionRow _cloud_tx_row_tuple(const Json &tx);
DebtRecord _debt_dict_to_tuple(const Json &debt);
// The body of an added or updated transaction, members in the service's order.
Json _cloud_tx_body(const std::string &date, const std::string &ttype, const std::string &category, double amount,
                    const std::string &wallet, const std::optional<std::string> &currency,
                    const std::optional<std::string> &note);

// The body of an added debt (no `start_date` member without a start date, so
// the service takes its own today) and of a debt update (only the members
// given; empty when nothing is given).
Json _cloud_debt_body(const std::string &person, const std::string &direction, double amount,
                      const std::optional<std::string> &currency, const std::optional<std::string> &due_date,
                      const std::optional<std::string> &note, double interest_rate,
                      const std::optional<std::string> &start_date);
Json _cloud_debt_update_body(const DebtUpdate &u);

}  // namespace korvi
