#pragma once
// Realistic ledgers for the benchmarks, generated once per run, and the
// yardsticks every target is measured against: the reference read (every
// transaction row through the store's database layer) and its floor (the
// same rows built by a bare SQLite loop).

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace korvi::bench {

// Adds n transactions to the current database in one write transaction, plus
// budgets and debts. Mix: incomes, expenses and transfers across six wallets
// and four currencies over three years. Any change log the inserts left is
// emptied, so the ledger looks as if it had been opened fresh.
void generate_ledger(int n, std::uint32_t seed = 42);

// The reference read: every transaction row into a vector of rows, through
// the store's database layer.
std::size_t plain_read();

// The floor: the same rows built by a bare sqlite3_prepare_v2 / sqlite3_step /
// sqlite3_column_* loop on the C API.
std::size_t floor_read();

inline double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Wall time of one call, in milliseconds.
template <typename Fn>
double time_ms(Fn fn) {
    auto a = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(fn());
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count();
}

// Median wall time of `reps` calls, in milliseconds.
template <typename Fn>
double median_ms(Fn fn, int reps) {
    std::vector<double> t;
    for (int i = 0; i < reps; ++i) t.push_back(time_ms(fn));
    return median(t);
}

// Makes freed memory stay with the process (no mmap'd blocks, no trimming
// of the heap), so that a read after a throw-away read really is warm: with
// the allocator's defaults every vector of rows above 32 MB is mapped anew
// and pays a page fault per page on every read. Call it first in main() of a
// benchmark that times anything; never where resident memory is measured.
void keep_freed_memory();

// Both yardsticks of the current database: the reference read and its floor,
// each warm (one throw-away read first, so the allocator's first-touch page
// faults and a cold page cache are not part of it) and the median of `reps`
// (at least five) reads, the two alternating so a noisy neighbour slows both
// alike.
struct ReadBaseline {
    double plain_ms = 0;
    double floor_ms = 0;
};
ReadBaseline measure_reads(int reps = 5);

// The same with the reads interleaved with a benchmark's own step: warm()
// once, then add() before each step.
class ReadSamples {
public:
    void warm() const;  // one throw-away read of each
    void add();         // one timed reference read and one timed floor read
    ReadBaseline medians() const;

private:
    std::vector<double> m_plain;
    std::vector<double> m_floor;
};

// Sets the counters rows, plain_ms and floor_ms.
void report_reads(benchmark::State &state, int rows, const ReadBaseline &reads);

// A ledger of n transactions in an application-data folder of its own,
// copied from the one generated for that size in this run (each size is
// generated once per process), so a benchmark that changes it changes only
// its copy.
class LedgerCopy {
public:
    explicit LedgerCopy(int n);
    // Points APPDATA (and the store's paths) at this copy.
    void use() const;
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

// The folder holding the generated ledger of n transactions (made on first
// use, kept until the process ends). Do not change it: copy it.
QString generated_ledger(int n);

}  // namespace korvi::bench
