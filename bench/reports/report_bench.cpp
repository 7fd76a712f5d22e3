// The report files over a 100,000-row ledger, each against its yardstick,
// timed in the same run on the same database.
//
// Excel export (reading every row, mapping, totals, writing):
//   vs openpyxl writing the same rows and cells         target ratio <= 0.2 (5x faster)
//   vs libxlsxwriter writing the same cells from memory  target ratio <= 1.5
//   peak resident memory during the export               target <= 100 MB
// PDF report over 24 months (reading, figures, document):
//   vs one reference read of all rows (warm, the median of seven) plus the
//   same document written from figures already made     target ratio <= 2
//   beside it floor_ms: the same rows built by a bare sqlite3_step loop
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "bench/ledger_generator.h"
#include "reports/excel_workbook.h"
#include "reports/pdf_period.h"
#include "reports/pdf_report.h"
#include "store/clock.h"
#include "store/dates.h"
#include "store/ledger.h"
#include "store/metrics.h"
#include "store/paths.h"
#include "store/rates.h"
#include "store/schema.h"

namespace {

using korvi::bench::median_ms;
constexpr int ROWS = 100000;

// One ledger for the whole run, in a folder of its own.
struct Ledger {
    QTemporaryDir dir;
    Ledger() {
        qputenv("APPDATA", dir.path().toUtf8());
        korvi::init_app_paths();
        korvi::init_db();
        korvi::bench::generate_ledger(ROWS);
        korvi::clear_rate_cache();
    }
    QString file(const char *name) const { return dir.filePath(name); }
};
Ledger &ledger() {
    static Ledger l;
    return l;
}

double our_excel_export(const QString &path) {
    const auto rows = korvi::get_all_transactions();
    korvi::write_transactions_workbook(path.toStdString(), rows, korvi::current_rates());
    return double(rows.size());
}

// The same cells as the export, already made: what the writer alone costs.
struct Cell {
    bool number;
    double value;
    std::string text;
};
std::vector<std::vector<Cell>> export_cells(const std::vector<korvi::TransactionRow> &rows) {
    std::vector<std::vector<Cell>> out;
    out.push_back({});
    for (const char *h : {"ID", "Date", "Type", "Category", "Wallet", "Amount", "Currency", "Note", "Entered at"})
        out.back().push_back({false, 0, h});
    for (const auto &r : rows)
        out.push_back({{true, double(r.id), {}},
                       {false, 0, korvi::to_display_date(r.date)},
                       {false, 0, r.type},
                       {false, 0, r.category},
                       {false, 0, r.wallet},
                       {true, r.amount, {}},
                       {false, 0, r.currency.value_or("")},
                       {false, 0, r.note.value_or("")},
                       {false, 0, r.created_at.value_or("")}});
    const auto t = korvi::balance_of(rows, korvi::current_rates());
    out.push_back({});
    for (auto [label, v] : {std::pair{"Total Income", t.income}, {"Total Expense", t.expense}, {"Balance", t.balance}})
        out.push_back({{false, 0, ""}, {false, 0, ""}, {false, 0, ""}, {false, 0, ""}, {false, 0, label}, {true, v, {}}});
    return out;
}

double raw_libxlsxwriter(const QString &path, const std::vector<std::vector<Cell>> &cells) {
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook *wb = workbook_new_opt(path.toStdString().c_str(), &options);
    lxw_worksheet *ws = workbook_add_worksheet(wb, "Transactions");
    for (lxw_row_t r = 0; r < cells.size(); ++r)
        for (lxw_col_t c = 0; c < cells[r].size(); ++c) {
            const Cell &cell = cells[r][c];
            if (cell.number) worksheet_write_number(ws, r, c, cell.value, nullptr);
            else if (!cell.text.empty()) worksheet_write_string(ws, r, c, cell.text.c_str(), nullptr);
        }
    workbook_close(wb);
    return double(cells.size());
}

// Peak resident memory of this process, in MB (Linux).
double peak_rss_mb() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:") {
            double kb = 0;
            status >> kb;
            return kb / 1024.0;
        }
        status.ignore(1 << 10, '\n');
    }
    return -1;
}

void BM_ExcelExportVsOpenpyxl(benchmark::State &state) {
    Ledger &l = ledger();
    // openpyxl gets the same cells as plain JSON values.
    const auto cells = export_cells(korvi::get_all_transactions());
    QJsonArray rows;
    for (const auto &row : cells) {
        QJsonArray r;
        for (const auto &c : row) r.append(c.number ? QJsonValue(c.value) : c.text.empty() ? QJsonValue() : QJsonValue(QString::fromStdString(c.text)));
        rows.append(r);
    }
    QFile json(l.file("rows.json"));
    json.open(QIODevice::WriteOnly);
    json.write(QJsonDocument(rows).toJson(QJsonDocument::Compact));
    json.close();
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        ours = median_ms([&] { return our_excel_export(l.file("ours.xlsx")); }, 3);
        QProcess p;
        p.start(KORVI_DEBIAN_PYTHON, {KORVI_OPENPYXL_WRITE, json.fileName(), l.file("openpyxl.xlsx")});
        p.waitForFinished(-1);
        theirs = QString::fromUtf8(p.readAllStandardOutput()).trimmed().toDouble() * 1000.0;
        state.SetIterationTime((ours + theirs) / 1000.0);
    }
    state.counters["rows"] = ROWS;
    state.counters["ours_ms"] = ours;
    state.counters["openpyxl_ms"] = theirs;
    if (theirs > 0) {
        state.counters["ratio"] = ours / theirs;
        state.counters["target"] = 0.2;
    }
}

void BM_ExcelExportVsRawWriter(benchmark::State &state) {
    Ledger &l = ledger();
    const auto cells = export_cells(korvi::get_all_transactions());
    double ours = 0, floor = 0;
    for (auto _ : state) {
        ours = median_ms([&] { return our_excel_export(l.file("ours.xlsx")); }, 3);
        floor = median_ms([&] { return raw_libxlsxwriter(l.file("raw.xlsx"), cells); }, 3);
        state.SetIterationTime((ours + floor) / 1000.0);
    }
    state.counters["rows"] = ROWS;
    state.counters["ours_ms"] = ours;
    state.counters["raw_writer_ms"] = floor;
    state.counters["ratio"] = ours / floor;
    state.counters["target"] = 1.5;
}

// The export alone in a fresh process (this program again, see main), so
// that nothing else this run allocated counts: its peak resident set.
void BM_ExcelExportPeakMemory(benchmark::State &state) {
    Ledger &l = ledger();
    double peak = 0;
    for (auto _ : state) {
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(), {"--excel-peak", l.dir.path(), l.file("peak.xlsx")});
        p.waitForFinished(-1);
        peak = QString::fromUtf8(p.readAllStandardOutput()).trimmed().toDouble();
        state.SetIterationTime(0.001);
    }
    state.counters["rows"] = ROWS;
    state.counters["peak_mb"] = peak;
    state.counters["ratio"] = peak;  // MB
    state.counters["target"] = 100;
}

void BM_PdfReportVsFloor(benchmark::State &state) {
    Ledger &l = ledger();
    const QDate today = korvi::today();
    const auto months = korvi::pdf_month_choices(today.year(), today.month(), 24);
    const std::string first = months.back().code, last = months.front().code;
    const korvi::PdfReportText text{QString::fromStdString(korvi::format_pdf_period_label(first, last)),
                                    "15/03/2024 10:00", "6.0.6 (Pelorin)"};
    const korvi::PdfFontFiles fonts{KORVI_FONT_DIR "/mmrtext.ttf", KORVI_FONT_DIR "/mmrtextb.ttf"};
    const QString path = l.file("report.pdf");
    auto ours = [&] {
        const auto rows = korvi::get_all_transactions();
        const auto wallets = korvi::get_wallets();
        korvi::write_pdf_report(path, korvi::pdf_report_figures(rows, wallets, first, last, korvi::current_rates()),
                                text, fonts);
        return rows.size();
    };
    ours();  // fonts registered, caches warm
    const auto figures = korvi::pdf_report_figures(korvi::get_all_transactions(), korvi::get_wallets(), first, last,
                                                   korvi::current_rates());
    double mine = 0, writing = 0;
    korvi::bench::ReadBaseline reads;
    for (auto _ : state) {
        mine = median_ms(ours, 7);
        reads = korvi::bench::measure_reads(7);
        writing = median_ms([&] { korvi::write_pdf_report(path, figures, text, fonts); return 0; }, 7);
        state.SetIterationTime((mine + reads.plain_ms + writing) / 1000.0);
    }
    korvi::bench::report_reads(state, ROWS, reads);
    state.counters["report_ms"] = mine;
    state.counters["write_ms"] = writing;
    state.counters["ratio"] = mine / (reads.plain_ms + writing);
    state.counters["target"] = 2.0;
}

}  // namespace

BENCHMARK(BM_ExcelExportVsRawWriter)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExcelExportVsOpenpyxl)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExcelExportPeakMemory)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfReportVsFloor)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    // --excel-peak APPDATA FILE: one export of that ledger, then the peak in MB.
    if (argc == 4 && std::string(argv[1]) == "--excel-peak") {
        QCoreApplication app(argc, argv);
        qputenv("APPDATA", argv[2]);
        korvi::init_app_paths();
        our_excel_export(QString::fromLocal8Bit(argv[3]));
        std::printf("%.1f\n", peak_rss_mb());
        return 0;
    }
    korvi::bench::keep_freed_memory();  // not in the child above, which measures memory
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
