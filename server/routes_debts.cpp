// Debts: listing with filters, add, edit, delete and settlement with interest.
#include <cmath>

#include "server/api.h"
#include "server/json_writer.h"
#include "server/records_json.h"
#include "server/service_clock.h"
#include "store/dates.h"
#include "store/interest.h"

namespace korvi::cloud {

namespace {

// Every debt query selects DEBT_COLUMNS in that order, which debt_json_text reads by position. The
// where text is spliced in as it is, so callers pass only fixed conditions.
std::string select_debt(const char *where) { return std::string("SELECT ") + DEBT_COLUMNS + " FROM debts WHERE " + where; }

void check_person(const std::string &person) {
    if (person.empty()) fail(400, "Person name is empty");
}
void check_amount(double amount) {
    // Written as !(amount > 0) so that NaN, which fails every comparison, is rejected along with
    // zero and negative amounts.
    if (!(amount > 0)) fail(400, "Amount must be greater than 0");
}
void check_rate(double rate) {
    if (rate < 0) fail(400, "Interest rate cannot be negative");
}

void list_debts(Call &c) {
    std::string sql = select_debt("user_id = $1");
    SqlParams params{c.caller.user_id};
    // Each given, non-empty filter binds its value as the next parameter. With both filters set
    // the condition is "user_id = $1 AND direction = $2 AND status = $3".
    for (const char *filter : {"direction", "status"}) {
        if (!c.req.has_param(filter) || c.req.param(filter).empty()) continue;
        params.emplace_back(c.req.param(filter));
        sql += std::string(" AND ") + filter + " = $" + std::to_string(params.size());
    }
    // Due dates first, earliest first; then those without one; newest id first within equal dates.
    sql += " ORDER BY CASE WHEN due_date IS NULL OR due_date = '' THEN 1 ELSE 0 END, due_date, id DESC";
    auto r = c.db().exec(sql, params);
    // Rows are joined into a JSON array by hand, with a comma before every object but the first;
    // no rows give "[]".
    std::string out = "[";
    for (size_t i = 0; i < r.size(); ++i) {
        if (i) out.push_back(',');
        out += debt_json_text(r, i);
    }
    out.push_back(']');
    reply_raw_json(c, 200, std::move(out));
}

void add_debt(Call &c) {
    json body = parse_body(c);
    std::vector<std::string> problems;
    Fields f(body, problems);
    std::string person = trim(f.text("person"));
    std::string direction = f.text("direction");
    double amount = f.number("amount");
    std::string currency = trim(f.opt_text("currency").value_or(""));
    auto due_date = f.opt_date("due_date");
    auto note = f.opt_text("note", MAX_NOTE_CHARS);
    double rate = f.opt_number("interest_rate", MAX_RATE).value_or(0);
    auto start_date = f.opt_date("start_date");
    check_problems(problems);
    check_person(person);
    if (direction != "owed_to_me" && direction != "i_owe") fail(400, "Invalid direction");
    check_amount(amount);
    check_rate(rate);
    // A blank currency becomes "Ks", and a missing start date becomes today's date in UTC.
    if (currency.empty()) currency = "Ks";
    if (!start_date) start_date = today_utc_iso();

    // RETURNING the full column list lets the reply be built from the inserted row without another
    // query. New debts always start as 'unpaid'.
    auto r = c.db().exec(std::string("INSERT INTO debts (user_id, person, direction, amount, currency, due_date, note, "
                                     "status, created_at, interest_rate, start_date) VALUES "
                                     "($1, $2, $3, $4, $5, $6, $7, 'unpaid', $8, $9, $10) RETURNING ") +
                             DEBT_COLUMNS,
                         {c.caller.user_id, person, direction, amount, currency, sql_opt(due_date), sql_opt(note),
                          now_utc_timestamp(), rate, sql_opt(start_date)});
    reply_raw_json(c, 201, debt_json_text(r, 0));
}

void update_debt(Call &c) {
    std::int64_t id = path_id(c, "Debt not found");
    json body = parse_body(c);
    std::vector<std::string> problems;
    Fields f(body, problems);
    // Only these members can change; each one present is written.
    std::vector<std::pair<const char *, SqlValue>> sets;
    std::optional<std::string> person;
    std::optional<double> amount, rate;
    // The comma operator assigns and queues in one statement. person, amount and rate are kept so
    // they can be validated after check_problems.
    if (f.has("person")) person = trim(f.text("person")), sets.emplace_back("person", *person);
    if (f.has("amount")) amount = f.number("amount"), sets.emplace_back("amount", *amount);
    if (f.has("due_date")) sets.emplace_back("due_date", sql_opt(f.opt_date("due_date")));
    if (f.has("note")) sets.emplace_back("note", sql_opt(f.opt_text("note", MAX_NOTE_CHARS)));
    if (f.has("interest_rate")) rate = f.number("interest_rate", MAX_RATE), sets.emplace_back("interest_rate", *rate);
    if (f.has("start_date")) sets.emplace_back("start_date", sql_opt(f.opt_date("start_date")));
    check_problems(problems);
    if (person) check_person(*person);
    if (amount) check_amount(*amount);
    if (rate) check_rate(*rate);

    SqlConn &db = c.db();
    SqlTx tx(db, true);
    // Ownership is checked inside the write transaction. The UPDATE below filters on id alone, so
    // this check is what limits it to the caller's debts.
    if (db.exec("SELECT 1 FROM debts WHERE id = $1 AND user_id = $2", {id, c.caller.user_id}).empty())
        fail(404, "Debt not found");
    if (!sets.empty()) {
        // With person and amount set, the text becomes "UPDATE debts SET person = $1, amount = $2
        // WHERE id = $3".
        std::string sql = "UPDATE debts SET ";
        SqlParams params;
        for (auto &[column, value] : sets) {
            params.push_back(std::move(value));
            if (params.size() > 1) sql += ", ";
            sql += std::string(column) + " = $" + std::to_string(params.size());
        }
        params.emplace_back(id);
        sql += " WHERE id = $" + std::to_string(params.size());
        db.exec(sql, params);
    }
    // The row is read back in the same transaction, so the reply shows what was stored. A body
    // with no listed member just returns the debt unchanged.
    auto r = db.exec(select_debt("id = $1"), {id});
    tx.commit();
    reply_raw_json(c, 200, debt_json_text(r, 0));
}

void delete_debt(Call &c) {
    std::int64_t id = path_id(c, "Debt not found");
    auto r = c.db().exec("DELETE FROM debts WHERE id = $1 AND user_id = $2", {id, c.caller.user_id});
    // Zero rows deleted covers both a missing id and another user's debt, and both answer 404.
    if (r.affected == 0) fail(404, "Debt not found");
    reply(c, 200, ojson{{"ok", true}});
}

void settle_debt(Call &c) {
    std::int64_t id = path_id(c, "Debt not found");
    json body = parse_body(c);
    std::vector<std::string> problems;
    Fields f(body, problems);
    std::string wallet = trim(f.text("wallet"));
    std::string date = f.opt_date("date").value_or("");
    check_problems(problems);
    if (wallet.empty()) fail(400, "Wallet name is empty");
    if (date.empty()) date = today_utc_iso();

    SqlConn &db = c.db();
    const std::int64_t uid = c.caller.user_id;
    SqlTx tx(db, true);
    lock_account(db, uid);
    auto d = db.exec("SELECT person, direction, amount, currency, note, status, interest_rate, start_date FROM debts "
                     "WHERE id = $1 AND user_id = $2",
                     {id, uid});
    if (d.empty()) fail(404, "Debt not found");
    // An already settled debt answers 409 instead of writing a second repayment transaction.
    if (d.text(0, 5) == "paid") fail(409, "Debt already settled");
    double amount = d.real(0, 2);
    // start owns the text that the string_view passed to calc_debt_interest points into, so it
    // must live through that call.
    auto start = d.opt_text(0, 7);
    DebtInterest di = calc_debt_interest(amount, d.real(0, 6), start ? std::optional<std::string_view>(*start)
                                                                     : std::nullopt, date);
    // Rows kept before amounts and rates were bounded could still overflow.
    const double total = amount + di.interest;
    // The repayment is principal plus interest, e.g. 1000 with 50 of interest records 1050.
    // Infinity, NaN or a magnitude above MAX_AMOUNT is rejected before the transaction row is
    // inserted.
    if (!std::isfinite(total) || std::fabs(total) > MAX_AMOUNT)
        fail_invalid({"amount: the repayment with its interest would exceed what the ledger holds"});
    std::string currency = d.text(0, 3).empty() ? "Ks" : d.text(0, 3);
    // The type follows the debt's direction through settlement_type. The category is
    // DEBT_REPAYMENT_CATEGORY, and the note is built from the person, the debt's note and the
    // interest.
    auto tx_row = db.exec(std::string("INSERT INTO transactions (user_id, date, type, category, wallet, amount, note, "
                                      "currency, created_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9) RETURNING ") +
                              TX_COLUMNS,
                          {uid, date, settlement_type(d.text(0, 1)), std::string(DEBT_REPAYMENT_CATEGORY), wallet,
                           total, settlement_note(d.text(0, 0), d.opt_text(0, 4), di), currency,
                           now_utc_timestamp()});
    // Marks the debt paid, records the wallet and links the debt to the new transaction by its
    // returned id.
    db.exec("UPDATE debts SET status = 'paid', wallet = $1, settled_tx_id = $2 WHERE id = $3",
            {wallet, tx_row.integer(0, 0), id});
    auto debt = db.exec(select_debt("id = $1"), {id});
    tx.commit();

    // The reply nests the debt and the transaction and adds the month count and the interest from
    // calc_debt_interest.
    std::string out = "{\"debt\":" + debt_json_text(debt, 0) + ",\"transaction\":";
    append_tx_json(out, tx_row, 0);
    out += ",\"months\":" + std::to_string(di.months) + ",\"interest\":";
    append_json_number(out, di.interest);
    out += "}";
    reply_raw_json(c, 200, std::move(out));
}

}  // namespace

void add_debt_routes(Router &router, App &app) {
    std::string api = API;
    add_route(router, app, "GET", api + "/debts", Access::user, MAX_BODY, list_debts);
    add_route(router, app, "POST", api + "/debts", Access::user, MAX_BODY, add_debt);
    // "{id}" routes accept digit ids only. Settle has a longer path, so it never collides with PUT
    // or DELETE on a debt.
    add_route(router, app, "PUT", api + "/debts/{id}", Access::user, MAX_BODY, update_debt);
    add_route(router, app, "DELETE", api + "/debts/{id}", Access::user, MAX_BODY, delete_debt);
    add_route(router, app, "POST", api + "/debts/{id}/settle", Access::user, MAX_BODY, settle_debt);
}

}  // namespace korvi::cloud
