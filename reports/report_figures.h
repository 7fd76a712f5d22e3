#pragma once
// What the report windows paint, computed from the store's answers: shares
// of the statistics list, the groups of the bar charts, and the yearly
// overview's lines. Pure: no Qt, no I/O.

#include <string>
#include <vector>

#include "store/metrics.h"
#include "store/records.h"

namespace korvi {

// Each row's share of the rows' sum in whole percent, exact halves to the
// even neighbour; all 0 when the sum is 0. Rounded one by one: they need not
// add up to 100.
std::vector<int> share_percentages(const NamedAmounts &rows);

// "152,300.00": comma groups and exactly two decimals.
std::string format_two_decimals(double value);

// Income and expense per group, the groups in the order they are drawn.
struct BarGroups {
    std::vector<std::string> labels;
    std::vector<double> income;
    std::vector<double> expense;
    bool operator==(const BarGroups &) const = default;
};
// By wallet, a missing or empty name counting as "Cash", in character-code order.
BarGroups wallet_bar_groups(const std::vector<WalletTotal> &rows);
// By month (YYYY-MM), ascending; only months that have data.
BarGroups monthly_bar_groups(const std::vector<MonthlyTotal> &rows);

// "Jan" .. "Dec".
extern const char *const MONTH_ABBREVIATIONS[12];

// "Total income: 100,000 Ks   |   Total expense: 40,000 Ks   |   Net: 60,000 Ks"
std::string yearly_summary_text(const YearlyData &data);
// The best and the worst month by net saving (the earliest wins a tie), or
// "No data for this year yet." when every month nets 0.
std::string yearly_highlight_text(const YearlyData &data);

}  // namespace korvi
