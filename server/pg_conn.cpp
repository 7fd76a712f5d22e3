// PostgreSQL back-end through libpq: parameters are sent as text and typed by
// the server; prepared statements are cached per connection.
#include <libpq-fe.h>

#include <charconv>
#include <cstdio>
#include <unordered_map>

#include "server/sql.h"

namespace korvi::cloud {

namespace {

// Built-in PostgreSQL type OIDs, compared with PQftype to pick how a column's text is converted.
// OID_TEXT declares string parameters in run.
constexpr Oid OID_BOOL = 16, OID_TEXT = 25, OID_INT8 = 20, OID_INT2 = 21, OID_INT4 = 23, OID_FLOAT4 = 700, OID_FLOAT8 = 701,
              OID_NUMERIC = 1700;

// PgResult frees a result with PQclear when it goes out of scope, including when check throws
// after the result exists.
struct PgResultDeleter {
    void operator()(PGresult *r) const { PQclear(r); }
};
using PgResult = std::unique_ptr<PGresult, PgResultDeleter>;

// Values arrive as text; numbers are read as the column's type says.
class PgRow final : public SqlRow {
public:
    // Borrows the result pointer, so a PgRow is valid only while the PgResult in for_each_row is
    // alive, and callbacks must not keep it.
    PgRow(PGresult *r, int i) : r_(r), i_(i) {}
    bool is_null(int c) const override { return PQgetisnull(r_, i_, c); }
    std::int64_t integer(int c) const override {
        std::string_view v = text(c);
        // Boolean columns arrive as "t" or "f" and read as 1 or 0. Other text is parsed as a
        // decimal prefix, so "12.5" gives 12, and unparsable or NULL (empty) text leaves 0.
        if (PQftype(r_, c) == OID_BOOL) return v == "t";
        std::int64_t n = 0;
        std::from_chars(v.data(), v.data() + v.size(), n);
        return n;
    }
    double real(int c) const override {
        std::string_view v = text(c);
        double d = 0;
        std::from_chars(v.data(), v.data() + v.size(), d);
        return d;
    }
    std::string_view text(int c) const override { return std::string_view(PQgetvalue(r_, i_, c), PQgetlength(r_, i_, c)); }

private:
    PGresult *r_;
    int i_;
};

class PgConn final : public SqlConn {
public:
    // A failed connection is finished and nulled before the throw, so no PgConn exists with a
    // broken handle. A null handle means libpq could not allocate one.
    explicit PgConn(const std::string &uri) : conn_(PQconnectdb(uri.c_str())) {
        if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
            std::string msg = conn_ ? PQerrorMessage(conn_) : "out of memory";
            PQfinish(conn_);
            conn_ = nullptr;
            throw SqlError("cannot connect to PostgreSQL: " + msg);
        }
        // extra_float_digits = 3 makes the server send floats with enough digits to read back the
        // same value.
        exec_script("SET client_min_messages = warning; SET extra_float_digits = 3");
    }
    ~PgConn() override { PQfinish(conn_); }

    Backend backend() const override { return Backend::postgres; }

    void for_each_row(std::string_view sql, const SqlParams &params,
                      const std::function<void(const SqlRow &)> &row) override {
        PgResult r = run(sql, params);
        for (int i = 0, rows = PQntuples(r.get()); i < rows; ++i) row(PgRow(r.get(), i));
    }

    // Copies each cell into an owned value by column type. Integer and boolean types become int64,
    // float and numeric become double, NULL becomes nullptr, and all other types stay strings;
    // numeric "10.25" becomes 10.25.
    SqlResult exec(std::string_view sql, const SqlParams &params) override {
        PgResult r = run(sql, params);
        SqlResult out;
        int rows = PQntuples(r.get()), cols = PQnfields(r.get());
        out.rows.reserve(rows);
        for (int i = 0; i < rows; ++i) {
            auto &row = out.rows.emplace_back();
            row.reserve(cols);
            for (int c = 0; c < cols; ++c) {
                if (PQgetisnull(r.get(), i, c)) {
                    row.emplace_back(nullptr);
                    continue;
                }
                const char *v = PQgetvalue(r.get(), i, c);
                int len = PQgetlength(r.get(), i, c);
                switch (PQftype(r.get(), c)) {
                case OID_INT2:
                case OID_INT4:
                case OID_INT8: {
                    std::int64_t n = 0;
                    std::from_chars(v, v + len, n);
                    row.emplace_back(n);
                    break;
                }
                case OID_BOOL: row.emplace_back(static_cast<std::int64_t>(v[0] == 't')); break;
                case OID_FLOAT4:
                case OID_FLOAT8:
                case OID_NUMERIC: {
                    double d = 0;
                    std::from_chars(v, v + len, d);
                    row.emplace_back(d);
                    break;
                }
                default: row.emplace_back(std::string(v, len));
                }
            }
        }
        // PQcmdTuples gives the count of rows touched, e.g. "3" after UPDATE, and an empty string
        // for other commands, in which case affected keeps its default.
        const char *n = PQcmdTuples(r.get());
        if (n && *n) std::from_chars(n, n + std::char_traits<char>::length(n), out.affected);
        return out;
    }

    void exec_script(std::string_view sql) override {
        reconnect_if_broken();
        PgResult r(PQexec(conn_, std::string(sql).c_str()));
        check(r.get());
    }

    void begin(bool write) override {
        exec_script(write ? "BEGIN" : "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    }
    void commit() override { exec_script("COMMIT"); }
    void rollback() noexcept override {
        // noexcept: when the connection is down nothing is sent, and the result and any error are
        // discarded.
        if (PQstatus(conn_) == CONNECTION_OK) PQclear(PQexec(conn_, "ROLLBACK"));
    }

private:
    // Texts go as binary `text` values with their length, so that nothing in
    // them (a NUL included) can cut them short; numbers go as text and are
    // typed by the server.
    PgResult run(std::string_view sql, const SqlParams &params) {
        reconnect_if_broken();
        // String parameters are declared as text in binary format with an explicit length. All
        // others keep type 0, so the server infers it, and text format, for which libpq ignores
        // the length.
        std::vector<Oid> types(params.size(), 0);
        std::vector<int> lengths(params.size(), 0), formats(params.size(), 0);
        for (size_t i = 0; i < params.size(); ++i)
            if (auto s = std::get_if<std::string>(&params[i])) {
                types[i] = OID_TEXT;
                formats[i] = 1;
                lengths[i] = static_cast<int>(s->size());
            }
        const std::string &name = prepare(sql, types);
        // texts owns the converted numbers, and values points into texts and into params. Both
        // must outlive PQexecPrepared, and texts is never resized, so the pointers stay valid.
        std::vector<std::string> texts(params.size());
        std::vector<const char *> values(params.size());
        for (size_t i = 0; i < params.size(); ++i) {
            const SqlValue &p = params[i];
            if (auto v = std::get_if<std::int64_t>(&p)) {
                texts[i] = std::to_string(*v);
            } else if (auto d = std::get_if<double>(&p)) {
                char buf[40];
                // std::to_chars writes the shortest text that reads back as the same double, e.g.
                // 0.1 becomes "0.1".
                auto res = std::to_chars(buf, buf + sizeof buf, *d);
                texts[i].assign(buf, res.ptr);
            } else if (auto s = std::get_if<std::string>(&p)) {
                values[i] = s->data();
                continue;
            } else {
                values[i] = nullptr;
                continue;
            }
            values[i] = texts[i].c_str();
        }
        PgResult r(PQexecPrepared(conn_, name.c_str(), static_cast<int>(params.size()), values.data(), lengths.data(),
                                  formats.data(), 0));
        check(r.get());
        return r;
    }

    // PQreset reconnects with the same parameters. Statements prepared on the old session are
    // gone, so the cache is emptied before the status is checked again.
    void reconnect_if_broken() {
        if (PQstatus(conn_) == CONNECTION_OK) return;
        PQreset(conn_);
        prepared_.clear();
        if (PQstatus(conn_) != CONNECTION_OK) throw SqlError(std::string("PostgreSQL: ") + PQerrorMessage(conn_));
    }

    // One prepared statement per text and per set of parameter types (a text
    // parameter may be NULL in another call).
    const std::string &prepare(std::string_view sql, const std::vector<Oid> &types) {
        // The key is the SQL, a NUL, then 't' or '-' per parameter. "SELECT $1, $2" with a string
        // and an integer gives "...\0t-", while a NULL first parameter gives "...\0--" and so a
        // separate statement.
        std::string key(sql);
        key.push_back('\0');
        for (Oid t : types) key.push_back(t ? 't' : '-');
        if (auto it = prepared_.find(key); it != prepared_.end()) return it->second;
        // Names run k1, k2 and so on in order of first use. The cache only grows until a reconnect
        // clears it, so a new name never repeats one prepared on the current session.
        std::string name = "k" + std::to_string(prepared_.size() + 1);
        PgResult r(PQprepare(conn_, name.c_str(), std::string(sql).c_str(), static_cast<int>(types.size()),
                             types.data()));
        check(r.get());
        return prepared_.emplace(std::move(key), std::move(name)).first->second;
    }

    void check(PGresult *r) {
        // A null result counts as fatal, and its message comes from the connection. SQLSTATE
        // 23505, a unique violation, throws UniqueViolation so callers can tell it apart.
        auto st = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
        if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) return;
        std::string msg = r ? PQresultErrorMessage(r) : PQerrorMessage(conn_);
        const char *state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
        if (state && std::string_view(state) == "23505") throw UniqueViolation(msg);
        throw SqlError(msg);
    }

    PGconn *conn_ = nullptr;
    std::unordered_map<std::string, std::string> prepared_;
};

}  // namespace

std::unique_ptr<SqlConn> open_postgres(const std::string &uri) { return std::make_unique<PgConn>(uri); }

}  // namespace korvi::cloud
