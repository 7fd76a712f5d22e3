#include "store/metrics.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include "store/dates.h"
#include "store/transfer.h"

namespace korvi {

namespace {

bool is_income(const TransactionRow &r) { return r.type == "Income"; }
bool is_expense(const TransactionRow &r) { return r.type == "Expense"; }
bool in_month(const TransactionRow &r, const std::string &month) {
    return !month.empty() && r.date.compare(0, month.size(), month) == 0;
}

// Accumulates amounts per name, remembering the order of first occurrence.
class OrderedSums {
public:
    void add(const std::string &name, double v) {
        auto [it, inserted] = index_.try_emplace(name, sums_.size());
        if (inserted) sums_.emplace_back(name, 0.0);
        sums_[it->second].second += v;
    }
    NamedAmounts take() { return std::move(sums_); }
    const NamedAmounts &sums() const { return sums_; }

private:
    std::unordered_map<std::string, size_t> index_;
    NamedAmounts sums_;
};

// Wallet balances: index by name for the wallets in the list, drop the rest.
class WalletBalances {
public:
    explicit WalletBalances(const std::vector<std::string> &wallets) {
        for (const auto &w : wallets) {
            if (index_.try_emplace(w, balances_.size()).second) balances_.emplace_back(w, 0.0);
        }
    }
    void add(const std::string &wallet, double v) {
        auto it = index_.find(wallet);
        if (it != index_.end()) balances_[it->second].second += v;
    }
    void apply(const TransactionRow &r, double ks) {
        if (is_income(r)) {
            add(r.wallet, ks);
        } else if (is_expense(r)) {
            add(r.wallet, -ks);
        } else if (r.type == "Transfer") {
            auto [from, to] = split_transfer_wallet(r.wallet);
            if (from && to) {
                add(*from, -ks);
                add(*to, ks);
            }
        }
    }
    NamedAmounts take() { return std::move(balances_); }

private:
    std::unordered_map<std::string, size_t> index_;
    NamedAmounts balances_;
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
        mc.top_category.reset();
        mc.top_amount = 0;
    }
}

bool valid_month_key(const std::string &date) {
    if (date.size() < 7 || date[4] != '-') return false;
    for (int i : {0, 1, 2, 3, 5, 6})
        if (date[i] < '0' || date[i] > '9') return false;
    int m = (date[5] - '0') * 10 + (date[6] - '0');
    return m >= 1 && m <= 12;
}

}  // namespace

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
    return std::round((new_value - old_value) / old_value * 100.0 * 10.0) / 10.0;
}

Totals balance_of(const std::vector<TransactionRow> &rows, const Rates &rates) {
    Totals t;
    for (const auto &r : rows) {
        if (is_income(r)) t.income += rates.to_ks(r.amount, r.currency);
        else if (is_expense(r)) t.expense += rates.to_ks(r.amount, r.currency);
    }
    t.balance = t.income - t.expense;
    return t;
}

Totals day_totals(const std::vector<TransactionRow> &rows, const std::string &day, const Rates &rates) {
    Totals t;
    for (const auto &r : rows) {
        if (r.date != day) continue;
        if (is_income(r)) t.income += rates.to_ks(r.amount, r.currency);
        else if (is_expense(r)) t.expense += rates.to_ks(r.amount, r.currency);
    }
    t.balance = t.income - t.expense;
    return t;
}

double month_income(const std::vector<TransactionRow> &rows, const std::string &month, const Rates &rates) {
    double sum = 0;
    for (const auto &r : rows)
        if (is_income(r) && in_month(r, month)) sum += rates.to_ks(r.amount, r.currency);
    return sum;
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
    std::stable_sort(out.begin(), out.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    return out;
}

std::vector<WalletTotal> wallet_totals(const std::vector<TransactionRow> &rows, const Rates &rates) {
    std::vector<WalletTotal> out;
    std::map<std::pair<std::string, std::string>, size_t> index;
    for (const auto &r : rows) {
        if (!is_income(r) && !is_expense(r)) continue;
        auto [it, inserted] = index.try_emplace({r.wallet, r.type}, out.size());
        if (inserted) out.push_back({r.wallet, r.type, 0.0});
        out[it->second].total += rates.to_ks(r.amount, r.currency);
    }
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
    std::map<std::pair<std::string, std::string>, double> sums;  // (month, type), sorted as required
    for (const auto &r : rows) {
        if ((!is_income(r) && !is_expense(r)) || !valid_month_key(r.date)) continue;
        sums[{r.date.substr(0, 7), r.type}] += rates.to_ks(r.amount, r.currency);
    }
    std::vector<MonthlyTotal> out;
    out.reserve(sums.size());
    for (const auto &[key, total] : sums) out.push_back({key.first, key.second, total});
    return out;
}

MonthComparison month_comparison(const std::vector<TransactionRow> &rows, const Period &p, const Rates &rates) {
    MonthComparison mc;
    OrderedSums spent;
    for (const auto &r : rows) {
        bool inc = is_income(r), exp = is_expense(r);
        if (!inc && !exp) continue;
        double ks = rates.to_ks(r.amount, r.currency);
        if (in_month(r, p.this_month)) {
            (inc ? mc.this_income : mc.this_expense) += ks;
            if (exp) spent.add(r.category, ks);
        } else if (in_month(r, p.last_month)) {
            (inc ? mc.last_income : mc.last_expense) += ks;
        }
    }
    mc.income_change = percent_change(mc.last_income, mc.this_income);
    mc.expense_change = percent_change(mc.last_expense, mc.this_expense);
    pick_top(spent.sums(), mc);
    return mc;
}

YearlyData yearly_data(const std::vector<TransactionRow> &rows, int year, const Rates &rates) {
    YearlyData y;
    for (const auto &r : rows) {
        if (!is_income(r) && !is_expense(r)) continue;
        auto d = parse_app_date(r.date);
        if (!d || d->year != year) continue;
        (is_income(r) ? y.income : y.expense)[d->month - 1] += rates.to_ks(r.amount, r.currency);
    }
    return y;
}

DashboardMetrics dashboard_metrics_from_rows(const std::vector<TransactionRow> &rows,
                                             const std::vector<std::string> &wallets, const Period &p,
                                             const Rates &rates) {
    DashboardMetrics m;
    WalletBalances wb(wallets);
    OrderedSums spent;
    MonthComparison &mc = m.insight;
    for (const auto &r : rows) {
        double ks = rates.to_ks(r.amount, r.currency);
        wb.apply(r, ks);
        bool inc = is_income(r), exp = is_expense(r);
        if (!inc && !exp) continue;
        (inc ? m.balance.income : m.balance.expense) += ks;
        if (r.date == p.today) (inc ? m.today.income : m.today.expense) += ks;
        if (in_month(r, p.this_month)) {
            (inc ? mc.this_income : mc.this_expense) += ks;
            if (exp) spent.add(r.category, ks);
        } else if (in_month(r, p.last_month)) {
            (inc ? mc.last_income : mc.last_expense) += ks;
        }
    }
    m.balance.balance = m.balance.income - m.balance.expense;
    m.today.balance = m.today.income - m.today.expense;
    m.month_income = mc.this_income;
    mc.income_change = percent_change(mc.last_income, mc.this_income);
    mc.expense_change = percent_change(mc.last_expense, mc.this_expense);
    pick_top(spent.sums(), mc);
    m.spent_map = spent.take();
    m.wallet_balances = wb.take();
    return m;
}

}  // namespace korvi
