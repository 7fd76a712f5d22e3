#pragma once
// Where store operations go: the local database or the cloud account. The
// choice is made in one place, `backend()`, on every call.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/records.h"

namespace korvi {

class LedgerBackend {
public:
    virtual ~LedgerBackend() = default;

    // Transactions
    virtual std::int64_t add_transaction(const std::string &date, const std::string &ttype,
                                         const std::string &category, double amount,
                                         const std::optional<std::string> &note, const std::string &wallet,
                                         const std::string &currency) = 0;
    virtual void update_transaction(std::int64_t tid, const std::string &date, const std::string &ttype,
                                    const std::string &category, double amount, const std::optional<std::string> &note,
                                    const std::string &wallet, const std::string &currency) = 0;
    virtual std::optional<TransactionRow> get_transaction_by_id(std::int64_t tid) = 0;
    virtual void do_transfer(const std::string &from_wallet, const std::string &to_wallet, double amount,
                             const std::optional<std::string> &note, const std::string &date) = 0;
    virtual std::vector<TransactionRow> get_all_transactions(const TxFilter &f) = 0;
    virtual void delete_transaction(std::int64_t tid) = 0;
    virtual void restore_transactions(const std::vector<TransactionRow> &rows) = 0;
    // Every row, in the order figures are accumulated (local: ascending id).
    virtual std::vector<TransactionRow> summary_rows() = 0;
    // The same rows, shared: the cloud backend hands out its cached rows
    // without copying them for every figure.
    virtual std::shared_ptr<const std::vector<TransactionRow>> shared_summary_rows() {
        return std::make_shared<const std::vector<TransactionRow>>(summary_rows());
    }
    // The same rows read anew, past any cache (the dashboard refresh).
    virtual std::shared_ptr<const std::vector<TransactionRow>> fresh_summary_rows() { return shared_summary_rows(); }

    // Categories and wallets
    virtual std::vector<std::string> get_categories_for_type(const std::string &ttype) = 0;
    virtual std::int64_t count_category_usage(const std::string &ttype, const std::string &name) = 0;
    virtual std::string add_custom_category(const std::string &ttype, const std::string &name) = 0;
    virtual void reorder_categories(const std::string &ttype, const std::vector<std::string> &ordered_names) = 0;
    virtual std::string rename_category(const std::string &ttype, const std::string &old_name,
                                        const std::string &new_name) = 0;
    virtual void delete_category(const std::string &ttype, const std::string &name) = 0;
    virtual std::vector<std::string> get_wallets() = 0;
    virtual std::int64_t count_wallet_usage(const std::string &name) = 0;
    virtual std::string add_wallet(const std::string &name) = 0;
    virtual void reorder_wallets(const std::vector<std::string> &ordered_names) = 0;
    virtual std::string rename_wallet(const std::string &old_name, const std::string &new_name) = 0;
    virtual void delete_wallet(const std::string &name) = 0;

    // Debts
    virtual std::vector<DebtRecord> get_debts(const std::optional<std::string> &direction,
                                              const std::optional<std::string> &status) = 0;
    virtual std::int64_t add_debt(const std::string &person, const std::string &direction, std::optional<double> amount,
                                  const std::optional<std::string> &currency,
                                  const std::optional<std::string> &due_date, const std::optional<std::string> &note,
                                  std::optional<double> interest_rate,
                                  const std::optional<std::string> &start_date) = 0;
    struct DebtUpdate {
        std::optional<std::string> person = std::nullopt;
        std::optional<double> amount = std::nullopt;
        std::optional<std::string> due_date = std::nullopt;  // "" clears
        std::optional<std::string> note = std::nullopt;
        std::optional<double> interest_rate = std::nullopt;
        std::optional<std::string> start_date = std::nullopt;  // "" clears
    };
    virtual void update_debt(std::int64_t debt_id, const DebtUpdate &u) = 0;
    virtual void delete_debt(std::int64_t debt_id) = 0;
    virtual void settle_debt(std::int64_t debt_id, const std::string &wallet, const std::string &date) = 0;

    // Budgets
    virtual void set_budget(const std::string &category, double limit) = 0;
    virtual std::vector<std::pair<std::string, double>> get_budgets() = 0;
};

using DebtUpdate = LedgerBackend::DebtUpdate;

LedgerBackend &local_backend();
// The backend for the current mode: the cloud one when store_is_cloud_mode().
LedgerBackend &backend();
// Installed by the cloud layer; until then cloud mode refuses every operation.
void set_cloud_backend(std::shared_ptr<LedgerBackend> cloud);

}  // namespace korvi
