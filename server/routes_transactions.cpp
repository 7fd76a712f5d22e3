// Transactions: pages newest first, and add, replace, delete by id.
#include <charconv>
#include <cstdio>

#include "server/api.h"
#include "server/records_json.h"
#include "server/service_clock.h"
#include "store/dates.h"

namespace korvi::cloud {

namespace {

constexpr std::int64_t MAX_PAGE = 500;

struct TxInput {
    std::string date, type, category, wallet, currency;
    double amount = 0;
    std::optional<std::string> note;
};

TxInput read_tx(const json &body) {
    std::vector<std::string> problems;
    Fields f(body, problems);
    TxInput t;
    t.date = f.date("date");
    t.type = f.text("type");
    if (body.contains("type") && body["type"].is_string() && t.type != "Income" && t.type != "Expense" &&
        t.type != "Transfer")
        problems.push_back("type: must be Income, Expense or Transfer");
    t.category = f.text("category");
    t.amount = f.number("amount");
    f.not_negative("amount", t.amount);
    t.wallet = f.text("wallet", MAX_WALLET_FIELD_CHARS);
    t.currency = trim(f.opt_text("currency").value_or(""));
    if (t.currency.empty()) t.currency = "Ks";
    t.note = f.opt_text("note", MAX_NOTE_CHARS);
    check_problems(problems);
    return t;
}

std::optional<std::int64_t> int_param(const Call &c, const char *name) {
    if (!c.req.has_param(name)) return std::nullopt;
    std::string v = c.req.param(name);
    std::int64_t out = 0;
    auto res = std::from_chars(v.data(), v.data() + v.size(), out);
    if (v.empty() || res.ec != std::errc() || res.ptr != v.data() + v.size()) return -1;
    return out;
}

// Anchors are recorded at page ends that fall on this step, which bounds their
// number per account and version while every page of 100, 250 or 500 rows read
// in order leaves one for the next.
constexpr std::int64_t ANCHOR_STEP = 50;

struct Page {
    std::string json;  // the answer
    std::int64_t rows = 0, version = 0;
    std::string last_date;  // key of the last row, for the next anchor
    std::int64_t last_id = 0;
    bool anchor_missing = false;  // the page's end deserves an anchor not yet recorded
};

// The rows `limit` from `offset`, newest date first then highest id, as JSON.
// Reads in one snapshot: the user's version of the transactions, the nearest
// anchor of that version at or before `offset`, and the page, which then
// skips only the rows between anchor and offset.
Page read_page(SqlConn &db, std::int64_t uid, std::int64_t limit, std::int64_t offset) {
    Page p;
    SqlTx tx(db, false);
    auto v = db.exec("SELECT version FROM tx_versions WHERE user_id = $1", {uid});
    p.version = v.empty() ? 0 : v.integer(0, 0);
    SqlResult a;
    if (offset >= ANCHOR_STEP)
        a = db.exec("SELECT off, date, tx_id FROM page_anchors WHERE user_id = $1 AND version = $2 AND off <= $3 "
                    "ORDER BY off DESC LIMIT 1",
                    {uid, p.version, offset});
    const bool anchored = !a.empty();
    const std::int64_t skip = anchored ? offset - a.integer(0, 0) : offset;
    const char *after = anchored ? " AND (date, id) < ($4, $5)" : "";
    // The page index holds every column, so even a long skip walks the index only.
    const std::string sql = std::string("SELECT ") + TX_COLUMNS + " FROM transactions WHERE user_id = $1" + after +
                            " ORDER BY date DESC, id DESC LIMIT $2 OFFSET $3";
    SqlParams params{uid, limit, skip};
    if (anchored) {
        params.emplace_back(a.text(0, 1));
        params.emplace_back(a.integer(0, 2));
    }
    p.json.reserve(static_cast<size_t>(limit) * 190 + 2);
    p.json.push_back('[');
    db.for_each_row(sql, params, [&](const SqlRow &row) {
        if (p.rows++) p.json.push_back(',');
        append_tx_json(p.json, row);
        if (p.rows == limit) {
            p.last_date = row.text(1);
            p.last_id = row.integer(0);
        }
    });
    p.json.push_back(']');
    const std::int64_t end = offset + p.rows;
    p.anchor_missing = p.rows == limit && end % ANCHOR_STEP == 0 && (!anchored || a.integer(0, 0) != end) &&
                       db.exec("SELECT 1 FROM page_anchors WHERE user_id = $1 AND version = $2 AND off = $3",
                               {uid, p.version, end})
                           .empty();
    tx.commit();
    return p;
}

void list_transactions(Call &c) {
    std::vector<std::string> problems;
    std::int64_t limit = int_param(c, "limit").value_or(MAX_PAGE);
    std::int64_t offset = int_param(c, "offset").value_or(0);
    if (limit < 1 || limit > MAX_PAGE) problems.push_back("limit: must be a whole number from 1 to 500");
    if (offset < 0) problems.push_back("offset: must be a whole number, 0 or more");
    check_problems(problems);
    const std::int64_t uid = c.caller.user_id;
    Page p = read_page(c.db(), uid, limit, offset);
    if (p.anchor_missing) {
        // Tagged with the version the page was read at: if a write came in
        // since, the anchor is simply never used. Losing it costs only speed.
        try {
            c.db().exec("INSERT INTO page_anchors (user_id, version, off, date, tx_id) VALUES ($1, $2, $3, $4, $5) "
                        "ON CONFLICT DO NOTHING",
                        {uid, p.version, offset + p.rows, p.last_date, p.last_id});
        } catch (const SqlError &e) {
            std::fprintf(stderr, "page anchor not recorded: %s\n", e.what());
        }
    }
    c.release_db();
    reply_raw_json(c, 200, std::move(p.json));
}

void add_transaction(Call &c) {
    TxInput t = read_tx(parse_body(c));
    auto r = c.db().exec(std::string("INSERT INTO transactions (user_id, date, type, category, wallet, amount, note, "
                                     "currency, created_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9) RETURNING ") +
                             TX_COLUMNS,
                         {c.caller.user_id, t.date, t.type, t.category, t.wallet, t.amount, sql_opt(t.note), t.currency,
                          now_utc_timestamp()});
    std::string out;
    append_tx_json(out, r, 0);
    reply_raw_json(c, 201, std::move(out));
}

void update_transaction(Call &c) {
    std::int64_t id = path_id(c, "Transaction not found");
    TxInput t = read_tx(parse_body(c));
    auto r = c.db().exec(std::string("UPDATE transactions SET date = $1, type = $2, category = $3, wallet = $4, "
                                     "amount = $5, note = $6, currency = $7 WHERE id = $8 AND user_id = $9 RETURNING ") +
                             TX_COLUMNS,
                         {t.date, t.type, t.category, t.wallet, t.amount, sql_opt(t.note), t.currency, id,
                          c.caller.user_id});
    if (r.empty()) fail(404, "Transaction not found");
    std::string out;
    append_tx_json(out, r, 0);
    reply_raw_json(c, 200, std::move(out));
}

void delete_transaction(Call &c) {
    std::int64_t id = path_id(c, "Transaction not found");
    auto r = c.db().exec("DELETE FROM transactions WHERE id = $1 AND user_id = $2", {id, c.caller.user_id});
    if (r.affected == 0) fail(404, "Transaction not found");
    reply(c, 200, ojson{{"ok", true}});
}

}  // namespace

void add_transaction_routes(Router &router, App &app) {
    std::string api = API;
    add_route(router, app, "GET", api + "/transactions", Access::user, MAX_BODY, list_transactions);
    add_route(router, app, "POST", api + "/transactions", Access::user, MAX_BODY, add_transaction);
    add_route(router, app, "PUT", api + "/transactions/{id}", Access::user, MAX_BODY, update_transaction);
    add_route(router, app, "DELETE", api + "/transactions/{id}", Access::user, MAX_BODY, delete_transaction);
}

}  // namespace korvi::cloud
