#pragma once
// Builds a realistic ledger of n transactions in the current database.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

namespace korvi::bench {

// Mix: incomes, expenses and transfers across six wallets and four
// currencies over three years, plus budgets and debts.
void generate_ledger(int n, std::uint32_t seed = 42);

// The yardstick of the targets: one plain read of every transaction row.
std::size_t plain_read();

// Median wall time of `reps` calls, in milliseconds.
template <typename Fn>
double median_ms(Fn fn, int reps) {
    std::vector<double> t;
    for (int i = 0; i < reps; ++i) {
        auto a = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(fn());
        t.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count());
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

}  // namespace korvi::bench
