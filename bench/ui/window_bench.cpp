// The main window against the reference read of every transaction row.
//
// Every ratio divides by the reference read of the same ledger in the same
// run (every row through the store's database layer into a vector of rows),
// measured warm (one throw-away read first) as the median of at least five
// reads interleaved with the step measured. Beside it each line reports
// floor_ms: the same rows built by a bare sqlite3_step loop, the least any
// read of the rows can cost, measured alongside.
//
// (a) first complete paint: the window built, shown, refreshed once and
//     grabbed; ratio = that / (the same with an empty ledger + one reference
//     read). Target: <= 1.5 at 100,000 and at 1,000,000 rows.
// (b) refresh after one change: add_transaction, then refresh_all() is timed;
//     ratio = refresh / reference read. Target: <= 0.1 at 100,000 rows and
//     <= 0.02 at 1,000,000 (its cost must not grow with the ledger).
//     repaint_ms adds the repaint of the window the refresh causes.
// (c) one search keystroke: filter + sort + repaint of the visible rows;
//     ratio = that / reference read. Target: <= 0.5 at 100,000 and 1,000,000.
// (d) one heading click (a mouse click on the table's heading): sort +
//     repaint; ratio = that / reference read. Target: <= 0.5 at 100,000 and
//     1,000,000.
// Each size is generated once per run; each benchmark works on a copy.
// Resident memory is measured apart, in memory_bench.
#include <benchmark/benchmark.h>

#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTableView>
#include <memory>
#include <vector>

#include "app/error_guard.h"
#include "app/look.h"
#include "bench/ledger_generator.h"
#include "store/ledger.h"
#include "store/ledger_state.h"
#include "ui/main/filter_bar.h"
#include "ui/main_window.h"

namespace {

using korvi::bench::LedgerCopy;
using korvi::bench::median;
using korvi::bench::ReadSamples;
using korvi::bench::time_ms;

// Fewer repetitions where one costs seconds; never fewer than five.
int reps_for(int n, int small) { return n >= 1000000 ? 5 : small; }

// Milliseconds until the window is built, shown, refreshed and painted once;
// its teardown is not part of the figure.
double first_paint_ms() {
    std::unique_ptr<korvi::KorviWallet> w;
    const double ms = time_ms([&] {
        w = std::make_unique<korvi::KorviWallet>();
        w->resize(1100, 900);
        w->show();
        QCoreApplication::processEvents();
        return w->grab().toImage().width();
    });
    w.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return ms;
}

void BM_FirstPaint(benchmark::State &state) {
    const int n = static_cast<int>(state.range(0));
    const LedgerCopy empty(0), full(n);
    const int reps = reps_for(n, 7);
    korvi::bench::ReadBaseline reads;
    double window_ms = 0, empty_ms = 0, snapshot_ms = 0;
    for (auto _ : state) {
        // One throw-away run of each part, then the parts interleaved, so a
        // noisy neighbour slows them alike.
        full.use();
        ReadSamples samples;
        samples.warm();
        first_paint_ms();
        empty.use();
        first_paint_ms();
        std::vector<double> window, bare, snap;
        for (int i = 0; i < reps; ++i) {
            full.use();
            samples.add();
            // At a million rows it would add half a minute to the run.
            if (n < 1000000) snap.push_back(time_ms([] { return korvi::load_dashboard_snapshot().rows.size(); }));
            window.push_back(first_paint_ms());
            empty.use();
            bare.push_back(first_paint_ms());
        }
        reads = samples.medians();
        window_ms = median(window);
        empty_ms = median(bare);
        snapshot_ms = median(snap);
        state.SetIterationTime(window_ms / 1000.0);
    }
    korvi::bench::report_reads(state, n, reads);
    state.counters["window_ms"] = window_ms;
    state.counters["empty_window_ms"] = empty_ms;
    if (snapshot_ms > 0) state.counters["snapshot_ms"] = snapshot_ms;  // the store's full read with every figure
    if (n >= 100000) {
        state.counters["ratio"] = window_ms / (empty_ms + reads.plain_ms);
        state.counters["target"] = 1.5;
    }
}

void BM_RefreshAfterChange(benchmark::State &state) {
    const int n = static_cast<int>(state.range(0));
    const LedgerCopy full(n);
    const int reps = reps_for(n, 11);
    korvi::KorviWallet w;
    w.resize(1100, 900);
    w.show();
    QCoreApplication::processEvents();
    korvi::bench::ReadBaseline reads;
    double refresh_ms = 0, repaint_ms = 0;
    for (auto _ : state) {
        ReadSamples samples;
        samples.warm();
        std::vector<double> refresh, repaint;
        std::uint64_t full_reads = 0, change_reads = 0;
        // The first round is thrown away, as for the reads.
        for (int i = 0; i <= reps; ++i) {
            if (i == 1) {
                full_reads = korvi::ledger_state().full_reads();
                change_reads = korvi::ledger_state().change_reads();
            }
            if (i > 0) samples.add();
            korvi::add_transaction("2024-03-15", "Expense", "Food", 1000 + i, std::nullopt, "Cash");
            const double r = time_ms([&] {
                w.refresh_all();
                return 0;
            });
            const double p = time_ms([&] {
                w.repaint();
                return 0;
            });
            if (i == 0) continue;
            refresh.push_back(r);
            repaint.push_back(r + p);
        }
        reads = samples.medians();
        refresh_ms = median(refresh);
        repaint_ms = median(repaint);
        // How the in-memory ledger served the timed refreshes: full reads
        // and change-only reads (both zero if the window does not use it).
        state.counters["full_reads"] = static_cast<double>(korvi::ledger_state().full_reads() - full_reads);
        state.counters["change_reads"] = static_cast<double>(korvi::ledger_state().change_reads() - change_reads);
        state.SetIterationTime(refresh_ms / 1000.0);
    }
    korvi::bench::report_reads(state, n, reads);
    state.counters["refresh_ms"] = refresh_ms;
    state.counters["repaint_ms"] = repaint_ms;
    if (n >= 1000000) {
        state.counters["ratio"] = refresh_ms / reads.plain_ms;
        state.counters["target"] = 0.02;
    } else if (n >= 100000) {
        state.counters["ratio"] = refresh_ms / reads.plain_ms;
        state.counters["target"] = 0.1;
    }
}

// The list's widgets, found by name once so that no lookup is timed.
struct ListParts {
    QLineEdit *search;
    korvi::FilterBar *filter_bar;
    QTableView *table;
};

// A left click in the middle of the heading whose text starts with `name`.
void click_heading(QTableView *table, const QString &name) {
    QHeaderView *h = table->horizontalHeader();
    for (int s = 0; s < h->count(); ++s) {
        if (h->isSectionHidden(s) ||
            !table->model()->headerData(s, Qt::Horizontal).toString().startsWith(name))
            continue;
        const QPointF at(h->sectionViewportPosition(s) + h->sectionSize(s) / 2, h->height() / 2);
        const QPointF global = h->viewport()->mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(h->viewport(), &press);
        QCoreApplication::sendEvent(h->viewport(), &release);
        return;
    }
    throw std::runtime_error("no heading " + name.toStdString());
}

// Times `step` followed by a synchronous repaint of the table's viewport,
// interleaved with the reference reads.
template <typename Step>
void list_bench(benchmark::State &state, Step step) {
    const int n = static_cast<int>(state.range(0));
    const LedgerCopy full(n);
    const int reps = reps_for(n, 9);
    korvi::KorviWallet w;
    w.resize(1100, 900);
    w.show();
    QCoreApplication::processEvents();
    const ListParts parts{w.findChild<QLineEdit *>("search_entry"), w.findChild<korvi::FilterBar *>("filter_bar"),
                          w.findChild<QTableView *>("tx_table")};
    if (!parts.search || !parts.filter_bar || !parts.table) throw std::runtime_error("the list's widgets are missing");
    korvi::bench::ReadBaseline reads;
    double step_ms = 0;
    auto timed_step = [&](int i) {
        return time_ms([&] {
            step(parts, i);
            parts.table->viewport()->repaint();
            return 0;
        });
    };
    for (auto _ : state) {
        ReadSamples samples;
        samples.warm();
        timed_step(-1);
        std::vector<double> t;
        for (int i = 0; i < reps; ++i) {
            samples.add();
            t.push_back(timed_step(i));
        }
        step_ms = median(t);
        reads = samples.medians();
        state.SetIterationTime(step_ms / 1000.0);
    }
    korvi::bench::report_reads(state, n, reads);
    state.counters["step_ms"] = step_ms;
    if (n >= 100000) {
        state.counters["ratio"] = step_ms / reads.plain_ms;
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
    list_bench(state, [](const ListParts &p, int i) {
        click_heading(p.table, i % 3 ? QStringLiteral("Amount") : QStringLiteral("Category"));
    });
}

}  // namespace

BENCHMARK(BM_SearchKeystroke)->Arg(1000)->Arg(100000)->Arg(1000000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeadingClick)->Arg(1000)->Arg(100000)->Arg(1000000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstPaint)->Arg(1000)->Arg(100000)->Arg(1000000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshAfterChange)->Arg(1000)->Arg(100000)->Arg(1000000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    korvi::bench::keep_freed_memory();
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    korvi::KorviApplication app(argc, argv);
    korvi::install_look();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
