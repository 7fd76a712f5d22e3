/*
 * Declares the SQLite-backed LedgerBackend whose methods the other store files define, and the
 * helpers those files share. TRANSACTION_COLUMNS and read_transaction_row must stay in step,
 * because the reader takes columns by position; any SELECT built from the constant gives rows it
 * can read. The check_* functions throw StoreError on bad input before anything is written, so a
 * rejected request changes nothing in the database.
 */
#pragma once
// The store operations on the local SQLite database. Each call opens its own
// connection, commits at most once and closes it before returning.

#include "store/backend.h"

namespace korvi {

class LocalBackend final : public LedgerBackend {
public:
    // Returns the new row's id, read as the last insert rowid on the connection that inserted it.
    std::int64_t add_transaction(const std::string &date, const std::string &ttype, const std::string &category,
                                 double amount, const std::optional<std::string> &note, const std::string &wallet,
                                 const std::string &currency) override;
    void update_transaction(std::int64_t tid, const std::string &date, const std::string &ttype,
                            const std::string &category, double amount, const std::optional<std::string> &note,
                            const std::string &wallet, const std::string &currency) override;
    // No value when no row has that id.
    std::optional<TransactionRow> get_transaction_by_id(std::int64_t tid) override;
    // Stored as a single Transfer row whose wallet field holds both names joined by
    // make_transfer_wallet, in currency Ks.
    void do_transfer(const std::string &from_wallet, const std::string &to_wallet, double amount,
                     const std::optional<std::string> &note, const std::string &date) override;
    std::vector<TransactionRow> get_all_transactions(const TxFilter &f) override;
    void delete_transaction(std::int64_t tid) override;
    // Reinserts rows with their own ids in one write transaction; a row whose id is already taken
    // is skipped.
    void restore_transactions(const std::vector<TransactionRow> &rows) override;
    // Every transaction row, unfiltered, in id order.
    std::vector<TransactionRow> summary_rows() override;

    std::vector<std::string> get_categories_for_type(const std::string &ttype) override;
    std::int64_t count_category_usage(const std::string &ttype, const std::string &name) override;
    std::string add_custom_category(const std::string &ttype, const std::string &name) override;
    // Each given name gets its position as sort_order; names left out keep their old value.
    void reorder_categories(const std::string &ttype, const std::vector<std::string> &ordered_names) override;
    std::string rename_category(const std::string &ttype, const std::string &old_name,
                                const std::string &new_name) override;
    // Refuses to delete the last category of a type.
    void delete_category(const std::string &ttype, const std::string &name) override;
    std::vector<std::string> get_wallets() override;
    // Counts income and expense rows on the wallet plus transfers that have it at either end.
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
    // Records principal plus interest as one transaction and marks the debt paid, all in one write
    // transaction.
    void settle_debt(std::int64_t debt_id, const std::string &wallet, const std::string &date) override;

    void set_budget(const std::string &category, double limit) override;
    std::vector<std::pair<std::string, double>> get_budgets() override;
};

// Forward-declared so the row reader's signature needs no database header here.
class Statement;

// The nine fields of a transaction row, in row order, and their reader.
inline constexpr const char *TRANSACTION_COLUMNS =
    "id, date, type, category, wallet, amount, note, currency, created_at";
TransactionRow read_transaction_row(const Statement &st);

// Input checks shared by both backends (they run before the cloud is asked).
void check_wallet_name(const std::string &trimmed);
void check_debt_input(const std::string &person_trimmed, const std::string &direction, std::optional<double> amount,
                      std::optional<double> interest_rate);
void check_debt_update(const DebtUpdate &u);
// Like the debt checks' amounts and rates, a budget limit must be within
// MAX_LEDGER_AMOUNT (store/money.h).
void check_budget_limit(double limit);

}  // namespace korvi
