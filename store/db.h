#pragma once
// A thin RAII layer over one SQLite connection. Every store operation opens
// its own Db, works, and lets the destructor close it (also on failure).

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <QString>

struct sqlite3;
struct sqlite3_stmt;

namespace korvi {

class DbError : public std::runtime_error {
public:
    DbError(int code, const std::string &message) : std::runtime_error(message), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

// One value of a result row or a parameter.
using DbValue = std::variant<std::monostate, std::int64_t, double, std::string>;

class Statement {
public:
    Statement(sqlite3 *db, std::string_view sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    Statement &bind(int index, std::nullptr_t);
    Statement &bind(int index, std::int64_t v);
    Statement &bind(int index, int v) { return bind(index, static_cast<std::int64_t>(v)); }
    Statement &bind(int index, double v);
    Statement &bind(int index, std::string_view v);
    Statement &bind(int index, const std::string &v) { return bind(index, std::string_view(v)); }
    Statement &bind(int index, const char *v) { return bind(index, std::string_view(v)); }
    Statement &bind(int index, const DbValue &v);
    template <typename T>
    Statement &bind(int index, const std::optional<T> &v) {
        return v ? bind(index, *v) : bind(index, nullptr);
    }

    // Binds 1..n in order.
    template <typename... Args>
    Statement &bind_all(const Args &...args) {
        int i = 0;
        (bind(++i, args), ...);
        return *this;
    }

    bool step();  // true while a row is available
    void run();   // steps to completion
    void reset();

    bool is_null(int col) const;
    std::int64_t int64(int col) const;
    double real(int col) const;
    std::string text(int col) const;  // NULL -> ""
    std::optional<std::string> opt_text(int col) const;
    // The text without a copy; valid until the next step or reset.
    std::string_view text_view(int col) const;
    std::optional<std::string_view> opt_text_view(int col) const;
    std::optional<std::int64_t> opt_int64(int col) const;
    DbValue value(int col) const;
    int column_count() const;

private:
    sqlite3 *db_;
    sqlite3_stmt *stmt_ = nullptr;
};

class Db {
public:
    explicit Db(const QString &path);
    Db();  // the ledger database
    // A connection that never writes, so it never checkpoints or removes the
    // write-ahead log, even when it outlives a swap of the file.
    struct ReadOnly {};
    Db(const QString &path, ReadOnly);
    ~Db();
    Db(const Db &) = delete;
    Db &operator=(const Db &) = delete;

    void exec(std::string_view sql);
    // Runs a statement and ignores an SQLITE_ERROR (for "add column" migrations).
    bool exec_ignoring_error(std::string_view sql);
    Statement prepare(std::string_view sql) { return Statement(db_, sql); }
    std::int64_t last_insert_rowid() const;
    int changes() const;
    sqlite3 *handle() const { return db_; }

    // Single scalar helpers.
    std::int64_t scalar_int(std::string_view sql);

private:
    sqlite3 *db_ = nullptr;
};

// Read transaction: one snapshot for several reads, ended on leaving scope.
class ReadTransaction {
public:
    explicit ReadTransaction(Db &db);
    ~ReadTransaction();
    ReadTransaction(const ReadTransaction &) = delete;
    ReadTransaction &operator=(const ReadTransaction &) = delete;

private:
    Db &db_;
};

// Write transaction: BEGIN IMMEDIATE, rolled back unless commit() ran.
class WriteTransaction {
public:
    explicit WriteTransaction(Db &db);
    ~WriteTransaction();
    void commit();

private:
    Db &db_;
    bool done_ = false;
};

// One read query on a fresh connection; all rows as lists of values.
std::vector<std::vector<DbValue>> _db_rows(std::string_view query, const std::vector<DbValue> &params = {});

}  // namespace korvi
