#pragma once
// Builds a realistic ledger of n transactions in the current database.

#include <cstdint>

namespace korvi::bench {

// Mix: incomes, expenses and transfers across six wallets and four
// currencies over three years, plus budgets and debts.
void generate_ledger(int n, std::uint32_t seed = 42);

}  // namespace korvi::bench
