// The first upload of a whole local ledger (the sync document), in one
// database transaction, and the status that tells whether it happened.
#include "server/api.h"
#include "server/service_clock.h"
#include "store/dates.h"

namespace korvi::cloud {

namespace {

// read_list stops taking items once this many problems exist, and migrate trims the list to this
// length before answering.
constexpr size_t MAX_PROBLEMS = 50;
// With the widest row (12 columns for debts) a full statement binds 1200 parameters.
constexpr size_t ROWS_PER_INSERT = 100;

bool account_holds_data(SqlConn &db, std::int64_t uid) {
    // Adds the migrated flag to a 0-or-1 count per table (LIMIT 1 inside each COUNT), so the sum
    // is above 0 once the flag is set or any of the five tables holds a row for the user.
    auto r = db.exec(
        "SELECT (SELECT migrated FROM users WHERE id = $1) + "
        "(SELECT COUNT(*) FROM (SELECT 1 FROM wallets WHERE user_id = $1 LIMIT 1) w) + "
        "(SELECT COUNT(*) FROM (SELECT 1 FROM categories WHERE user_id = $1 LIMIT 1) c) + "
        "(SELECT COUNT(*) FROM (SELECT 1 FROM transactions WHERE user_id = $1 LIMIT 1) t) + "
        "(SELECT COUNT(*) FROM (SELECT 1 FROM debts WHERE user_id = $1 LIMIT 1) d) + "
        "(SELECT COUNT(*) FROM (SELECT 1 FROM budgets WHERE user_id = $1 LIMIT 1) b)",
        {uid});
    return r.integer(0, 0) > 0;
}

// Inserts rows in multi-row statements; answers how many rows went in.
std::int64_t insert_rows(SqlConn &db, const std::string &head, size_t columns, const std::vector<SqlParams> &rows,
                         const char *tail = "") {
    std::int64_t inserted = 0;
    // Rows go in chunks with placeholders numbered from $1 in each statement: 250 rows give chunks
    // of 100, 100 and 50, and two rows of three columns read "($1,$2,$3),($4,$5,$6)". Each row
    // must hold at least `columns` values. An empty list runs no statement and answers 0.
    for (size_t at = 0; at < rows.size(); at += ROWS_PER_INSERT) {
        size_t n = std::min(ROWS_PER_INSERT, rows.size() - at);
        std::string sql = head + " VALUES ";
        SqlParams params;
        params.reserve(n * columns);
        for (size_t i = 0; i < n; ++i) {
            sql += i ? ",(" : "(";
            for (size_t k = 0; k < columns; ++k) {
                params.push_back(rows[at + i][k]);
                sql += (k ? ",$" : "$") + std::to_string(params.size());
            }
            sql += ")";
        }
        sql += tail;
        // Counts affected rows, so with ON CONFLICT DO NOTHING the skipped duplicates are not
        // counted as imported.
        inserted += db.exec(sql, params).affected;
    }
    return inserted;
}

const json &list_member(const json &doc, const char *name, std::vector<std::string> &problems) {
    // Static so that the returned reference outlives the call; a missing or null member reads as
    // this empty list.
    static const json empty = json::array();
    auto it = doc.find(name);
    if (it == doc.end() || it->is_null()) return empty;
    if (!it->is_array()) {
        problems.push_back(std::string(name) + ": must be a list");
        return empty;
    }
    return *it;
}

// Each item of a list must be an object; a reader per item collects problems.
template <class Read>
std::vector<SqlParams> read_list(const json &doc, const char *name, std::vector<std::string> &problems, Read read) {
    std::vector<SqlParams> rows;
    const json &items = list_member(doc, name, problems);
    rows.reserve(items.size());
    // The problem count is checked before each item, so one item that adds several problems can
    // push the total past the cap; migrate trims it afterwards.
    for (size_t i = 0; i < items.size() && problems.size() < MAX_PROBLEMS; ++i) {
        // A prefix such as "wallets[3]." lets Fields name the item in each problem, and without
        // the trailing dot it gives "wallets[3]: must be an object".
        std::string prefix = std::string(name) + "[" + std::to_string(i) + "].";
        if (!items[i].is_object()) {
            problems.push_back(prefix.substr(0, prefix.size() - 1) + ": must be an object");
            continue;
        }
        Fields f(items[i], problems, prefix);
        // The reader returns one row whose values follow the column order of that list's INSERT.
        rows.push_back(read(f, prefix));
    }
    return rows;
}

SqlValue text_or(const std::optional<std::string> &v, const char *fallback) {
    // The value is kept untrimmed when it has any non-blank character; "  " or a missing value
    // gives the fallback, such as "Ks".
    return v && !trim(*v).empty() ? *v : std::string(fallback);
}

// Every list is read and checked before the first database call, so a body with any problem
// inserts nothing. The lock, the emptiness check, all inserts and the migrated flag share one
// transaction.
void migrate(Call &c) {
    json doc = parse_body(c);
    std::vector<std::string> problems;
    const std::int64_t uid = c.caller.user_id;
    const std::string now = now_utc_timestamp();

    // The same checks as the single routes, every problem listed at once.
    auto one_of = [&](Fields &f, const char *name, const std::string &value, std::initializer_list<const char *> allowed,
                      const char *what) {
        for (const char *a : allowed)
            if (value == a) return;
        // Reports only when the field is present, so this check says nothing about an absent
        // field.
        if (f.has(name)) f.problem(name, what);
    };
    auto non_empty = [&](Fields &f, const char *name, const std::string &value) {
        if (f.has(name) && trim(value).empty()) f.problem(name, "must not be empty");
    };
    auto wallets = read_list(doc, "wallets", problems, [&](Fields &f, const std::string &) {
        std::string name = trim(f.text("name"));
        non_empty(f, "name", name);
        if (name.find("->") != std::string::npos) f.problem("name", "must not contain '->'");
        // A missing sort_order becomes 0, so such wallets share place 0 and are listed by id.
        return SqlParams{uid, name, f.sort_order_or("sort_order", 0)};
    });
    auto categories = read_list(doc, "categories", problems, [&](Fields &f, const std::string &) {
        std::string type = f.text("type");
        one_of(f, "type", type, {"Income", "Expense"}, "must be Income or Expense");
        std::string name = trim(f.text("name"));
        non_empty(f, "name", name);
        return SqlParams{uid, type, name, f.sort_order_or("sort_order", 0)};
    });
    auto transactions = read_list(doc, "transactions", problems, [&](Fields &f, const std::string &) {
        std::string date = f.date("date");
        std::string type = f.text("type");
        one_of(f, "type", type, {"Income", "Expense", "Transfer"}, "must be Income, Expense or Transfer");
        std::string category = f.text("category");
        non_empty(f, "category", category);
        double amount = f.number("amount");
        f.not_negative("amount", amount);
        // A missing or blank wallet is stored as "Cash" and a missing or blank currency as "Ks";
        // note and created_at may be stored as null.
        return SqlParams{uid,
                         date,
                         type,
                         category,
                         amount,
                         sql_opt(f.opt_text("note", MAX_NOTE_CHARS)),
                         text_or(f.opt_text("wallet", MAX_WALLET_FIELD_CHARS), "Cash"),
                         text_or(f.opt_text("currency"), "Ks"),
                         sql_opt(f.opt_text("created_at"))};
    });
    auto debts = read_list(doc, "debts", problems, [&](Fields &f, const std::string &) {
        std::string person = trim(f.text("person"));
        non_empty(f, "person", person);
        std::string direction = f.text("direction");
        one_of(f, "direction", direction, {"owed_to_me", "i_owe"}, "must be owed_to_me or i_owe");
        double amount = f.number("amount");
        // !(amount > 0) also catches NaN and 0, unlike not_negative.
        if (f.has("amount") && !(amount > 0)) f.problem("amount", "must be greater than 0");
        // A missing or blank status becomes "unpaid"; the value is trimmed before comparison.
        std::string status = trim(f.opt_text("status").value_or("unpaid"));
        if (status.empty()) status = "unpaid";
        if (status != "unpaid" && status != "paid") f.problem("status", "must be unpaid or paid");
        double rate = f.opt_number("interest_rate", MAX_RATE).value_or(0);
        f.not_negative("interest_rate", rate);
        return SqlParams{uid,
                         person,
                         direction,
                         amount,
                         text_or(f.opt_text("currency"), "Ks"),
                         sql_opt(f.opt_date("due_date")),
                         sql_opt(f.opt_text("note", MAX_NOTE_CHARS)),
                         status,
                         sql_opt(f.opt_text("wallet")),
                         text_or(f.opt_text("created_at"), now.c_str()),
                         rate,
                         sql_opt(f.opt_date("start_date"))};
    });
    auto budgets = read_list(doc, "budgets", problems, [&](Fields &f, const std::string &) {
        std::string category = trim(f.text("category"));
        non_empty(f, "category", category);
        double limit = f.number("monthly_limit");
        f.not_negative("monthly_limit", limit);
        return SqlParams{uid, category, limit};
    });
    auto settings = read_list(doc, "settings", problems, [&](Fields &f, const std::string &) {
        return SqlParams{uid, f.text("key"), sql_opt(f.opt_text("value", UNLIMITED_CHARS))};
    });
    // Trims the list to the same cap as read_list, after any item that added several problems at
    // once.
    if (problems.size() > MAX_PROBLEMS) problems.resize(MAX_PROBLEMS);
    check_problems(problems);

    SqlConn &db = c.db();
    SqlTx tx(db, true);
    lock_account(db, uid);
    // Checked inside the transaction after lock_account, so an account that already holds data is
    // refused before any insert.
    if (account_holds_data(db, uid)) fail(409, "This cloud account already holds data");
    // Used for wallets, categories, budgets and settings, where duplicates are skipped and left
    // out of the imported counts; transactions and debts are inserted without it.
    constexpr const char *SKIP_DUPLICATES = " ON CONFLICT DO NOTHING";
    ojson imported = {
        {"wallets", insert_rows(db, "INSERT INTO wallets (user_id, name, sort_order)", 3, wallets, SKIP_DUPLICATES)},
        {"categories", insert_rows(db, "INSERT INTO categories (user_id, type, name, sort_order)", 4, categories,
                                   SKIP_DUPLICATES)},
        {"transactions", insert_rows(db,
                                     "INSERT INTO transactions (user_id, date, type, category, amount, note, wallet, "
                                     "currency, created_at)",
                                     9, transactions)},
        {"debts", insert_rows(db,
                              "INSERT INTO debts (user_id, person, direction, amount, currency, due_date, note, status, "
                              "wallet, created_at, interest_rate, start_date)",
                              12, debts)},
        {"budgets", insert_rows(db, "INSERT INTO budgets (user_id, category, monthly_limit)", 3, budgets,
                                SKIP_DUPLICATES)},
        {"settings", insert_rows(db, "INSERT INTO user_settings (user_id, key, value)", 3, settings, SKIP_DUPLICATES)},
    };
    // The flag keeps has_migrated true even after the account's rows are later deleted.
    db.exec("UPDATE users SET migrated = 1 WHERE id = $1", {uid});
    tx.commit();
    reply(c, 200, ojson{{"ok", true}, {"imported", imported}});
}

// Answers through the same test that refuses a second upload.
void migrate_status(Call &c) { reply(c, 200, ojson{{"has_migrated", account_holds_data(c.db(), c.caller.user_id)}}); }

}  // namespace

void add_migrate_routes(Router &router, App &app) {
    std::string api = API;
    // The upload gets the larger MAX_UPLOAD_BODY limit; the status check takes the usual MAX_BODY.
    add_route(router, app, "POST", api + "/migrate", Access::user, MAX_UPLOAD_BODY, migrate);
    add_route(router, app, "GET", api + "/migrate/status", Access::user, MAX_BODY, migrate_status);
}

}  // namespace korvi::cloud
