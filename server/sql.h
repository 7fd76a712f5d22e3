#pragma once
// A small SQL layer shared by the two storage back-ends (SQLite and
// PostgreSQL). Statements are written once with $1, $2, ... placeholders.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace korvi::cloud {

using SqlValue = std::variant<std::nullptr_t, std::int64_t, double, std::string>;
using SqlParams = std::vector<SqlValue>;

inline SqlValue sql_opt(const std::optional<std::string> &v) {
    return v ? SqlValue(*v) : SqlValue(nullptr);
}
inline SqlValue sql_opt(const std::optional<std::int64_t> &v) {
    return v ? SqlValue(*v) : SqlValue(nullptr);
}

class SqlError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A UNIQUE or PRIMARY KEY constraint refused the write.
class UniqueViolation : public SqlError {
public:
    using SqlError::SqlError;
};

// The rows of one statement; values are typed as the column is.
struct SqlResult {
    std::vector<std::vector<SqlValue>> rows;
    std::int64_t affected = 0;

    bool empty() const { return rows.empty(); }
    size_t size() const { return rows.size(); }
    bool is_null(size_t r, size_t c) const { return std::holds_alternative<std::nullptr_t>(rows[r][c]); }
    std::int64_t integer(size_t r, size_t c) const;
    double real(size_t r, size_t c) const;
    std::string text(size_t r, size_t c) const;
    std::optional<std::string> opt_text(size_t r, size_t c) const;
    std::optional<std::int64_t> opt_integer(size_t r, size_t c) const;
};

enum class Backend { sqlite, postgres };

// One row as the back-end holds it, valid only inside a for_each_row callback:
// read without copying each value into a result first (pages of 500 rows).
class SqlRow {
public:
    virtual bool is_null(int c) const = 0;
    virtual std::int64_t integer(int c) const = 0;
    virtual double real(int c) const = 0;
    virtual std::string_view text(int c) const = 0;  // "" for NULL

protected:
    ~SqlRow() = default;
};

// A row of a materialised SqlResult seen through the same interface.
class SqlResultRow final : public SqlRow {
public:
    SqlResultRow(const SqlResult &r, size_t i) : r_(r), i_(i) {}
    bool is_null(int c) const override { return r_.is_null(i_, c); }
    std::int64_t integer(int c) const override { return r_.integer(i_, c); }
    double real(int c) const override { return r_.real(i_, c); }
    std::string_view text(int c) const override;

private:
    const SqlResult &r_;
    size_t i_;
    mutable std::string scratch_;
};

class SqlConn {
public:
    virtual ~SqlConn() = default;
    virtual Backend backend() const = 0;
    virtual SqlResult exec(std::string_view sql, const SqlParams &params = {}) = 0;
    // Runs a query and hands each row to `row` as it comes (read-only statements).
    virtual void for_each_row(std::string_view sql, const SqlParams &params,
                              const std::function<void(const SqlRow &)> &row) = 0;
    // Runs a script of several statements without parameters (schema).
    virtual void exec_script(std::string_view sql) = 0;
    // A write transaction takes the write lock at once (SQLite), so that two
    // writers never deadlock on upgrading a read lock. A read transaction sees
    // one snapshot for all its statements (PostgreSQL: repeatable read).
    virtual void begin(bool write) = 0;
    virtual void commit() = 0;
    virtual void rollback() noexcept = 0;
};

// Rolls back unless committed.
class SqlTx {
public:
    SqlTx(SqlConn &c, bool write) : c_(c) { c_.begin(write); }
    ~SqlTx() {
        if (!done_) c_.rollback();
    }
    SqlTx(const SqlTx &) = delete;
    SqlTx &operator=(const SqlTx &) = delete;
    void commit() {
        c_.commit();
        done_ = true;
    }

private:
    SqlConn &c_;
    bool done_ = false;
};

std::unique_ptr<SqlConn> open_sqlite(const std::string &path);
std::unique_ptr<SqlConn> open_postgres(const std::string &uri);

}  // namespace korvi::cloud
