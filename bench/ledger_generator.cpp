/*
 * Builds scratch ledgers for the benchmarks and times two ways of reading them back.
 * generated_ledger makes one temporary folder per row count, points the store at it through
 * APPDATA, creates the schema, fills it with generate_ledger and checkpoints the WAL so the folder
 * holds the whole ledger. LedgerCopy copies that folder so a benchmark can change its own copy.
 * plain_read goes through the store's Db layer, and floor_read builds the same rows with raw
 * SQLite calls. ReadSamples and measure_reads take medians of alternating timings of the two
 * reads.
 */
#include "bench/ledger_generator.h"

#include <malloc.h>
#include <sqlite3.h>

#include <climits>

#include <QDate>
#include <QDir>
#include <QFile>
#include <map>
#include <random>
#include <stdexcept>

#include "store/clock.h"
#include "store/db.h"
#include "store/ledger.h"
#include "store/local_backend.h"
#include "store/paths.h"
#include "store/rates.h"
#include "store/schema.h"
#include "store/transfer.h"

namespace korvi::bench {

void generate_ledger(int n, std::uint32_t seed) {
    std::mt19937 rng(seed);
    // Returns a value in [0, k) by taking the generator's output modulo k: pick(6) is 0 to 5. The
    // same seed always yields the same ledger.
    auto pick = [&](int k) { return static_cast<int>(rng() % static_cast<unsigned>(k)); };
    const char *wallets[] = {"Cash", "KPay", "AYAPay", "CBPay", "WavePay", "Banking"};
    const char *expense[] = {"Food", "Transport", "Rent", "Utilities", "Shopping", "Other Expense"};
    const char *income[] = {"Salary", "Bonus", "Other Income"};
    // Ks fills seven of the ten slots, so a uniform pick gives Ks 70% of the time and THB, SGD and
    // USD 10% each.
    const char *currencies[] = {"Ks", "Ks", "Ks", "Ks", "Ks", "Ks", "Ks", "THB", "SGD", "USD"};
    // Indices 0 and 7 are empty, so about a quarter of the rows get an empty note.
    const char *notes[] = {"", "lunch", "grab to office", "market", "phone bill", "rent March", "gift", ""};
    const QDate today = korvi::today();
    // Formatting a date per row would cost more than the insert itself.
    constexpr int DAYS = 3 * 365;
    std::vector<std::string> dates;
    // dates[d] is d days before today, giving 1095 entries with dates[0] as today.
    for (int d = 0; d < DAYS; ++d) dates.push_back(today.addDays(-d).toString("yyyy-MM-dd").toStdString());
    std::vector<std::string> transfers;
    // Holds one transfer wallet name for each ordered pair at index a * 6 + b. The a == b entries
    // are built but never chosen.
    for (int a = 0; a < 6; ++a)
        for (int b = 0; b < 6; ++b) transfers.push_back(make_transfer_wallet(wallets[a], wallets[b]));

    Db db;
    // Every insert below runs inside this one write transaction and lands only at tx.commit().
    WriteTransaction tx(db);
    auto ins = db.prepare(
        "INSERT INTO transactions (date, type, category, amount, note, wallet, currency, created_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    std::string stamp;
    for (int i = 0; i < n; ++i) {
        const std::string &date = dates[static_cast<std::size_t>(pick(DAYS))];
        // The hour is "0" plus one digit, so created_at always falls between 00:15 and 09:15 of
        // the row's date.
        stamp.assign(date).append(" 0").append(1, static_cast<char>('0' + pick(10))).append(":15:00");
        // The roll splits the rows: 0–14 become transfers (15%), 15–34 incomes (20%) and 35–99
        // expenses (65%).
        int roll = pick(100);
        if (roll < 15) {
            // Adding an offset of 1 to 5 modulo 6 keeps b from ever equalling a. For example, a =
            // 4 and pick(5) = 3 give b = (4 + 4) % 6 = 2.
            int a = pick(6), b = (a + 1 + pick(5)) % 6;
            ins.bind_all(date, "Transfer", "Wallet Transfer", 1000.0 * (1 + pick(100)), notes[pick(8)],
                         transfers[static_cast<std::size_t>(a * 6 + b)], "Ks", stamp);
        } else if (roll < 35) {
            const char *cur = currencies[pick(10)];
            // Ks incomes run from 10,000 to 1,000,000 in steps of 10,000. Other currencies run
            // from 1 to 500.
            double amount = std::string_view(cur) == "Ks" ? 10000.0 * (1 + pick(100)) : 1.0 * (1 + pick(500));
            ins.bind_all(date, "Income", income[pick(3)], amount, notes[pick(8)], wallets[pick(6)], cur, stamp);
        } else {
            const char *cur = currencies[pick(10)];
            // Ks expenses run from 100 to 100,000 in steps of 100. Other currencies run from 0.5
            // to 100 in steps of 0.5.
            double amount = std::string_view(cur) == "Ks" ? 100.0 * (1 + pick(1000)) : 0.5 * (1 + pick(200));
            ins.bind_all(date, "Expense", expense[pick(6)], amount, notes[pick(8)], wallets[pick(6)], cur, stamp);
        }
        ins.run();
        // The reset lets the same prepared statement be bound again for the next row.
        ins.reset();
    }
    tx.commit();
    // Runs after the commit, outside the write transaction. Each of the six expense categories
    // gets a budget of 100,000 to 500,000.
    for (const char *c : expense) set_budget(c, 100000.0 * (1 + pick(5)));
    // Makes twenty debts: even i gives "owed_to_me" and odd i gives "i_owe". Amounts run from
    // 10,000 to 500,000 and dates from 0 to 399 days back.
    for (int i = 0; i < 20; ++i)
        add_debt("Person " + std::to_string(i), i % 2 ? "i_owe" : "owed_to_me", 10000.0 * (1 + pick(50)),
                 std::string(currencies[pick(10)]), std::nullopt, std::string("loan"), static_cast<double>(pick(4)),
                 today.addDays(-pick(400)).toString("yyyy-MM-dd").toStdString());
    // A ledger with a change log starts with it empty: the rows above are
    // the ledger's history, not changes waiting for a refresh.
    Db after;
    // The cleanup runs only when the schema actually has a ledger_changes table.
    if (after.scalar_int("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'ledger_changes'") > 0)
        after.exec("DELETE FROM ledger_changes");
}

// Returns the row count so the caller has a result to keep alive through DoNotOptimize.
std::size_t plain_read() {
    Db db;
    auto st = db.prepare(std::string("SELECT ") + TRANSACTION_COLUMNS + " FROM transactions");
    std::vector<TransactionRow> rows;
    while (st.step()) rows.push_back(read_transaction_row(st));
    return rows.size();
}

namespace {

// These deleters let the unique_ptrs below close the connection and finalize the statement on
// every exit, thrown errors included.
struct CloseDb {
    void operator()(sqlite3 *db) const { sqlite3_close_v2(db); }
};
struct FinalizeStatement {
    void operator()(sqlite3_stmt *st) const { sqlite3_finalize(st); }
};

// Leaves out unchanged when the column is NULL. sqlite3_column_text is called before
// sqlite3_column_bytes, so the length is that of the UTF-8 text just fetched.
void assign_text(std::string &out, sqlite3_stmt *st, int col) {
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(st, col));
    if (p) out.assign(p, static_cast<std::size_t>(sqlite3_column_bytes(st, col)));
}

void assign_opt_text(std::optional<std::string> &out, sqlite3_stmt *st, int col) {
    // A NULL column leaves the optional empty. Otherwise emplace() makes an empty string that
    // assign_text then fills.
    if (sqlite3_column_type(st, col) != SQLITE_NULL) assign_text(out.emplace(), st, col);
}

}  // namespace

std::size_t floor_read() {
    const QByteArray path = db_file().toUtf8();
    sqlite3 *raw_db = nullptr;
    // Opens without SQLITE_OPEN_CREATE, so a missing ledger file fails here instead of creating an
    // empty database.
    const int open_rc = sqlite3_open_v2(path.constData(), &raw_db, SQLITE_OPEN_READWRITE, nullptr);
    // The handle is wrapped before rc is checked, because sqlite3_open_v2 can hand back a handle
    // even on failure, and that handle still has to be closed.
    std::unique_ptr<sqlite3, CloseDb> db(raw_db);
    if (open_rc != SQLITE_OK) throw std::runtime_error("floor read: cannot open the ledger");
    const std::string sql = std::string("SELECT ") + TRANSACTION_COLUMNS + " FROM transactions";
    sqlite3_stmt *raw_st = nullptr;
    if (sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &raw_st, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("floor read: ") + sqlite3_errmsg(db.get()));
    std::unique_ptr<sqlite3_stmt, FinalizeStatement> st(raw_st);
    std::vector<TransactionRow> rows;
    int rc = 0;
    // The column numbers assume TRANSACTION_COLUMNS lists id, date, type, category, wallet,
    // amount, note, currency and created_at in that order.
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
        TransactionRow &r = rows.emplace_back();
        r.id = sqlite3_column_int64(st.get(), 0);
        assign_text(r.date, st.get(), 1);
        assign_text(r.type, st.get(), 2);
        assign_text(r.category, st.get(), 3);
        assign_text(r.wallet, st.get(), 4);
        r.amount = sqlite3_column_double(st.get(), 5);
        assign_opt_text(r.note, st.get(), 6);
        assign_opt_text(r.currency, st.get(), 7);
        assign_opt_text(r.created_at, st.get(), 8);
    }
    // The loop stops on any code other than SQLITE_ROW, and only SQLITE_DONE means every row was
    // read.
    if (rc != SQLITE_DONE) throw std::runtime_error(std::string("floor read: ") + sqlite3_errmsg(db.get()));
    return rows.size();
}

void keep_freed_memory() {
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
}

void ReadSamples::warm() const {
    benchmark::DoNotOptimize(plain_read());
    benchmark::DoNotOptimize(floor_read());
}

void ReadSamples::add() {
    m_plain.push_back(time_ms(plain_read));
    m_floor.push_back(time_ms(floor_read));
}

// median() takes v[size / 2], so with an even count it returns the upper of the two middle values.
ReadBaseline ReadSamples::medians() const { return {median(m_plain), median(m_floor)}; }

ReadBaseline measure_reads(int reps) {
    ReadSamples s;
    s.warm();
    // Takes at least five samples: reps = 3 still runs five rounds.
    for (int i = 0; i < std::max(reps, 5); ++i) s.add();
    return s.medians();
}

void report_reads(benchmark::State &state, int rows, const ReadBaseline &reads) {
    state.counters["rows"] = rows;
    state.counters["plain_ms"] = reads.plain_ms;
    state.counters["floor_ms"] = reads.floor_ms;
}

namespace {

// Every store path is worked out again from the new APPDATA. Cached rates are dropped because they
// may come from the folder used before.
void point_at(const QString &dir) {
    qputenv("APPDATA", dir.toUtf8());
    init_app_paths();
    clear_rate_cache();
}

}  // namespace

QString generated_ledger(int n) {
    // Keyed by row count. The folders live until the process exits, so each size is generated once
    // per process.
    static std::map<int, std::unique_ptr<QTemporaryDir>> made;
    auto &dir = made[n];
    // Only this first call for a given n leaves the store pointed at the folder. Later calls
    // return the path without calling point_at.
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        if (!dir->isValid()) throw std::runtime_error("cannot make a temporary folder");
        point_at(dir->path());
        init_db();
        // With n of 0 the folder holds only the empty schema.
        if (n > 0) generate_ledger(n);
        // Everything into the main file, so that copying the folder's files
        // copies the whole ledger.
        Db db;
        // TRUNCATE also empties the -wal file, so the main database file alone holds every row.
        db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    return dir->path();
}

namespace {

// Copies recursively and includes hidden files. QFile::copy refuses to overwrite, so the target
// folder must not already hold files of the same names.
void copy_tree(const QDir &from, const QDir &to) {
    if (!to.mkpath(".")) throw std::runtime_error("cannot copy the generated ledger");
    for (const QString &name : from.entryList(QDir::Files | QDir::Hidden))
        if (!QFile::copy(from.filePath(name), to.filePath(name)))
            throw std::runtime_error("cannot copy the generated ledger");
    for (const QString &name : from.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        copy_tree(QDir(from.filePath(name)), QDir(to.filePath(name)));
}

}  // namespace

LedgerCopy::LedgerCopy(int n) {
    if (!m_dir.isValid()) throw std::runtime_error("cannot make a temporary folder");
    // The generated ledger is copied first, and only then is the store pointed at the copy.
    copy_tree(QDir(generated_ledger(n)), QDir(m_dir.path()));
    use();
}

void LedgerCopy::use() const { point_at(m_dir.path()); }

}  // namespace korvi::bench
