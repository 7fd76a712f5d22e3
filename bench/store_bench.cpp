// The local full refresh against the reference read of every transaction row.
//
// ratio = (everything the dashboard refresh needs, load_dashboard_snapshot)
// / (the reference read: every row through the store's database layer),
// both warm (one throw-away run first) and the median of nine interleaved
// runs at 100,000 rows, timed in the same run on the same database.
// Target: <= 2 at 100,000 rows. Beside it: floor_ms, the same rows built by
// a bare sqlite3_step loop.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <vector>

#include "bench/ledger_generator.h"
#include "store/ledger.h"

namespace {

std::size_t full_refresh() { return korvi::load_dashboard_snapshot().rows.size(); }

void BM_FullRefreshVsPlainRead(benchmark::State &state) {
    const int n = static_cast<int>(state.range(0));
    const korvi::bench::LedgerCopy ledger(n);
    const int reps = n >= 100000 ? 9 : 15;
    korvi::bench::ReadBaseline reads;
    double refresh = 0;
    for (auto _ : state) {
        // One throw-away run of each, then the three interleaved, so a noisy
        // neighbour slows them alike.
        korvi::bench::ReadSamples samples;
        samples.warm();
        full_refresh();
        std::vector<double> t;
        for (int i = 0; i < reps; ++i) {
            samples.add();
            t.push_back(korvi::bench::time_ms(full_refresh));
        }
        reads = samples.medians();
        refresh = korvi::bench::median(t);
        state.SetIterationTime(refresh / 1000.0);
    }
    korvi::bench::report_reads(state, n, reads);
    state.counters["refresh_ms"] = refresh;
    state.counters["refresh_per_read"] = refresh / reads.plain_ms;
    // The bound holds at 100,000 rows; smaller ledgers are dominated by the
    // fixed cost of the few small list queries.
    if (n >= 100000) {
        state.counters["ratio"] = refresh / reads.plain_ms;
        state.counters["target"] = 2.0;
    }
}

}  // namespace

BENCHMARK(BM_FullRefreshVsPlainRead)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    korvi::bench::keep_freed_memory();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
