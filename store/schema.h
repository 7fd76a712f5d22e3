#pragma once
// The ledger's schema, migrations, first-run seeds and the per-start
// renumbering of category order.

#include <array>

namespace korvi {

inline constexpr std::array<const char *, 6> WALLETS = {"Cash", "KPay", "AYAPay", "CBPay", "WavePay", "Banking"};
inline constexpr std::array<const char *, 3> CATEGORIES_INCOME = {"Salary", "Bonus", "Other Income"};
inline constexpr std::array<const char *, 6> CATEGORIES_EXPENSE = {"Food",     "Transport", "Rent",
                                                                    "Utilities", "Shopping", "Other Expense"};

// Creates or migrates tracker.db, seeds it and renumbers category order.
void init_db();

}  // namespace korvi
