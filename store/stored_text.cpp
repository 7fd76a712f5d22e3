/*
 * keep_stored_text_in_unicode runs once per ledger, gated by user_version, and does all its work
 * in one write transaction. Free text columns are converted row by row. Category and wallet names
 * are renamed together with every column that refers to them, including both ends of transfer
 * wallets. The version is written last, inside the same transaction. A name whose Unicode form
 * already exists in its list is left unchanged, so it is never merged with that entry.
 */
#include "store/stored_text.h"

#include <map>
#include <set>
#include <string>
#include <vector>

#include "store/db.h"
#include "store/myanmar_text.h"
#include "store/transfer.h"

namespace korvi {

namespace {

// The user_version from which stored text is known to be Unicode.
constexpr int UNICODE_TEXT_VERSION = 1;

using Renames = std::map<std::string, std::string>;

// Only text holding Myanmar characters goes through unicode_myanmar; any other text is returned as
// it is.
std::string converted(const std::string &text) { return has_myanmar_text(text) ? unicode_myanmar(text) : text; }

// Free text: converted wherever it is Zawgyi.
void convert_column(Db &db, const std::string &table, const std::string &column) {
    // Changes are collected while reading and written only after the read loop ends.
    std::vector<std::pair<std::int64_t, std::string>> changed;
    auto read = db.prepare("SELECT id, " + column + " FROM " + table + " WHERE " + column + " IS NOT NULL");
    while (read.step()) {
        const std::string text = read.text(1);
        std::string kept = converted(text);
        if (kept != text) changed.emplace_back(read.int64(0), std::move(kept));
    }
    auto write = db.prepare("UPDATE " + table + " SET " + column + " = ? WHERE id = ?");
    for (const auto &[id, text] : changed) {
        write.bind_all(text, id).run();
        write.reset();
    }
}

// The names of one list that change. A name whose Unicode form is already in
// the list stays as it is: merging two entries is the user's choice to make.
Renames list_renames(Db &db, const std::string &sql, const std::string &type = {}) {
    auto st = db.prepare(sql);
    if (!type.empty()) st.bind(1, type);
    std::set<std::string> names;
    while (st.step()) names.insert(st.text(0));
    Renames renames;
    for (const auto &name : names) {
        std::string kept = converted(name);
        // A Zawgyi name whose Unicode form is already listed is left out of the renames and keeps
        // its spelling everywhere.
        if (kept != name && !names.count(kept)) renames.emplace(name, std::move(kept));
    }
    return renames;
}

void rename_in(Db &db, const std::string &sql, const Renames &renames) {
    auto st = db.prepare(sql);
    for (const auto &[from, to] : renames) {
        // to binds first because every statement passed here has the form SET ... = ? WHERE ... =
        // ?.
        st.bind_all(to, from).run();
        st.reset();
    }
}

void convert_categories(Db &db) {
    for (const std::string type : {"Income", "Expense"}) {
        const Renames renames = list_renames(db, "SELECT name FROM categories WHERE type = ?", type);
        if (renames.empty()) continue;
        // type comes only from the fixed pair Income and Expense.
        rename_in(db, "UPDATE categories SET name = ? WHERE type = '" + type + "' AND name = ?", renames);
        rename_in(db, "UPDATE transactions SET category = ? WHERE type = '" + type + "' AND category = ?", renames);
        // Budgets hold expense categories only; OR IGNORE skips a rename that would clash with an
        // existing budget's primary key.
        if (type == "Expense") rename_in(db, "UPDATE OR IGNORE budgets SET category = ? WHERE category = ?", renames);
    }
}

void convert_wallets(Db &db) {
    const Renames renames = list_renames(db, "SELECT name FROM wallets");
    if (renames.empty()) return;
    rename_in(db, "UPDATE wallets SET name = ? WHERE name = ?", renames);
    // Transfers keep both ends in a single wallet text, so they are rewritten separately below.
    rename_in(db, "UPDATE transactions SET wallet = ? WHERE type != 'Transfer' AND wallet = ?", renames);
    rename_in(db, "UPDATE debts SET wallet = ? WHERE wallet = ?", renames);

    auto renamed = [&](const std::string &name) {
        auto it = renames.find(name);
        return it == renames.end() ? name : it->second;
    };
    std::vector<std::pair<std::int64_t, std::string>> rewrites;
    auto tr = db.prepare("SELECT id, wallet FROM transactions WHERE type = 'Transfer' AND wallet IS NOT NULL");
    while (tr.step()) {
        auto [from, to] = split_transfer_wallet(tr.opt_text(1));
        // Rows whose text cannot be split, or whose ends both keep their names, are left alone.
        if (!from || !to || (renamed(*from) == *from && renamed(*to) == *to)) continue;
        rewrites.emplace_back(tr.int64(0), make_transfer_wallet(renamed(*from), renamed(*to)));
    }
    auto upd = db.prepare("UPDATE transactions SET wallet = ? WHERE id = ?");
    for (const auto &[id, wallet] : rewrites) {
        upd.bind_all(wallet, id).run();
        upd.reset();
    }
}

}  // namespace

void keep_stored_text_in_unicode(Db &db) {
    if (db.scalar_int("PRAGMA user_version") >= UNICODE_TEXT_VERSION) return;
    WriteTransaction tx(db);
    convert_column(db, "transactions", "note");
    convert_column(db, "debts", "note");
    convert_column(db, "debts", "person");
    convert_categories(db);
    convert_wallets(db);
    db.exec("PRAGMA user_version = " + std::to_string(UNICODE_TEXT_VERSION));
    tx.commit();
}

}  // namespace korvi
