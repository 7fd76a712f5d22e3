// SQLite back-end: one connection per pool slot, WAL, prepared statements
// cached per connection.
#include <sqlite3.h>

#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "server/sql.h"

namespace korvi::cloud {

namespace {

// SQLite numbers parameters as ?N; our statements are written with $N.
std::string to_sqlite_placeholders(std::string_view sql) {
    std::string out(sql);
    for (size_t i = 0; i + 1 < out.size(); ++i)
        if (out[i] == '$' && out[i + 1] >= '0' && out[i + 1] <= '9') out[i] = '?';
    return out;
}

// One writer at a time per database file within this process: writers queue
// on a mutex instead of SQLite's sleeping busy handler, which would add
// milliseconds of latency under load. Other processes still meet the busy timeout.
std::shared_ptr<std::mutex> writer_lock_for(const std::string &path) {
    static std::mutex registry_mu;
    static std::map<std::string, std::shared_ptr<std::mutex>> registry;
    std::lock_guard lock(registry_mu);
    auto &m = registry[path];
    if (!m) m = std::make_shared<std::mutex>();
    return m;
}

class StmtRow final : public SqlRow {
public:
    explicit StmtRow(sqlite3_stmt *st) : st_(st) {}
    bool is_null(int c) const override { return sqlite3_column_type(st_, c) == SQLITE_NULL; }
    std::int64_t integer(int c) const override { return sqlite3_column_int64(st_, c); }
    double real(int c) const override { return sqlite3_column_double(st_, c); }
    std::string_view text(int c) const override {
        auto p = reinterpret_cast<const char *>(sqlite3_column_text(st_, c));
        return p ? std::string_view(p, sqlite3_column_bytes(st_, c)) : std::string_view();
    }

private:
    sqlite3_stmt *st_;
};

class SqliteConn final : public SqlConn {
public:
    explicit SqliteConn(const std::string &path) : writer_(writer_lock_for(path)) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            db_ = nullptr;
            throw SqlError("cannot open database: " + msg);
        }
        sqlite3_busy_timeout(db_, 5000);
        // A larger page cache per connection keeps the page index in memory.
        // (A memory map was tried: reads gained little, writes lost 40%.)
        // synchronous=FULL: every acknowledged write is on disk before the
        // answer, also across a power cut (NORMAL could lose the last ones).
        exec_script("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=OFF; "
                    "PRAGMA cache_size=-32768;");
    }
    ~SqliteConn() override {
        for (auto &[k, st] : cache_) sqlite3_finalize(st);
        sqlite3_close(db_);
    }

    Backend backend() const override { return Backend::sqlite; }

    void for_each_row(std::string_view sql, const SqlParams &params,
                      const std::function<void(const SqlRow &)> &row) override {
        sqlite3_stmt *st = bound(sql, params);
        StmtRow view(st);
        step_all(st, [&] { row(view); });
    }

    SqlResult exec(std::string_view sql, const SqlParams &params) override {
        return run(bound(sql, params));
    }

private:
    // The cached statement of `sql`, reset and bound to `params`.
    sqlite3_stmt *bound(std::string_view sql, const SqlParams &params) {
        sqlite3_stmt *st = prepare(sql);
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        for (size_t i = 0; i < params.size(); ++i) {
            int idx = static_cast<int>(i + 1);
            const SqlValue &p = params[i];
            int rc = SQLITE_OK;
            if (auto v = std::get_if<std::int64_t>(&p))
                rc = sqlite3_bind_int64(st, idx, *v);
            else if (auto d = std::get_if<double>(&p))
                rc = sqlite3_bind_double(st, idx, *d);
            else if (auto s = std::get_if<std::string>(&p))
                rc = sqlite3_bind_text(st, idx, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
            else
                rc = sqlite3_bind_null(st, idx);
            if (rc != SQLITE_OK) fail("bind");
        }
        return st;
    }

    // Steps `st` to its end, calling `on_row` at each row. A write outside a
    // transaction queues on the file's writer lock first. The statement is
    // reset on the way out, also when `on_row` throws.
    template <class OnRow>
    void step_all(sqlite3_stmt *st, OnRow &&on_row) {
        std::unique_lock<std::mutex> write_guard;
        if (!sqlite3_stmt_readonly(st) && !tx_write_.owns_lock()) write_guard = std::unique_lock(*writer_);
        struct Reset {
            sqlite3_stmt *st;
            ~Reset() { sqlite3_reset(st); }
        } reset{st};
        for (;;) {
            int rc = sqlite3_step(st);
            if (rc == SQLITE_DONE) return;
            if (rc != SQLITE_ROW) {
                sqlite3_reset(st);
                fail_code(rc);
            }
            on_row();
        }
    }

    SqlResult run(sqlite3_stmt *st) {
        SqlResult out;
        const int cols = sqlite3_column_count(st);
        step_all(st, [&] {
            auto &row = out.rows.emplace_back();
            row.reserve(cols);
            for (int c = 0; c < cols; ++c) {
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER: row.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(st, c))); break;
                case SQLITE_FLOAT: row.emplace_back(sqlite3_column_double(st, c)); break;
                case SQLITE_NULL: row.emplace_back(nullptr); break;
                default: {
                    auto p = reinterpret_cast<const char *>(sqlite3_column_text(st, c));
                    row.emplace_back(std::string(p ? p : "", sqlite3_column_bytes(st, c)));
                }
                }
            }
        });
        out.affected = sqlite3_changes64(db_);
        return out;
    }

public:
    void exec_script(std::string_view sql) override {
        char *err = nullptr;
        std::string s(sql);
        if (sqlite3_exec(db_, s.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            std::string msg = err ? err : "error";
            sqlite3_free(err);
            throw SqlError(msg);
        }
    }

    void begin(bool write) override {
        if (write) tx_write_ = std::unique_lock(*writer_);
        try {
            exec_script(write ? "BEGIN IMMEDIATE" : "BEGIN");
        } catch (...) {
            if (tx_write_.owns_lock()) tx_write_.unlock();
            throw;
        }
    }
    void commit() override {
        exec_script("COMMIT");
        if (tx_write_.owns_lock()) tx_write_.unlock();
    }
    void rollback() noexcept override {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        if (tx_write_.owns_lock()) tx_write_.unlock();
    }

private:
    sqlite3_stmt *prepare(std::string_view sql) {
        auto key = std::string(sql);
        if (auto it = cache_.find(key); it != cache_.end()) return it->second;
        std::string text = to_sqlite_placeholders(sql);
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v3(db_, text.c_str(), static_cast<int>(text.size()), SQLITE_PREPARE_PERSISTENT, &st,
                               nullptr) != SQLITE_OK)
            fail("prepare");
        cache_.emplace(std::move(key), st);
        return st;
    }

    [[noreturn]] void fail(const char *what) { throw SqlError(std::string(what) + ": " + sqlite3_errmsg(db_)); }
    [[noreturn]] void fail_code(int rc) {
        std::string msg = sqlite3_errmsg(db_);
        int ext = sqlite3_extended_errcode(db_);
        if (ext == SQLITE_CONSTRAINT_UNIQUE || ext == SQLITE_CONSTRAINT_PRIMARYKEY) throw UniqueViolation(msg);
        (void)rc;
        throw SqlError(msg);
    }

    std::shared_ptr<std::mutex> writer_;
    std::unique_lock<std::mutex> tx_write_;
    sqlite3 *db_ = nullptr;
    std::unordered_map<std::string, sqlite3_stmt *> cache_;
};

}  // namespace

std::unique_ptr<SqlConn> open_sqlite(const std::string &path) { return std::make_unique<SqliteConn>(path); }

}  // namespace korvi::cloud
