/*
 * Turns the store's totals into what the report windows show: percentage shares, bar-chart groups
 * and the yearly text lines. Both bar-group builders follow one pattern. add accumulates income
 * and expense per label in the order labels are first seen, keeping a std::map from label to slot.
 * sorted then walks that map to emit the groups in label order. The yearly texts read twelve
 * monthly slots of income and expense and pass every figure through format_amount.
 */
#include "reports/report_figures.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "store/money.h"

namespace korvi {

// Rows 1, 1, 1 sum to 3, and each becomes 33.33 → 33, so the list totals 99. Rows 1 and 7 give
// 12.5 → 12 and 87.5 → 88.
std::vector<int> share_percentages(const NamedAmounts &rows) {
    double sum = 0;
    for (const auto &r : rows) sum += r.second;
    std::vector<int> out;
    out.reserve(rows.size());
    // nearbyint in the default rounding mode takes exact halves to even.
    for (const auto &r : rows) out.push_back(sum != 0 ? int(std::nearbyint(r.second / sum * 100.0)) : 0);
    return out;
}

std::string format_two_decimals(double value) {
    // Infinity and NaN go to format_amount, since %.2f would print them without comma groups.
    if (!std::isfinite(value)) return format_amount(value);
    char buf[400];
    // The sign is dropped here and restored in front of the grouped digits, so the comma loop sees
    // digits only.
    std::snprintf(buf, sizeof buf, "%.2f", std::fabs(value));
    const std::string s(buf);
    const std::size_t dot = s.find('.');
    const std::string digits = s.substr(0, dot);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        out += digits[i];
        const std::size_t left = digits.size() - 1 - i;
        // left counts the digits still to come. For "152300", left is 3 after the '2', giving
        // "152,300".
        if (left > 0 && left % 3 == 0) out += ',';
    }
    // A value that rounds to zero, such as -0.004, prints as "0.00" and gets no minus.
    const bool negative = value < 0 && s != "0.00";
    return (negative ? "-" : "") + out + s.substr(dot);
}

namespace {

void add(BarGroups &g, std::map<std::string, std::size_t> &index, const std::string &label, const std::string &type,
         double total) {
    // try_emplace inserts only for an unseen label. Its slot is the current size, which keeps
    // labels, income and expense parallel.
    auto [it, inserted] = index.try_emplace(label, 0);
    if (inserted) {
        it->second = g.labels.size();
        g.labels.push_back(label);
        g.income.push_back(0);
        g.expense.push_back(0);
    }
    // Any other type still creates the group, with both totals left at 0.
    if (type == "Income") g.income[it->second] += total;
    else if (type == "Expense") g.expense[it->second] += total;
}

// The groups re-ordered by label: std::string compares by character code.
BarGroups sorted(const BarGroups &g, const std::map<std::string, std::size_t> &index) {
    BarGroups out;
    // The map yields labels in ascending order, each with its slot in g.
    for (const auto &[label, i] : index) {
        out.labels.push_back(label);
        out.income.push_back(g.income[i]);
        out.expense.push_back(g.expense[i]);
    }
    return out;
}

}  // namespace

BarGroups wallet_bar_groups(const std::vector<WalletTotal> &rows) {
    BarGroups g;
    std::map<std::string, std::size_t> index;
    // An empty wallet name merges with a wallet actually named "Cash".
    for (const auto &r : rows) add(g, index, r.wallet.empty() ? "Cash" : r.wallet, r.type, r.total);
    return sorted(g, index);
}

BarGroups monthly_bar_groups(const std::vector<MonthlyTotal> &rows) {
    BarGroups g;
    std::map<std::string, std::size_t> index;
    // Months sort as text, which is chronological for zero-padded YYYY-MM labels.
    for (const auto &r : rows) add(g, index, r.month, r.type, r.total);
    return sorted(g, index);
}

const char *const MONTH_ABBREVIATIONS[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string yearly_summary_text(const YearlyData &data) {
    double income = 0, expense = 0;
    for (int m = 0; m < 12; ++m) {
        income += data.income[m];
        expense += data.expense[m];
    }
    return "Total income: " + format_amount(income) + " Ks   |   Total expense: " + format_amount(expense) +
           " Ks   |   Net: " + format_amount(income - expense) + " Ks";
}

std::string yearly_highlight_text(const YearlyData &data) {
    double net[12];
    bool any = false;
    for (int m = 0; m < 12; ++m) {
        net[m] = data.income[m] - data.expense[m];
        // any stays false only when every month nets exactly 0, which includes a year whose income
        // equals its expense in each month.
        any = any || net[m] != 0;
    }
    if (!any) return "No data for this year yet.";
    int best = 0, worst = 0;
    for (int m = 1; m < 12; ++m) {  // strict comparisons: the earliest month wins a tie
        if (net[m] > net[best]) best = m;
        if (net[m] < net[worst]) worst = m;
    }
    // format_amount writes the minus sign itself; "+" only for zero or more.
    const std::string best_net = (net[best] >= 0 ? "+" : "") + format_amount(net[best]);
    // The worst month gets no "+", so a positive worst net shows as a bare number.
    return std::string("💡 Best saving month: ") + MONTH_ABBREVIATIONS[best] + " (" + best_net +
           " Ks)   |   Worst month: " + MONTH_ABBREVIATIONS[worst] + " (" + format_amount(net[worst]) + " Ks)";
}

}  // namespace korvi
