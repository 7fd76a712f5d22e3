/*
 * Implements the transaction operations of LocalBackend: inserting, editing, reading, deleting and
 * restoring rows, plus the filtered listing. Every read selects TRANSACTION_COLUMNS and decodes
 * with read_transaction_row, which match column by column. All inserts go through one helper that
 * stamps created_at, and it is exported so debt settlement can insert on a connection that already
 * holds a write transaction. The filtered listing builds its WHERE clauses and their parameters
 * side by side. It converts amounts to Ks only when an amount bound is set, and sorts the result
 * in memory.
 */
#include <algorithm>

#include "store/clock.h"
#include "store/db.h"
#include "store/local_backend.h"
#include "store/rates.h"
#include "store/transfer.h"
#include "store/tx_filter.h"

namespace korvi {

// Indexes follow TRANSACTION_COLUMNS; note, currency and created_at may be NULL and come back as
// no value.
TransactionRow read_transaction_row(const Statement &st) {
    TransactionRow r;
    r.id = st.int64(0);
    r.date = st.text(1);
    r.type = st.text(2);
    r.category = st.text(3);
    r.wallet = st.text(4);
    r.amount = st.real(5);
    r.note = st.opt_text(6);
    r.currency = st.opt_text(7);
    r.created_at = st.opt_text(8);
    return r;
}

namespace {

// created_at is stamped at insert time; the returned id is the new rowid on this connection.
std::int64_t insert_transaction(Db &db, const std::string &date, const std::string &ttype,
                                const std::string &category, double amount, const std::optional<std::string> &note,
                                const std::string &wallet, const std::string &currency) {
    db.prepare(
          "INSERT INTO transactions (date, type, category, amount, note, wallet, currency, created_at) "
          "VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
        .bind_all(date, ttype, category, amount, note, wallet, currency, now_timestamp())
        .run();
    return db.last_insert_rowid();
}

}  // namespace

// Shared with the debt settlement, which must insert inside its own transaction.
std::int64_t insert_transaction_row(Db &db, const std::string &date, const std::string &ttype,
                                    const std::string &category, double amount,
                                    const std::optional<std::string> &note, const std::string &wallet,
                                    const std::string &currency) {
    return insert_transaction(db, date, ttype, category, amount, note, wallet, currency);
}

std::int64_t LocalBackend::add_transaction(const std::string &date, const std::string &ttype,
                                           const std::string &category, double amount,
                                           const std::optional<std::string> &note, const std::string &wallet,
                                           const std::string &currency) {
    Db db;
    return insert_transaction(db, date, ttype, category, amount, note, wallet, currency);
}

void LocalBackend::update_transaction(std::int64_t tid, const std::string &date, const std::string &ttype,
                                      const std::string &category, double amount,
                                      const std::optional<std::string> &note, const std::string &wallet,
                                      const std::string &currency) {
    Db db;
    // created_at is not touched, so an edited row keeps its creation time; an id with no row
    // changes nothing and raises no error.
    db.prepare(
          "UPDATE transactions SET date = ?, type = ?, category = ?, amount = ?, note = ?, wallet = ?, "
          "currency = ? WHERE id = ?")
        .bind_all(date, ttype, category, amount, note, wallet, currency, tid)
        .run();
}

std::optional<TransactionRow> LocalBackend::get_transaction_by_id(std::int64_t tid) {
    Db db;
    auto st = db.prepare(std::string("SELECT ") + TRANSACTION_COLUMNS + " FROM transactions WHERE id = ?");
    st.bind(1, tid);
    if (st.step()) return read_transaction_row(st);
    return std::nullopt;
}

void LocalBackend::do_transfer(const std::string &from_wallet, const std::string &to_wallet, double amount,
                               const std::optional<std::string> &note, const std::string &date) {
    Db db;
    // Transfers always carry currency Ks here, with both wallet names packed into the single
    // wallet field.
    insert_transaction(db, date, "Transfer", std::string(TRANSFER_CATEGORY), amount, note,
                       make_transfer_wallet(from_wallet, to_wallet), "Ks");
}

std::vector<TransactionRow> LocalBackend::get_all_transactions(const TxFilter &f) {
    std::string sql = std::string("SELECT ") + TRANSACTION_COLUMNS + " FROM transactions";
    std::vector<DbValue> params;
    std::vector<std::string> where;
    // Empty date bounds count as unset; with both set, BETWEEN includes both ends and compares the
    // date text.
    bool has_from = f.date_from && !f.date_from->empty(), has_to = f.date_to && !f.date_to->empty();
    if (has_from && has_to) {
        where.push_back("date BETWEEN ? AND ?");
        params.push_back(*f.date_from);
        params.push_back(*f.date_to);
    } else if (has_from) {
        where.push_back("date >= ?");
        params.push_back(*f.date_from);
    } else if (has_to) {
        where.push_back("date <= ?");
        params.push_back(*f.date_to);
    }
    if (f.keyword && !f.keyword->empty()) {
        where.push_back("(note LIKE ? OR category LIKE ?)");
        // The keyword may match anywhere in the note or the category, so both placeholders get the
        // same pattern.
        params.push_back("%" + *f.keyword + "%");
        params.push_back("%" + *f.keyword + "%");
    }
    if (filter_is_set(f.wallet)) {
        // Exact, case-sensitive ends of the transfer string, as names compare
        // everywhere else (LIKE would fold case and treat '_' as a wildcard).
        where.push_back(
            "(wallet = ? OR substr(wallet, 1, length(?)) = ? OR "
            "(length(wallet) >= length(?) AND substr(wallet, -length(?)) = ?))");
        // A wallet matches as the whole field (income or expense), as the start of a transfer
        // before its arrow, or as the end after it. The length test keeps the negative substr
        // start inside the text. The six parameters follow the six placeholders in order.
        std::string from = *f.wallet + " -> ", to = " -> " + *f.wallet;
        params.insert(params.end(), {*f.wallet, from, from, to, to, to});
    }
    if (filter_is_set(f.category)) {
        where.push_back("category = ?");
        params.push_back(*f.category);
    }
    if (filter_is_set(f.type_filter)) {
        where.push_back("type = ?");
        params.push_back(*f.type_filter);
    }
    // Clauses join with AND; with none, the query has no WHERE at all.
    for (size_t i = 0; i < where.size(); ++i) sql += (i == 0 ? " WHERE " : " AND ") + where[i];
    // Sorted here rather than by SQL: without a date bound SQLite would walk
    // the date index backwards and fetch every row by id, several times
    // slower than a plain scan followed by an in-memory sort.

    Db db;
    auto st = db.prepare(sql);
    // params were pushed in the same order as their placeholders, so positions 1 to n line up.
    for (size_t i = 0; i < params.size(); ++i) st.bind(static_cast<int>(i + 1), params[i]);
    std::vector<TransactionRow> rows;
    // Rates are fetched only when an amount bound exists, since bounds compare values converted to
    // Ks; with a minimum of 1000, a row converting to 999 is dropped.
    const bool by_amount = f.amount_min || f.amount_max;
    const Rates rates = by_amount ? current_rates() : Rates{};
    while (st.step()) {
        TransactionRow r = read_transaction_row(st);
        if (by_amount) {
            double ks = rates.to_ks(r.amount, r.currency);
            if ((f.amount_min && ks < *f.amount_min) || (f.amount_max && ks > *f.amount_max)) continue;
        }
        rows.push_back(std::move(r));
    }
    return sort_newest_first(std::move(rows));
}

void LocalBackend::delete_transaction(std::int64_t tid) {
    Db db;
    db.prepare("DELETE FROM transactions WHERE id = ?").bind(1, tid).run();
}

void LocalBackend::restore_transactions(const std::vector<TransactionRow> &rows) {
    Db db;
    WriteTransaction tx(db);
    auto st = db.prepare(
        "INSERT OR IGNORE INTO transactions (id, date, type, category, wallet, amount, note, currency, created_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (const auto &r : rows) {
        // Each row keeps its original id; a row whose id is already in use is ignored rather than
        // failing the batch.
        st.bind_all(r.id, r.date, r.type, r.category, r.wallet, r.amount, r.note, r.currency, r.created_at).run();
        st.reset();
    }
    tx.commit();
}

std::vector<TransactionRow> LocalBackend::summary_rows() {
    Db db;
    auto st = db.prepare(std::string("SELECT ") + TRANSACTION_COLUMNS + " FROM transactions ORDER BY id ASC");
    std::vector<TransactionRow> rows;
    while (st.step()) rows.push_back(read_transaction_row(st));
    return rows;
}

}  // namespace korvi
