// Resident memory of the main window on a large ledger.
//
// Each figure comes from a process of its own (this binary started again
// with --measure), which builds one window on one ledger, shows it, lets the
// first refresh paint and grabs it, then reads VmRSS and VmHWM from
// /proc/self/status; so no other ledger, generator or benchmark of this run
// counts.
//   rss_mb           resident memory after the first paint
//   hwm_mb           the peak resident memory until then
//   empty_rss_mb     the same window on an empty ledger
//   mb_per_100k      (rss_mb - empty_rss_mb) per 100,000 rows
// Target: rss_mb under 400 MB at 1,000,000 rows (ratio = rss_mb, target = 400).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/error_guard.h"
#include "app/look.h"
#include "bench/ledger_generator.h"
#include "ui/main_window.h"

namespace {

// One field of /proc/self/status ("VmRSS:"), in MB.
double status_mb(const std::string &field) {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == field) {
            double kb = 0;
            status >> kb;
            return kb / 1024.0;
        }
        status.ignore(1 << 10, '\n');
    }
    return -1;
}

// The child: one window on the ledger APPDATA points at.
int measure(int argc, char **argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    korvi::KorviApplication app(argc, argv);
    korvi::install_look();
    korvi::KorviWallet w;
    w.resize(1100, 900);
    w.show();
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(w.grab().toImage().width());
    std::printf("%.1f %.1f\n", status_mb("VmRSS:"), status_mb("VmHWM:"));
    return 0;
}

struct Resident {
    double rss_mb = 0;
    double hwm_mb = 0;
};

// Starts the child on a copy of the generated ledger of n rows.
Resident window_resident(int n) {
    static std::map<int, Resident> measured;
    if (auto it = measured.find(n); it != measured.end()) return it->second;
    const korvi::bench::LedgerCopy ledger(n);
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), {"--measure"});
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        throw std::runtime_error("the measuring process failed: " + p.readAllStandardError().toStdString());
    const QStringList f = QString::fromUtf8(p.readAllStandardOutput()).split(' ', Qt::SkipEmptyParts);
    if (f.size() != 2) throw std::runtime_error("the measuring process printed no figures");
    return measured[n] = {f[0].toDouble(), f[1].toDouble()};
}

void BM_WindowResidentMemory(benchmark::State &state) {
    const int n = static_cast<int>(state.range(0));
    Resident empty, full;
    for (auto _ : state) {
        empty = window_resident(0);
        full = window_resident(n);
        state.SetIterationTime(0.001);
    }
    state.counters["rows"] = n;
    state.counters["rss_mb"] = full.rss_mb;
    state.counters["hwm_mb"] = full.hwm_mb;
    state.counters["empty_rss_mb"] = empty.rss_mb;
    state.counters["mb_per_100k"] = (full.rss_mb - empty.rss_mb) / (n / 100000.0);
    if (n >= 1000000) {
        state.counters["ratio"] = full.rss_mb;  // MB
        state.counters["target"] = 400;
    }
}

}  // namespace

BENCHMARK(BM_WindowResidentMemory)->Arg(100000)->Arg(1000000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    if (argc == 2 && std::string(argv[1]) == "--measure") return measure(argc, argv);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
