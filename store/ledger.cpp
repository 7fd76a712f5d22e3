/*
 * Routes every store operation to the backend of the current mode: the single local backend, or a
 * cloud backend registered through set_cloud_backend under a mutex. Changes go straight to
 * backend() once typed text is converted and names are length-checked, so cloud errors reach the
 * caller. Reads go through read_with_fallback, which answers from the local ledger when the cloud
 * session expires mid-read. Summary figures are computed from the backend's shared summary rows at
 * the rates in force. load_dashboard_snapshot gathers rows, lists and figures in one call.
 */
#include "store/ledger.h"

#include <algorithm>
#include <mutex>

#include "store/clock.h"
#include "store/dates.h"
#include "store/interest.h"
#include "store/local_backend.h"
#include "store/myanmar_text.h"
#include "store/rates.h"
#include "store/store_error.h"
#include "store/store_mode.h"
#include "store/tx_filter.h"

namespace korvi {

namespace {
// Guards cloud_backend, which set_cloud_backend can replace while other threads call backend().
std::mutex cloud_mutex;
std::shared_ptr<LedgerBackend> cloud_backend;

// Typed text as the ledger keeps it (Zawgyi converted, marks in one order).
// Names a row refers to (its category, its wallet) come from the lists and
// are kept as they are, so they keep matching them.
std::string kept(const std::string &typed) { return unicode_myanmar(typed); }
// An absent note stays absent rather than becoming an empty string.
std::optional<std::string> kept(const std::optional<std::string> &typed) {
    return typed ? std::optional(unicode_myanmar(*typed)) : std::nullopt;
}
}  // namespace

LedgerBackend &local_backend() {
    // A function-local static, built on first use and shared by every caller in both modes.
    static LocalBackend local;
    return local;
}

void set_cloud_backend(std::shared_ptr<LedgerBackend> cloud) {
    std::lock_guard lock(cloud_mutex);
    cloud_backend = std::move(cloud);
}

LedgerBackend &backend() {
    // Local mode never takes the mutex or looks at the cloud slot.
    if (!store_is_cloud_mode()) return local_backend();
    std::lock_guard lock(cloud_mutex);
    // With no cloud backend registered there is nothing to fall back from. Reads and changes alike
    // throw this StoreError, since read_with_fallback also calls backend() first.
    if (!cloud_backend) throw StoreError("Cloud sync is not available in this version. Sign out to use the local ledger.");
    return *cloud_backend;
}

namespace {

// The reads (lists, debts, budgets, transactions, and every figure made from
// them): when the cloud session turns out dead during the read, the session is
// already dropped (or, for a dead detail without a 401, this read alone gives
// up on the cloud) and the same read answers from the local ledger. Changes
// let CloudSessionExpired propagate.
template <class Read>
auto read_with_fallback(Read &&read) {
    LedgerBackend &b = backend();
    // Identity decides the path: a local read runs once, with no catch, so nothing is retried.
    if (&b == &local_backend()) return read(b);
    try {
        // Only CloudSessionExpired is caught. Any other error from the cloud read propagates.
        return read(b);
    } catch (const CloudSessionExpired &) {
        // local_backend() is called directly rather than backend(), so the retry works while the
        // mode still reads as cloud.
        return read(local_backend());
    }
}

// Every row, shared, for the figures.
template <class Figure>
auto with_rows(Figure &&figure) {
    // Fetching the rows and computing the figure form one read, so a fallback recomputes the
    // figure from the local rows.
    return read_with_fallback([&](LedgerBackend &b) { return figure(*b.shared_summary_rows()); });
}

}  // namespace

// ---- transactions ----

std::int64_t add_transaction(const std::string &date, const std::string &ttype, const std::string &category,
                             double amount, const std::optional<std::string> &note, const std::string &wallet,
                             const std::string &currency) {
    return backend().add_transaction(date, ttype, category, amount, kept(note), wallet, currency);
}

void update_transaction(std::int64_t tid, const std::string &date, const std::string &ttype,
                        const std::string &category, double amount, const std::optional<std::string> &note,
                        const std::string &wallet, const std::string &currency) {
    backend().update_transaction(tid, date, ttype, category, amount, kept(note), wallet, currency);
}

std::optional<TransactionRow> get_transaction_by_id(std::int64_t tid) { return backend().get_transaction_by_id(tid); }

void do_transfer(const std::string &from_wallet, const std::string &to_wallet, double amount,
                 const std::optional<std::string> &note, const std::string &date) {
    backend().do_transfer(from_wallet, to_wallet, amount, kept(note), date);
}

std::vector<TransactionRow> get_all_transactions(const TxFilter &filter) {
    TxFilter typed = filter;
    // The keyword is converted the same way as stored notes, so search text typed in Zawgyi can
    // match text kept in Unicode.
    if (filter.keyword) typed.keyword = kept(filter.keyword);
    return read_with_fallback([&](LedgerBackend &b) { return b.get_all_transactions(typed); });
}

void delete_transaction(std::int64_t tid) { backend().delete_transaction(tid); }

void restore_transactions(const std::vector<TransactionRow> &rows) { backend().restore_transactions(rows); }

std::vector<TransactionRow> _filter_tx_rows(const std::vector<TransactionRow> &rows, const TxFilter &filter) {
    // current_rates() is looked up only when a minimum or maximum amount is set. Other filters get
    // a default-constructed Rates.
    bool by_amount = filter.amount_min || filter.amount_max;
    return filter_tx_rows(rows, filter, by_amount ? current_rates() : Rates{});
}

// ---- categories and wallets ----

namespace {

// Names longer than a menu or a row can show are refused in either mode.
void check_name_length(const std::string &name, const char *what) {
    // The length is counted with char_count on the trimmed name, so blanks around it do not count.
    if (char_count(trim(name)) > MAX_NAME_CHARS)
        throw StoreError(std::string(what) + " name is too long (at most " + std::to_string(MAX_NAME_CHARS) +
                         " characters)");
}

}  // namespace

std::vector<std::string> get_categories_for_type(const std::string &ttype) {
    return read_with_fallback([&](LedgerBackend &b) { return b.get_categories_for_type(ttype); });
}
std::int64_t count_category_usage(const std::string &ttype, const std::string &name) {
    return read_with_fallback([&](LedgerBackend &b) { return b.count_category_usage(ttype, name); });
}
std::string add_custom_category(const std::string &ttype, const std::string &name) {
    // Conversion runs before the length check and the backend call, so both see the text the
    // ledger will keep.
    const std::string kept_name = kept(name);
    check_name_length(kept_name, "Category");
    return backend().add_custom_category(ttype, kept_name);
}
void reorder_categories(const std::string &ttype, const std::vector<std::string> &ordered_names) {
    backend().reorder_categories(ttype, ordered_names);
}
std::string rename_category(const std::string &ttype, const std::string &old_name, const std::string &new_name) {
    // Only the new name is converted and checked. old_name is passed as given to find the existing
    // entry.
    const std::string kept_name = kept(new_name);
    check_name_length(kept_name, "Category");
    return backend().rename_category(ttype, old_name, kept_name);
}
void delete_category(const std::string &ttype, const std::string &name) { backend().delete_category(ttype, name); }
std::vector<std::string> get_wallets() {
    return read_with_fallback([](LedgerBackend &b) { return b.get_wallets(); });
}
std::int64_t count_wallet_usage(const std::string &name) {
    return read_with_fallback([&](LedgerBackend &b) { return b.count_wallet_usage(name); });
}
std::string add_wallet(const std::string &name) {
    const std::string kept_name = kept(name);
    check_name_length(kept_name, "Wallet");
    return backend().add_wallet(kept_name);
}
void reorder_wallets(const std::vector<std::string> &ordered_names) { backend().reorder_wallets(ordered_names); }
std::string rename_wallet(const std::string &old_name, const std::string &new_name) {
    const std::string kept_name = kept(new_name);
    check_name_length(kept_name, "Wallet");
    return backend().rename_wallet(old_name, kept_name);
}
void delete_wallet(const std::string &name) { backend().delete_wallet(name); }

// ---- debts ----

std::vector<DebtRecord> get_debts(const std::optional<std::string> &direction,
                                  const std::optional<std::string> &status) {
    return read_with_fallback([&](LedgerBackend &b) { return b.get_debts(direction, status); });
}

std::int64_t add_debt(const std::string &person, const std::string &direction, std::optional<double> amount,
                      const std::optional<std::string> &currency, const std::optional<std::string> &due_date,
                      const std::optional<std::string> &note, std::optional<double> interest_rate,
                      const std::optional<std::string> &start_date) {
    const std::string kept_person = kept(person);
    check_name_length(kept_person, "Person");
    // The person and the note are converted. Direction, currency and dates are passed as given.
    return backend().add_debt(kept_person, direction, amount, currency, due_date, kept(note), interest_rate, start_date);
}

namespace {

// The end of an interest period: the date given, or today when there is none.
std::string date_or_today(const std::optional<std::string> &date) {
    // A date made only of blanks counts as none. A non-blank date is returned untrimmed.
    return date && !trim(*date).empty() ? *date : today_iso();
}

}  // namespace

void update_debt(std::int64_t debt_id, const DebtUpdate &update) {
    DebtUpdate typed = update;
    // kept maps an absent person or note to absent, so fields the update leaves out stay out.
    typed.person = kept(update.person);
    typed.note = kept(update.note);
    // The length check applies only when the update names a person.
    if (typed.person) check_name_length(*typed.person, "Person");
    backend().update_debt(debt_id, typed);
}
void delete_debt(std::int64_t debt_id) { backend().delete_debt(debt_id); }
void settle_debt(std::int64_t debt_id, const std::string &wallet, const std::string &date) {
    // The string always converts to a present optional, so only a blank date reaches today_iso.
    backend().settle_debt(debt_id, wallet, date_or_today(date));
}

int months_elapsed_until(const std::optional<std::string> &start_date, const std::optional<std::string> &as_of_date) {
    return months_elapsed(start_date, date_or_today(as_of_date));
}

DebtInterest debt_interest_until(double amount, std::optional<double> interest_rate,
                                 const std::optional<std::string> &start_date,
                                 const std::optional<std::string> &as_of_date) {
    return calc_debt_interest(amount, interest_rate, start_date, date_or_today(as_of_date));
}

namespace {
std::pair<double, double> debt_totals_of(const std::vector<DebtRecord> &unpaid, const Rates &rates) {
    // first collects debts owed_to_me, and second collects every other direction, both in kyat.
    std::pair<double, double> totals{0.0, 0.0};
    const std::optional<std::string> today = today_iso();  // one day for every debt
    for (const auto &d : unpaid) {
        DebtInterest di = debt_interest_until(d.amount, d.interest_rate, d.start_date, today);
        // Principal plus interest is converted from the debt's own currency before it is added.
        // For example, 100,000 Ks at 2 with 3 months elapsed adds 106,000.
        double ks = rates.to_ks(d.amount + di.interest, d.currency);
        (d.direction == "owed_to_me" ? totals.first : totals.second) += ks;
    }
    return totals;
}
}  // namespace

std::pair<double, double> get_debt_totals() {
    // Only unpaid debts count, at the rates in force at the time of the call.
    return debt_totals_of(get_debts(std::nullopt, std::string("unpaid")), current_rates());
}

// ---- budgets and summaries ----

void set_budget(const std::string &category, double limit) { backend().set_budget(category, limit); }
std::vector<std::pair<std::string, double>> get_budgets() {
    return read_with_fallback([](LedgerBackend &b) { return b.get_budgets(); });
}

Period current_period() { return Period::for_day(today_iso()); }

using Rows = std::vector<TransactionRow>;

Totals get_balance() {
    return with_rows([](const Rows &rows) { return balance_of(rows, current_rates()); });
}
Totals get_today_totals() {
    return with_rows([](const Rows &rows) { return day_totals(rows, today_iso(), current_rates()); });
}
double get_month_income() {
    // current_period() is computed inside the read, so the month follows the clock when the figure
    // is made.
    return with_rows([](const Rows &rows) { return month_income(rows, current_period().this_month, current_rates()); });
}
NamedAmounts get_category_totals(const std::string &ttype) {
    return with_rows([&](const Rows &rows) { return category_totals(rows, ttype, current_rates()); });
}
NamedAmounts get_month_category_totals(const std::string &year_month, const std::string &ttype) {
    return with_rows([&](const Rows &rows) { return month_category_totals(rows, year_month, ttype, current_rates()); });
}
std::vector<WalletTotal> get_wallet_totals() {
    return with_rows([](const Rows &rows) { return wallet_totals(rows, current_rates()); });
}
NamedAmounts get_wallet_balances() {
    return read_with_fallback([](LedgerBackend &b) {
        // The rows and the wallet list come from the same backend b, so after a fallback both are
        // local.
        const auto rows = b.shared_summary_rows();
        return wallet_balances(*rows, b.get_wallets(), current_rates());
    });
}
NamedAmounts get_current_month_expense_by_category() {
    return with_rows(
        [](const Rows &rows) { return month_expense_by_category(rows, current_period().this_month, current_rates()); });
}
std::vector<MonthlyTotal> get_monthly_totals() {
    return with_rows([](const Rows &rows) { return monthly_totals(rows, current_rates()); });
}
MonthComparison get_month_comparison() {
    return with_rows([](const Rows &rows) { return month_comparison(rows, current_period(), current_rates()); });
}
YearlyData get_yearly_data(int year) {
    return with_rows([&](const Rows &rows) { return yearly_data(rows, year, current_rates()); });
}
std::optional<YearlyData> get_yearly_data(const std::string &year) {
    std::string y = trim(year);
    // Only one to four digits pass after trimming, so stoi cannot overflow. " 2024 " gives 2024,
    // while "-1" or "20245" give no value.
    if (y.empty() || y.size() > 4 || y.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return get_yearly_data(std::stoi(y));
}

DashboardMetrics _dashboard_metrics_from_rows(const std::vector<TransactionRow> &all_tx,
                                              const std::vector<std::string> &wallets) {
    // Uses the period and the rates in force at the time of the call.
    return dashboard_metrics_from_rows(all_tx, wallets, current_period(), current_rates());
}

DashboardSnapshot load_dashboard_snapshot() {
    DashboardSnapshot s;
    // One read in entry order: the figures accumulate in the order the
    // separate operations use (so ties and sums agree), then the same rows
    // are put in table order.
    std::vector<TransactionRow> rows = read_with_fallback([](LedgerBackend &b) { return b.summary_rows(); });
    // Each list below is a separate read with its own fallback.
    s.wallets = get_wallets();
    s.income_categories = get_categories_for_type("Income");
    s.expense_categories = get_categories_for_type("Expense");
    s.budgets = get_budgets();
    // One rate lookup serves both the debt totals and the metrics, so the two agree.
    Rates rates = current_rates();
    s.debt_totals = debt_totals_of(get_debts(std::nullopt, std::string("unpaid")), rates);
    s.metrics = dashboard_metrics_from_rows(rows, s.wallets, current_period(), rates);
    s.rows = sort_newest_first(std::move(rows));
    return s;
}

}  // namespace korvi
