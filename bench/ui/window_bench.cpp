// The main window against plain reads of every transaction row.
//
// (a) first paint: construct the window, show it and let the first full
//     refresh paint; ratio = that time / (the same with an empty ledger + one
//     plain read of all rows). Target: <= 1.5 at 100,000 rows.
// (b) one refresh_all after a change; ratio = refresh / one plain read.
//     Target: <= 2 at 100,000 rows.
// (c) one search keystroke at 100,000 rows: filter + sort + repaint of the
//     visible rows; ratio = that / one plain read. Target: <= 0.5.
// (d) one heading click: sort + repaint; ratio = that / one plain read.
//     Target: <= 0.5.
// All parts are timed in the same run.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "app/error_guard.h"
#include "app/look.h"
#include "ui/main_window.h"
#include "ui/main/filter_bar.h"
#include "ui/main/transaction_list.h"
#include "ui/main/transaction_table.h"
#include <QLineEdit>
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

// One ledger in its own application-data folder.
struct Ledger {
    QTemporaryDir dir;
    explicit Ledger(int n) {
        use();
        korvi::init_db();
        if (n > 0) korvi::bench::generate_ledger(n);
    }
    void use() {
        qputenv("APPDATA", dir.path().toUtf8());
        korvi::init_app_paths();
        korvi::clear_rate_cache();
    }
};

// Milliseconds until the window is built, shown, refreshed and painted once;
// its teardown is not part of the figure.
double first_paint_ms() {
    auto a = Clock::now();
    auto w = std::make_unique<korvi::KorviWallet>();
    w->resize(1100, 900);
    w->show();
    QCoreApplication::processEvents();
    QImage img = w->grab().toImage();
    benchmark::DoNotOptimize(img.width());
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - a).count();
    w.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return ms;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_FirstPaint(benchmark::State &state) {
    const int n = static_cast<int>(state.range(0));
    Ledger empty(0), full(n);
    const int reps = n >= 100000 ? 7 : 11;
    double window_ms = 0, empty_ms = 0, plain_ms = 0, snapshot_ms = 0;
    for (auto _ : state) {
        // Interleaved, so a noisy neighbour slows all three parts alike.
        std::vector<double> plain, window, bare, snap;
        for (int i = 0; i < reps; ++i) {
            full.use();
            plain.push_back(median_ms(plain_read, 1));
            snap.push_back(median_ms([] { return korvi::load_dashboard_snapshot().rows.size(); }, 1));
            window.push_back(first_paint_ms());
            empty.use();
            bare.push_back(first_paint_ms());
        }
        plain_ms = median(plain);
        window_ms = median(window);
        empty_ms = median(bare);
        snapshot_ms = median(snap);
        state.SetIterationTime(window_ms / 1000.0);
    }
    state.counters["rows"] = n;
    state.counters["window_ms"] = window_ms;
    state.counters["empty_window_ms"] = empty_ms;
    state.counters["plain_ms"] = plain_ms;
    state.counters["snapshot_ms"] = snapshot_ms;  // the store's one read with every figure
    if (n >= 100000) {
        state.counters["ratio"] = window_ms / (empty_ms + plain_ms);
        state.counters["target"] = 1.5;
    }
}

void BM_RefreshAfterChange(benchmark::State &state) {
    const int n = static_cast<int>(state.range(0));
    Ledger full(n);
    const int reps = n >= 100000 ? 5 : 11;
    korvi::KorviWallet w;
    w.show();
    QCoreApplication::processEvents();
    double refresh_ms = 0, plain_ms = 0, snapshot_ms = 0;
    for (auto _ : state) {
        plain_ms = median_ms(plain_read, reps);
        std::vector<double> t;
        for (int i = 0; i < reps; ++i) {
            korvi::add_transaction("2024-03-15", "Expense", "Food", 1000 + i, std::nullopt, "Cash");
            auto a = Clock::now();
            w.refresh_all();
            t.push_back(std::chrono::duration<double, std::milli>(Clock::now() - a).count());
        }
        std::sort(t.begin(), t.end());
        refresh_ms = t[t.size() / 2];
        snapshot_ms = median_ms([] { return korvi::load_dashboard_snapshot().rows.size(); }, reps);
        state.SetIterationTime(refresh_ms / 1000.0);
    }
    state.counters["rows"] = n;
    state.counters["refresh_ms"] = refresh_ms;
    state.counters["snapshot_ms"] = snapshot_ms;  // the store's share of the refresh
    state.counters["plain_ms"] = plain_ms;
    if (n >= 100000) {
        state.counters["ratio"] = refresh_ms / plain_ms;
        state.counters["target"] = 2.0;
    }
}

// The list's widgets, found once so that no lookup is timed.
struct ListParts {
    QLineEdit *search;
    korvi::FilterBar *filter_bar;
    korvi::TransactionList *list;
    korvi::TransactionTable *table;
};

// Times `step` followed by a synchronous repaint of the table's viewport.
template <typename Step>
void list_bench(benchmark::State &state, Step step) {
    const int n = static_cast<int>(state.range(0));
    Ledger full(n);
    const int reps = 9;
    korvi::KorviWallet w;
    w.resize(1100, 900);
    w.show();
    QCoreApplication::processEvents();
    const ListParts parts{w.findChild<QLineEdit *>("search_entry"), w.findChild<korvi::FilterBar *>("filter_bar"),
                          w.findChild<korvi::TransactionList *>("transaction_list"),
                          w.findChild<korvi::TransactionTable *>("tx_table")};
    double step_ms = 0, plain_ms = 0;
    for (auto _ : state) {
        std::vector<double> plain, t;
        for (int i = 0; i < reps; ++i) {
            plain.push_back(median_ms(plain_read, 1));
            auto a = Clock::now();
            step(parts, i);
            parts.table->viewport()->repaint();
            t.push_back(std::chrono::duration<double, std::milli>(Clock::now() - a).count());
        }
        step_ms = median(t);
        plain_ms = median(plain);
        state.SetIterationTime(step_ms / 1000.0);
    }
    state.counters["rows"] = n;
    state.counters["step_ms"] = step_ms;
    state.counters["plain_ms"] = plain_ms;
    if (n >= 100000) {
        state.counters["ratio"] = step_ms / plain_ms;
        state.counters["target"] = 0.5;
    }
}

void BM_SearchKeystroke(benchmark::State &state) {
    list_bench(state, [](const ListParts &p, int i) {
        // What the debounce runs after one more letter.
        p.search->setText(i % 2 ? QStringLiteral("lu") : QStringLiteral("l"));
        p.filter_bar->apply_filter(false);
    });
}

void BM_HeadingClick(benchmark::State &state) {
    list_bench(state, [](const ListParts &p, int i) { p.list->on_sort_column(i % 3 ? "Amount" : "Category"); });
}

}  // namespace

BENCHMARK(BM_SearchKeystroke)->Arg(1000)->Arg(100000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeadingClick)->Arg(1000)->Arg(100000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstPaint)->Arg(1000)->Arg(100000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshAfterChange)->Arg(1000)->Arg(100000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    korvi::KorviApplication app(argc, argv);
    korvi::install_look();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
