// The local full refresh against one plain read of every transaction row.
//
// ratio = (everything the dashboard refresh needs) / (one plain read of all
// rows), both timed in the same run on the same database. Target: <= 2 at
// 100,000 rows.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/ledger_generator.h"
#include "store/db.h"
#include "store/ledger.h"
#include "store/local_backend.h"
#include "store/paths.h"
#include "store/rates.h"
#include "store/schema.h"

namespace {

using korvi::bench::median_ms;
using korvi::bench::plain_read;

using Clock = std::chrono::steady_clock;

void BM_FullRefreshVsPlainRead(benchmark::State &state) {
    const int n = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    qputenv("APPDATA", dir.path().toUtf8());
    korvi::init_app_paths();
    korvi::init_db();
    korvi::bench::generate_ledger(n);
    korvi::clear_rate_cache();
    const int reps = n >= 100000 ? 5 : 15;
    double plain = 0, refresh = 0;
    for (auto _ : state) {
        plain = median_ms(plain_read, reps);
        refresh = median_ms([] { return korvi::load_dashboard_snapshot().rows.size(); }, reps);
        state.SetIterationTime((plain + refresh) / 1000.0);
    }
    state.counters["rows"] = n;
    state.counters["plain_ms"] = plain;
    state.counters["refresh_ms"] = refresh;
    state.counters["refresh_per_read"] = refresh / plain;
    // The bound holds at 100,000 rows; smaller ledgers are dominated by the
    // fixed cost of the few small list queries.
    if (n >= 100000) {
        state.counters["ratio"] = refresh / plain;
        state.counters["target"] = 2.0;
    }
}

}  // namespace

BENCHMARK(BM_FullRefreshVsPlainRead)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
