// Transactions: pages newest first, and add, replace, delete by id.
#include <charconv>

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
    t.wallet = f.text("wallet");
    t.currency = trim(f.opt_text("currency").value_or(""));
    if (t.currency.empty()) t.currency = "Ks";
    t.note = f.opt_text("note");
    check_problems(problems);
    return t;
}

std::optional<std::int64_t> int_param(const Call &c, const char *name) {
    if (!c.req.has_param(name)) return std::nullopt;
    std::string v = c.req.get_param_value(name);
    std::int64_t out = 0;
    auto res = std::from_chars(v.data(), v.data() + v.size(), out);
    if (v.empty() || res.ec != std::errc() || res.ptr != v.data() + v.size()) return -1;
    return out;
}

void list_transactions(Call &c) {
    std::vector<std::string> problems;
    std::int64_t limit = int_param(c, "limit").value_or(MAX_PAGE);
    std::int64_t offset = int_param(c, "offset").value_or(0);
    if (limit < 1 || limit > MAX_PAGE) problems.push_back("limit: must be a whole number from 1 to 500");
    if (offset < 0) problems.push_back("offset: must be a whole number, 0 or more");
    check_problems(problems);
    // The offset is skipped inside the (user_id, date, id) index alone; only the
    // page's own rows are read from the table.
    auto r = c.db().exec(std::string("SELECT ") + TX_COLUMNS +
                             " FROM transactions WHERE id IN (SELECT id FROM transactions WHERE user_id = $1 "
                             "ORDER BY date DESC, id DESC LIMIT $2 OFFSET $3) ORDER BY date DESC, id DESC",
                         {c.caller.user_id, limit, offset});
    c.release_db();
    std::string out;
    out.reserve(r.size() * 200 + 2);
    out.push_back('[');
    for (size_t i = 0; i < r.size(); ++i) {
        if (i) out.push_back(',');
        append_tx_json(out, r, i);
    }
    out.push_back(']');
    reply_raw_json(c, 200, std::move(out));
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

void add_transaction_routes(httplib::Server &svr, App &app) {
    std::string api = API;
    add_route(svr, app, "GET", api + "/transactions", Access::user, MAX_BODY, list_transactions);
    add_route(svr, app, "POST", api + "/transactions", Access::user, MAX_BODY, add_transaction);
    add_route(svr, app, "PUT", api + R"(/transactions/(\d+))", Access::user, MAX_BODY, update_transaction);
    add_route(svr, app, "DELETE", api + R"(/transactions/(\d+))", Access::user, MAX_BODY, delete_transaction);
}

}  // namespace korvi::cloud
