/*
 * Wraps the SQLite C interface so that every failing result code becomes a DbError carrying that
 * code and a message. Db owns one connection, opened with a five-second busy wait, and hands out
 * Statement objects that borrow its raw handle. A Statement prepares the SQL, binds 1-based
 * parameters, steps through rows and reads columns of the current row. ReadTransaction and
 * WriteTransaction bracket work on a Db with BEGIN and COMMIT or ROLLBACK. _db_rows ties these
 * together for one query on a fresh connection.
 */
#include "store/db.h"

#include <sqlite3.h>

#include "store/paths.h"

namespace korvi {

namespace {

[[noreturn]] void fail(sqlite3 *db, int rc) {
    throw DbError(rc, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
}

void check(sqlite3 *db, int rc) {
    if (rc != SQLITE_OK) fail(db, rc);
}

}  // namespace

Statement::Statement(sqlite3 *db, std::string_view sql) : db_(db) {
    check(db_, sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr));
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement &Statement::bind(int index, std::nullptr_t) {
    check(db_, sqlite3_bind_null(stmt_, index));
    return *this;
}
Statement &Statement::bind(int index, std::int64_t v) {
    check(db_, sqlite3_bind_int64(stmt_, index, v));
    return *this;
}
Statement &Statement::bind(int index, double v) {
    check(db_, sqlite3_bind_double(stmt_, index, v));
    return *this;
}
Statement &Statement::bind(int index, std::string_view v) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's view may end right after this
    // call.
    check(db_, sqlite3_bind_text(stmt_, index, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
    return *this;
}
// The empty alternative binds NULL, and the other three reach the matching typed overload. A
// DbValue read by value() therefore binds back as the same storage class.
Statement &Statement::bind(int index, const DbValue &v) {
    return std::visit(
        [&](const auto &x) -> Statement & {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>) return bind(index, nullptr);
            else return bind(index, x);
        },
        v);
}

// Any result other than a row or completion throws, including SQLITE_BUSY once the busy wait runs
// out. fail never returns, so no value is needed after it.
bool Statement::step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail(db_, rc);
}

void Statement::run() {
    while (step()) {
    }
}

void Statement::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

bool Statement::is_null(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
std::int64_t Statement::int64(int col) const { return sqlite3_column_int64(stmt_, col); }
double Statement::real(int col) const { return sqlite3_column_double(stmt_, col); }

std::string Statement::text(int col) const {
    const auto *p = sqlite3_column_text(stmt_, col);
    if (!p) return {};
    return std::string(reinterpret_cast<const char *>(p), static_cast<size_t>(sqlite3_column_bytes(stmt_, col)));
}

std::string_view Statement::text_view(int col) const {
    const auto *p = sqlite3_column_text(stmt_, col);
    if (!p) return {};
    return {reinterpret_cast<const char *>(p), static_cast<size_t>(sqlite3_column_bytes(stmt_, col))};
}

std::optional<std::string_view> Statement::opt_text_view(int col) const {
    if (is_null(col)) return std::nullopt;
    return text_view(col);
}

std::optional<std::string> Statement::opt_text(int col) const {
    if (is_null(col)) return std::nullopt;
    return text(col);
}

std::optional<std::int64_t> Statement::opt_int64(int col) const {
    if (is_null(col)) return std::nullopt;
    return int64(col);
}

DbValue Statement::value(int col) const {
    switch (sqlite3_column_type(stmt_, col)) {
    case SQLITE_NULL: return std::monostate{};
    case SQLITE_INTEGER: return int64(col);
    case SQLITE_FLOAT: return real(col);
    default: return text(col);
    }
}

int Statement::column_count() const { return sqlite3_column_count(stmt_); }

namespace {
sqlite3 *open_connection(const QString &path, int flags) {
    sqlite3 *db = nullptr;
    QByteArray p = path.toUtf8();
    int rc = sqlite3_open_v2(p.constData(), &db, flags, nullptr);
    // SQLite may hand back a handle even when opening fails. The message is copied into msg before
    // that handle is closed, and closing a null handle does nothing.
    if (rc != SQLITE_OK) {
        std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        throw DbError(rc, msg);
    }
    // Wait up to five seconds while another connection holds the write lock.
    sqlite3_busy_timeout(db, 5000);
    return db;
}
}  // namespace

Db::Db(const QString &path, ReadOnly) : db_(open_connection(path, SQLITE_OPEN_READONLY)) {}

Db::Db(const QString &path) {
    QByteArray p = path.toUtf8();
    int rc = sqlite3_open_v2(p.constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        std::string msg = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close(db_);
        throw DbError(rc, msg);
    }
    // Wait up to five seconds while another connection holds the write lock.
    sqlite3_busy_timeout(db_, 5000);
}

Db::Db() : Db(db_file()) {}

// The _v2 close does not fail when statements on this connection are still open. It defers the
// real close until the last of them is finalized.
Db::~Db() { sqlite3_close_v2(db_); }

void Db::exec(std::string_view sql) {
    // The copy supplies the NUL terminator that sqlite3_exec needs, which a string_view need not
    // have.
    std::string s(sql);
    check(db_, sqlite3_exec(db_, s.c_str(), nullptr, nullptr, nullptr));
}

bool Db::exec_ignoring_error(std::string_view sql) {
    std::string s(sql);
    int rc = sqlite3_exec(db_, s.c_str(), nullptr, nullptr, nullptr);
    // Only the plain SQLITE_ERROR code is reported as false. Busy, locked and every other failure
    // still throw through check.
    if (rc == SQLITE_ERROR) return false;
    check(db_, rc);
    return true;
}

std::int64_t Db::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }
int Db::changes() const { return sqlite3_changes(db_); }

std::int64_t Db::scalar_int(std::string_view sql) {
    Statement st(db_, sql);
    // No row gives 0. A NULL in the first column also gives 0, since SQLite reads NULL as integer
    // 0.
    return st.step() ? st.int64(0) : 0;
}

ReadTransaction::ReadTransaction(Db &db) : db_(db) { db_.exec("BEGIN"); }

ReadTransaction::~ReadTransaction() { sqlite3_exec(db_.handle(), "COMMIT", nullptr, nullptr, nullptr); }

// IMMEDIATE takes the write lock at once, waiting up to the busy timeout, so a competing writer is
// met here rather than at a later statement.
WriteTransaction::WriteTransaction(Db &db) : db_(db) { db_.exec("BEGIN IMMEDIATE"); }

WriteTransaction::~WriteTransaction() {
    if (!done_) sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void WriteTransaction::commit() {
    // done_ is set only after COMMIT succeeds. If COMMIT throws, the destructor still runs
    // ROLLBACK.
    db_.exec("COMMIT");
    done_ = true;
}

std::vector<std::vector<DbValue>> _db_rows(std::string_view query, const std::vector<DbValue> &params) {
    Db db;
    // st is declared after db, so it is finalized before the connection closes.
    auto st = db.prepare(query);
    // Parameter positions are 1-based: params[0] binds to ?1.
    for (size_t i = 0; i < params.size(); ++i) st.bind(static_cast<int>(i + 1), params[i]);
    std::vector<std::vector<DbValue>> rows;
    const int n = st.column_count();
    while (st.step()) {
        auto &row = rows.emplace_back();
        row.reserve(n);
        for (int c = 0; c < n; ++c) row.push_back(st.value(c));
    }
    return rows;
}

}  // namespace korvi
