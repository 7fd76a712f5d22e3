/*
 * Implements the debt operations of LocalBackend and the input checks for debts and budgets. Every
 * debt read uses DEBT_COLUMNS, whose positions read_debt depends on. Adding and updating run the
 * checks first and then write one statement. Settling reads the debt, computes interest up to the
 * settlement date, and inserts a repayment through insert_transaction_row on the same connection.
 * It then marks the debt paid, all inside one write transaction, so the transaction id stored on
 * the debt refers to a row committed with it.
 */
#include <functional>

#include "store/clock.h"
#include "store/dates.h"
#include "store/db.h"
#include "store/interest.h"
#include "store/local_backend.h"
#include "store/money.h"
#include "store/store_error.h"

namespace korvi {

// Defined with the transaction code; declared here so settlement can insert on the connection
// whose write transaction it already holds.
std::int64_t insert_transaction_row(Db &db, const std::string &date, const std::string &ttype,
                                    const std::string &category, double amount,
                                    const std::optional<std::string> &note, const std::string &wallet,
                                    const std::string &currency);

namespace {

// Column order must match the indexes in read_debt: 0 is id, 12 is start_date.
constexpr const char *DEBT_COLUMNS =
    "id, person, direction, amount, currency, due_date, note, status, wallet, settled_tx_id, created_at, "
    "interest_rate, start_date";

// NULL columns get defaults (currency Ks, status unpaid, interest rate 0), so a row lacking them
// reads like a new unpaid debt with no interest.
DebtRecord read_debt(const Statement &st) {
    DebtRecord d;
    d.id = st.int64(0);
    d.person = st.text(1);
    d.direction = st.text(2);
    d.amount = st.real(3);
    d.currency = st.is_null(4) ? "Ks" : st.text(4);
    d.due_date = st.opt_text(5);
    d.note = st.opt_text(6);
    d.status = st.is_null(7) ? "unpaid" : st.text(7);
    d.wallet = st.opt_text(8);
    d.settled_tx_id = st.opt_int64(9);
    d.created_at = st.text(10);
    d.interest_rate = st.is_null(11) ? 0.0 : st.real(11);
    d.start_date = st.opt_text(12);
    return d;
}

// An empty date text clears the field.
std::optional<std::string> date_or_null(const std::string &v) {
    if (v.empty()) return std::nullopt;
    return v;
}

}  // namespace

void check_debt_input(const std::string &person_trimmed, const std::string &direction, std::optional<double> amount,
                      std::optional<double> interest_rate) {
    if (person_trimmed.empty()) throw StoreError("Person name is empty");
    if (direction != "owed_to_me" && direction != "i_owe") throw StoreError("Invalid direction");
    // Written as !(x > 0) so that NaN fails too, since every comparison with NaN is false.
    if (!amount || !(*amount > 0)) throw StoreError("Amount must be greater than 0");
    if (!within_ledger_limit(*amount)) throw StoreError("Amount is too large");
    // A missing interest rate is rejected here as well, so add_debt may dereference both optionals
    // afterwards.
    if (!interest_rate || *interest_rate < 0) throw StoreError("Interest rate cannot be negative");
    if (!within_ledger_limit(*interest_rate)) throw StoreError("Interest rate is too large");
}

void check_debt_update(const DebtUpdate &u) {
    // Only fields present in the update are checked; absent ones pass untouched.
    if (u.person && trim(*u.person).empty()) throw StoreError("Person name is empty");
    if (u.amount && !(*u.amount > 0)) throw StoreError("Amount must be greater than 0");
    if (u.amount && !within_ledger_limit(*u.amount)) throw StoreError("Amount is too large");
    if (u.interest_rate && *u.interest_rate < 0) throw StoreError("Interest rate cannot be negative");
    if (u.interest_rate && !within_ledger_limit(*u.interest_rate)) throw StoreError("Interest rate is too large");
}

void check_budget_limit(double limit) {
    if (!within_ledger_limit(limit)) throw StoreError("Budget limit is too large");
}

std::vector<DebtRecord> LocalBackend::get_debts(const std::optional<std::string> &direction,
                                                const std::optional<std::string> &status) {
    // WHERE 1 = 1 lets each optional filter be appended as AND without tracking which one comes
    // first.
    std::string sql = std::string("SELECT ") + DEBT_COLUMNS + " FROM debts WHERE 1 = 1";
    // An empty string filter counts as no filter.
    bool by_dir = direction && !direction->empty(), by_status = status && !status->empty();
    if (by_dir) sql += " AND direction = ?";
    if (by_status) sql += " AND status = ?";
    // Dated debts first, earliest due first; the newest first within a tie.
    sql += " ORDER BY (due_date IS NULL OR due_date = '') ASC, due_date ASC, id DESC";
    Db db;
    auto st = db.prepare(sql);
    // Parameters bind in the order the clauses were appended; with only status set, status binds
    // to 1.
    int i = 0;
    if (by_dir) st.bind(++i, *direction);
    if (by_status) st.bind(++i, *status);
    std::vector<DebtRecord> out;
    while (st.step()) out.push_back(read_debt(st));
    return out;
}

std::int64_t LocalBackend::add_debt(const std::string &person, const std::string &direction,
                                    std::optional<double> amount, const std::optional<std::string> &currency,
                                    const std::optional<std::string> &due_date, const std::optional<std::string> &note,
                                    std::optional<double> interest_rate, const std::optional<std::string> &start_date) {
    std::string p = trim(person);
    check_debt_input(p, direction, amount, interest_rate);
    // A missing or empty currency becomes Ks, and a missing or empty start date becomes today, the
    // date later passed to calc_debt_interest.
    std::string cur = currency && !currency->empty() ? *currency : "Ks";
    std::string start = start_date && !start_date->empty() ? *start_date : today_iso();
    Db db;
    db.prepare(
          "INSERT INTO debts (person, direction, amount, currency, due_date, note, status, created_at, "
          "interest_rate, start_date) VALUES (?, ?, ?, ?, ?, ?, 'unpaid', ?, ?, ?)")
        .bind_all(p, direction, *amount, cur, due_date, note, now_timestamp(), *interest_rate, start)
        .run();
    return db.last_insert_rowid();
}

void LocalBackend::update_debt(std::int64_t debt_id, const DebtUpdate &u) {
    check_debt_update(u);
    // Only fixed column names go into the statement text; values are parameters.
    std::string sql;
    // One closure per SET column, each holding its own copy of the value, so binding can wait
    // until the statement text is complete.
    std::vector<std::function<void(Statement &, int)>> binders;
    auto set = [&](const char *column, auto value) {
        // The first column opens the statement and later ones add a comma; person then note give
        // UPDATE debts SET person = ?, note = ?.
        sql += (binders.empty() ? "UPDATE debts SET " : ", ") + std::string(column) + " = ?";
        binders.push_back([value](Statement &st, int i) { st.bind(i, value); });
    };
    if (u.person) set("person", trim(*u.person));
    if (u.amount) set("amount", *u.amount);
    // An empty due date text is stored as NULL, clearing the field; any other text is stored as
    // given.
    if (u.due_date) set("due_date", date_or_null(*u.due_date));
    if (u.note) set("note", *u.note);
    if (u.interest_rate) set("interest_rate", *u.interest_rate);
    if (u.start_date) set("start_date", date_or_null(*u.start_date));
    // An update with no fields set sends nothing to the database.
    if (binders.empty()) return;
    sql += " WHERE id = ?";
    Db db;
    auto st = db.prepare(sql);
    int i = 0;
    // Parameter numbers follow the SET order and the id takes the last one: with two columns set,
    // the id binds to 3.
    for (const auto &b : binders) b(st, ++i);
    st.bind(++i, debt_id);
    st.run();
}

void LocalBackend::delete_debt(std::int64_t debt_id) {
    Db db;
    db.prepare("DELETE FROM debts WHERE id = ?").bind(1, debt_id).run();
}

void LocalBackend::settle_debt(std::int64_t debt_id, const std::string &wallet, const std::string &date) {
    Db db;
    // One database transaction: the repayment and the status change land
    // together, so a debt can never be settled twice.
    WriteTransaction tx(db);
    auto st = db.prepare(std::string("SELECT ") + DEBT_COLUMNS + " FROM debts WHERE id = ?");
    st.bind(1, debt_id);
    // Read inside the write transaction, so the paid check below sees the same state the updates
    // will be committed against.
    if (!st.step()) throw StoreError("Debt not found");
    DebtRecord d = read_debt(st);
    if (d.status == "paid") throw StoreError("Debt already settled");

    // Interest runs from the debt's start date to the settlement date; a 1000 debt with 50
    // interest records a 1050 transaction.
    DebtInterest di = calc_debt_interest(d.amount, d.interest_rate, d.start_date, date);
    const double total = d.amount + di.interest;
    // Checked after adding interest, because principal and interest can each be within the limit
    // while their sum is not.
    if (!within_ledger_limit(total)) throw StoreError("Amount with interest is too large");
    std::int64_t tid =
        insert_transaction_row(db, date, settlement_type(d.direction), std::string(DEBT_REPAYMENT_CATEGORY), total,
                               settlement_note(d.person, d.note, di), wallet, d.currency.empty() ? "Ks" : d.currency);
    // The debt keeps the wallet and the repayment's transaction id, linking the two records.
    db.prepare("UPDATE debts SET status = 'paid', wallet = ?, settled_tx_id = ? WHERE id = ?")
        .bind_all(wallet, tid, debt_id)
        .run();
    tx.commit();
}

}  // namespace korvi
