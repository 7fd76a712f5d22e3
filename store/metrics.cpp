/*
 * Computes the figures shown to the user from a list of transaction rows: totals, day and month
 * sums, category and wallet breakdowns, a month-on-month comparison and yearly series. Amounts are
 * converted with Rates::to_ks before summing, so figures are in Ks, and are accumulated in
 * ExactSum. In the balance, day, month and yearly figures only Income and Expense rows count.
 * Transfer rows reach only the wallet balances, where they move money between two wallets.
 * dashboard_metrics_from_rows feeds the wallet balances, overall and today's totals and the month
 * sums in one pass.
 */
#include "store/metrics.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include "store/dates.h"
#include "store/exact_sum.h"
#include "store/transfer.h"

namespace korvi {

namespace {

bool is_income(const TransactionRow &r) { return r.type == "Income"; }
bool is_expense(const TransactionRow &r) { return r.type == "Expense"; }
bool in_month(const TransactionRow &r, const std::string &month) { return date_in_month(r.date, month); }

// Every sum below is exact (ExactSum): the figures do not depend on the order
// of the rows, so figures kept up to date change by change equal these.

// Accumulates amounts per name, remembering the order of first occurrence.
class OrderedSums {
public:
    void add(const std::string &name, double v) {
        // try_emplace maps a new name to the next free slot and leaves a known name's slot alone,
        // so repeats add to the first slot.
        auto [it, inserted] = index_.try_emplace(name, names_.size());
        if (inserted) {
            names_.push_back(name);
            sums_.emplace_back();
        }
        sums_[it->second].add(v);
    }
    // Output keeps order of first occurrence, unsorted.
    NamedAmounts take() const {
        NamedAmounts out;
        out.reserve(names_.size());
        for (size_t i = 0; i < names_.size(); ++i) out.emplace_back(names_[i], sums_[i].value());
        return out;
    }

private:
    std::unordered_map<std::string, size_t> index_;
    std::vector<std::string> names_;
    std::vector<ExactSum> sums_;
};


// Wallet balances: index by name for the wallets in the list, drop the rest.
class WalletBalances {
public:
    explicit WalletBalances(const std::vector<std::string> &wallets) {
        for (const auto &w : wallets) {
            // A name listed twice gets one slot, at its first position.
            if (index_.try_emplace(w, names_.size()).second) {
                names_.push_back(w);
                sums_.emplace_back();
            }
        }
    }
    void add(const std::string &wallet, double v) {
        auto it = index_.find(wallet);
        // Amounts for wallets not in the list are dropped, such as those of a deleted wallet.
        if (it != index_.end()) sums_[it->second].add(v);
    }
    void apply(const TransactionRow &r, double ks) {
        if (is_income(r)) {
            add(r.wallet, ks);
        } else if (is_expense(r)) {
            add(r.wallet, -ks);
        } else if (r.type == "Transfer") {
            auto [from, to] = split_transfer_wallet(r.wallet);
            // A transfer debits its from end and credits its to end; one that does not split into
            // two ends changes no balance.
            if (from && to) {
                add(*from, -ks);
                add(*to, ks);
            }
        }
    }
    NamedAmounts take() const {
        NamedAmounts out;
        out.reserve(names_.size());
        for (size_t i = 0; i < names_.size(); ++i) out.emplace_back(names_[i], sums_[i].value());
        return out;
    }

private:
    std::unordered_map<std::string, size_t> index_;
    std::vector<std::string> names_;
    std::vector<ExactSum> sums_;
};

// The largest sum; on a tie the one that occurred first.
void pick_top(const NamedAmounts &spent, MonthComparison &mc) {
    const std::pair<std::string, double> *top = nullptr;
    for (const auto &p : spent)
        if (!top || p.second > top->second) top = &p;
    if (top) {
        mc.top_category = top->first;
        mc.top_amount = top->second;
    } else {
        // With nothing spent there is no top category and the amount is 0.
        mc.top_category.reset();
        mc.top_amount = 0;
    }
}

bool valid_month_key(const std::string &date) {
    // Requires four digits, a dash and a two-digit month from 01 to 12; a month of 13 fails, and
    // the day is never read.
    if (date.size() < 7 || date[4] != '-') return false;
    for (int i : {0, 1, 2, 3, 5, 6})
        if (date[i] < '0' || date[i] > '9') return false;
    int m = (date[5] - '0') * 10 + (date[6] - '0');
    return m >= 1 && m <= 12;
}

}  // namespace

Totals ExactTotals::totals() const {
    Totals t;
    t.income = income.value();
    t.expense = expense.value();
    t.balance = t.income - t.expense;
    return t;
}

bool date_in_month(std::string_view date, std::string_view month) {
    // Prefix match on the date text; an empty month matches nothing.
    return !month.empty() && date.substr(0, month.size()) == month;
}

Period Period::for_day(const std::string &today_iso) {
    Period p;
    p.today = today_iso;
    auto d = parse_app_date(today_iso);
    if (d) {
        p.this_month = format_month_key(*d);
        p.last_month = previous_month_key(*d);
    }
    return p;
}

std::optional<double> percent_change(double old_value, double new_value) {
    if (old_value == 0) return std::nullopt;
    // Rounded to one decimal: 100 to 150 gives 50.0, 3 to 4 gives 33.3. No value when the old
    // figure is 0, since the ratio is undefined.
    return std::round((new_value - old_value) / old_value * 100.0 * 10.0) / 10.0;
}

Totals balance_of(const std::vector<TransactionRow> &rows, const Rates &rates) {
    ExactTotals t;
    for (const auto &r : rows)
        if (is_income(r) || is_expense(r)) t.add(is_income(r), rates.to_ks(r.amount, r.currency));
    return t.totals();
}

Totals day_totals(const std::vector<TransactionRow> &rows, const std::string &day, const Rates &rates) {
    ExactTotals t;
    for (const auto &r : rows)
        if (r.date == day && (is_income(r) || is_expense(r))) t.add(is_income(r), rates.to_ks(r.amount, r.currency));
    return t.totals();
}

double month_income(const std::vector<TransactionRow> &rows, const std::string &month, const Rates &rates) {
    ExactSum sum;
    for (const auto &r : rows)
        if (is_income(r) && in_month(r, month)) sum.add(rates.to_ks(r.amount, r.currency));
    return sum.value();
}

NamedAmounts category_totals(const std::vector<TransactionRow> &rows, const std::string &ttype, const Rates &rates) {
    OrderedSums sums;
    for (const auto &r : rows)
        if (r.type == ttype) sums.add(r.category, rates.to_ks(r.amount, r.currency));
    return sums.take();
}

NamedAmounts month_category_totals(const std::vector<TransactionRow> &rows, const std::string &month,
                                   const std::string &ttype, const Rates &rates) {
    OrderedSums sums;
    for (const auto &r : rows)
        if (r.type == ttype && in_month(r, month)) sums.add(r.category, rates.to_ks(r.amount, r.currency));
    NamedAmounts out = sums.take();
    // Largest first; stable_sort keeps first-appearance order among equal sums.
    std::stable_sort(out.begin(), out.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    return out;
}

std::vector<WalletTotal> wallet_totals(const std::vector<TransactionRow> &rows, const Rates &rates) {
    std::vector<WalletTotal> out;
    std::vector<ExactSum> sums;
    std::map<std::pair<std::string, std::string>, size_t> index;
    for (const auto &r : rows) {
        if (!is_income(r) && !is_expense(r)) continue;
        // Keyed by wallet and type together; output follows the first appearance of each pair.
        auto [it, inserted] = index.try_emplace({r.wallet, r.type}, out.size());
        if (inserted) {
            out.push_back({r.wallet, r.type, 0.0});
            sums.emplace_back();
        }
        sums[it->second].add(rates.to_ks(r.amount, r.currency));
    }
    for (size_t i = 0; i < out.size(); ++i) out[i].total = sums[i].value();
    return out;
}

NamedAmounts wallet_balances(const std::vector<TransactionRow> &rows, const std::vector<std::string> &wallets,
                             const Rates &rates) {
    WalletBalances wb(wallets);
    for (const auto &r : rows) wb.apply(r, rates.to_ks(r.amount, r.currency));
    return wb.take();
}

NamedAmounts month_expense_by_category(const std::vector<TransactionRow> &rows, const std::string &month,
                                       const Rates &rates) {
    OrderedSums sums;
    for (const auto &r : rows)
        if (is_expense(r) && in_month(r, month)) sums.add(r.category, rates.to_ks(r.amount, r.currency));
    return sums.take();
}

std::vector<MonthlyTotal> monthly_totals(const std::vector<TransactionRow> &rows, const Rates &rates) {
    std::map<std::pair<std::string, std::string>, ExactSum> sums;  // (month, type), sorted as required
    for (const auto &r : rows) {
        // Rows without a valid year-month start are skipped rather than grouped under a bad key.
        if ((!is_income(r) && !is_expense(r)) || !valid_month_key(r.date)) continue;
        sums[{r.date.substr(0, 7), r.type}].add(rates.to_ks(r.amount, r.currency));
    }
    std::vector<MonthlyTotal> out;
    out.reserve(sums.size());
    for (const auto &[key, total] : sums) out.push_back({key.first, key.second, total.value()});
    return out;
}

namespace {

// This month's and last month's income and expense, and this month's
// spending by category; the rest of MonthComparison follows from them.
struct MonthSums {
    ExactTotals this_month, last_month;
    OrderedSums spent;

    void add(const TransactionRow &r, bool inc, double ks, const Period &p) {
        // A row in neither month is ignored; spending by category is kept only for this month.
        if (in_month(r, p.this_month)) {
            this_month.add(inc, ks);
            if (!inc) spent.add(r.category, ks);
        } else if (in_month(r, p.last_month)) {
            last_month.add(inc, ks);
        }
    }
    MonthComparison comparison(const NamedAmounts &spent_sums) const {
        return month_comparison_of(this_month.totals(), last_month.totals(), spent_sums);
    }
};

}  // namespace

MonthComparison month_comparison_of(const Totals &this_month, const Totals &last_month, const NamedAmounts &spent) {
    MonthComparison mc;
    mc.this_income = this_month.income;
    mc.this_expense = this_month.expense;
    mc.last_income = last_month.income;
    mc.last_expense = last_month.expense;
    mc.income_change = percent_change(mc.last_income, mc.this_income);
    mc.expense_change = percent_change(mc.last_expense, mc.this_expense);
    pick_top(spent, mc);
    return mc;
}

MonthComparison month_comparison(const std::vector<TransactionRow> &rows, const Period &p, const Rates &rates) {
    MonthSums m;
    for (const auto &r : rows)
        if (is_income(r) || is_expense(r)) m.add(r, is_income(r), rates.to_ks(r.amount, r.currency), p);
    return m.comparison(m.spent.take());
}

YearlyData yearly_data(const std::vector<TransactionRow> &rows, int year, const Rates &rates) {
    std::array<ExactSum, 12> income, expense;
    for (const auto &r : rows) {
        if (!is_income(r) && !is_expense(r)) continue;
        auto d = parse_app_date(r.date);
        // Rows that fail to parse or fall in another year are skipped; months 1 to 12 map to
        // indexes 0 to 11.
        if (!d || d->year != year) continue;
        (is_income(r) ? income : expense)[d->month - 1].add(rates.to_ks(r.amount, r.currency));
    }
    YearlyData y;
    for (int i = 0; i < 12; ++i) {
        y.income[i] = income[i].value();
        y.expense[i] = expense[i].value();
    }
    return y;
}

DashboardMetrics dashboard_metrics_from_rows(const std::vector<TransactionRow> &rows,
                                             const std::vector<std::string> &wallets, const Period &p,
                                             const Rates &rates) {
    WalletBalances wb(wallets);
    ExactTotals all, today;
    MonthSums month;
    for (const auto &r : rows) {
        double ks = rates.to_ks(r.amount, r.currency);
        // Wallet balances see every row, transfers included, before the income and expense filter
        // below.
        wb.apply(r, ks);
        bool inc = is_income(r), exp = is_expense(r);
        if (!inc && !exp) continue;
        all.add(inc, ks);
        if (r.date == p.today) today.add(inc, ks);
        month.add(r, inc, ks, p);
    }
    DashboardMetrics m;
    m.balance = all.totals();
    m.today = today.totals();
    m.spent_map = month.spent.take();
    // spent_map is taken once and passed in, so the top category comes from the same sums the
    // dashboard shows.
    m.insight = month.comparison(m.spent_map);
    // Copied from the comparison rather than summed a second time.
    m.month_income = m.insight.this_income;
    m.wallet_balances = wb.take();
    return m;
}

}  // namespace korvi
