// The figures the report windows paint: badge shares, bar groups, and the
// yearly overview's summary and highlight lines.
#include <gtest/gtest.h>

#include "reports/report_figures.h"

using namespace korvi;

// Each share is 100 × amount / sum, rounded so that exact halves go to the even neighbour.
TEST(ReportFigures, SharePercentagesRoundHalvesToEven) {
    struct Case {
        NamedAmounts rows;
        std::vector<int> shares;
    };
    // The 5/195 and 7/193 pairs each add up to 200, so every share is an exact half, and together
    // they show rounding going both down and up to the even integer. An all-zero sum gives zeros
    // rather than dividing by zero, and no rows give no shares.
    const Case cases[] = {
        {{{"A", 50}, {"B", 30}, {"C", 20}}, {50, 30, 20}},
        {{{"A", 1}, {"B", 1}, {"C", 1}}, {33, 33, 33}},  // need not add up to 100
        {{{"A", 5}, {"B", 195}}, {2, 98}},               // 2.5 -> 2, 97.5 -> 98
        {{{"A", 7}, {"B", 193}}, {4, 96}},               // 3.5 -> 4, 96.5 -> 96
        {{{"A", 0}, {"B", 0}}, {0, 0}},                  // a sum of 0
        {{}, {}},
    };
    for (const auto &c : cases) EXPECT_EQ(share_percentages(c.rows), c.shares);
}

TEST(ReportFigures, TwoDecimalsWithCommaGroups) {
    // Rounding to two places happens before grouping, so 999.999 becomes 1000.00 and gains a comma
    // group; a negative sign stays in front of the digits.
    const std::pair<double, const char *> cases[] = {
        {0, "0.00"}, {152300, "152,300.00"}, {1234567.891, "1,234,567.89"}, {999.999, "1,000.00"}, {-1500.5, "-1,500.50"},
    };
    for (const auto &[v, text] : cases) EXPECT_EQ(format_two_decimals(v), text) << v;
}

TEST(ReportFigures, WalletGroupsByCharacterCodeWithEmptyAsCash) {
    const std::vector<WalletTotal> rows = {
        {"cash", "Income", 10}, {"KPay", "Expense", 5}, {"Cash", "Expense", 3}, {"", "Income", 7}, {"Cash", "Income", 1},
    };
    // Labels are sorted by character code, so "Cash" and "KPay" come before lowercase "cash",
    // which stays a group of its own. Cash income is 7 + 1 = 8.
    const BarGroups g = wallet_bar_groups(rows);
    EXPECT_EQ(g.labels, (std::vector<std::string>{"Cash", "KPay", "cash"}));
    EXPECT_EQ(g.income, (std::vector<double>{8, 0, 10}));  // the empty wallet adds to "Cash"
    EXPECT_EQ(g.expense, (std::vector<double>{3, 5, 0}));
}

TEST(ReportFigures, MonthGroupsAscendingWithoutFilling) {
    const std::vector<MonthlyTotal> rows = {
        {"2024-11", "Income", 4}, {"2023-01", "Expense", 2}, {"2024-11", "Expense", 1}, {"2024-02", "Income", 9},
    };
    // Only months that have rows appear, sorted as text, which for YYYY-MM is date order; a month
    // with only one kind of row gets 0 for the other.
    const BarGroups g = monthly_bar_groups(rows);
    EXPECT_EQ(g.labels, (std::vector<std::string>{"2023-01", "2024-02", "2024-11"}));
    EXPECT_EQ(g.income, (std::vector<double>{0, 9, 4}));
    EXPECT_EQ(g.expense, (std::vector<double>{2, 0, 1}));
}

TEST(ReportFigures, YearlyLinesForTheWorkedYears) {
    struct Case {
        const char *what;
        YearlyData data;
        std::string summary, highlight;
    };
    // Month indices count from 0, so index 2 is March and index 6 is July.
    YearlyData march_july;
    march_july.income[2] = 100000;
    march_july.expense[6] = 40000;
    YearlyData all_expense;
    for (int m = 0; m < 12; ++m) all_expense.expense[m] = 1000 * (m + 1);
    // The best month has the highest net and ties go to the earliest, so empty February (0) wins
    // over March (0) and April (−200); January's −500 is the worst.
    YearlyData some_losses;
    some_losses.expense[0] = 500;
    some_losses.expense[3] = 200;  // February is the first empty month
    YearlyData balanced;
    // Every month nets 0, and in that case the highlight is the no-data line even though money is
    // recorded.
    for (int m = 0; m < 12; ++m) balanced.income[m] = balanced.expense[m] = 2500;
    // For expenses only, the totals are 1,000 + … + 12,000 = 78,000. The best month is the
    // smallest loss, January at −1,000, and the worst is December at −12,000.
    const Case cases[] = {
        {"income in March, expense in July", march_july,
         "Total income: 100,000 Ks   |   Total expense: 40,000 Ks   |   Net: 60,000 Ks",
         "💡 Best saving month: Mar (+100,000 Ks)   |   Worst month: Jul (-40,000 Ks)"},
        {"expenses only", all_expense,
         "Total income: 0 Ks   |   Total expense: 78,000 Ks   |   Net: -78,000 Ks",
         "💡 Best saving month: Jan (-1,000 Ks)   |   Worst month: Dec (-12,000 Ks)"},
        {"losses with empty months", some_losses,
         "Total income: 0 Ks   |   Total expense: 700 Ks   |   Net: -700 Ks",
         "💡 Best saving month: Feb (+0 Ks)   |   Worst month: Jan (-500 Ks)"},
        {"income equals expense", balanced,
         "Total income: 30,000 Ks   |   Total expense: 30,000 Ks   |   Net: 0 Ks", "No data for this year yet."},
        {"no transactions", YearlyData{}, "Total income: 0 Ks   |   Total expense: 0 Ks   |   Net: 0 Ks",
         "No data for this year yet."},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(yearly_summary_text(c.data), c.summary) << c.what;
        EXPECT_EQ(yearly_highlight_text(c.data), c.highlight) << c.what;
    }
}
