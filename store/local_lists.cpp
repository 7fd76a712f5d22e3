// Categories and wallets: ordered lists of names, with renames carried into
// every transaction and budget that holds the old name.

#include <algorithm>

#include "store/dates.h"
#include "store/db.h"
#include "store/local_backend.h"
#include "store/ledger_state.h"
#include "store/store_error.h"
#include "store/transfer.h"

namespace korvi {

namespace {

// Only these two type names have category lists; other types get an empty list or an error.
bool valid_category_type(const std::string &t) { return t == "Income" || t == "Expense"; }

// Runs a one-column query and collects column 0 as text; a given type binds to the first
// parameter.
std::vector<std::string> names(Db &db, const char *sql, const std::optional<std::string> &type = std::nullopt) {
    auto st = db.prepare(sql);
    if (type) st.bind(1, *type);
    std::vector<std::string> out;
    while (st.step()) out.push_back(st.text(0));
    return out;
}

std::vector<std::string> category_names(Db &db, const std::string &type) {
    // Ties in sort_order fall back to id, so equal entries keep insertion order.
    return names(db, "SELECT name FROM categories WHERE type = ? ORDER BY sort_order ASC, id ASC", type);
}

std::vector<std::string> wallet_names(Db &db) {
    return names(db, "SELECT name FROM wallets ORDER BY sort_order ASC, id ASC");
}

// Exact, case-sensitive comparison.
bool contains(const std::vector<std::string> &v, const std::string &s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

// The entry a caller names: its stored name when one matches exactly, else
// the name trimmed. Lists kept by earlier versions may hold a name with a
// no-break or other Unicode space at an end; trimmed, it would name another
// entry ("Cash" for "Cash" + U+00A0).
std::string existing_name(const std::vector<std::string> &list, const std::string &given) {
    return contains(list, given) ? given : trim(given);
}

// True when a budget row exists for exactly this category name.
bool has_budget(Db &db, const std::string &category) {
    auto st = db.prepare("SELECT 1 FROM budgets WHERE category = ?");
    st.bind(1, category);
    return st.step();
}

}  // namespace

// Expects a name already trimmed. A transfer stores both wallet names in one field, so a name
// holding the separator could not be split back apart.
void check_wallet_name(const std::string &trimmed) {
    if (trimmed.empty()) throw StoreError("Wallet name is empty");
    if (trimmed.find("->") != std::string::npos) throw StoreError("Wallet name cannot contain '->' (used for transfers)");
}

std::vector<std::string> LocalBackend::get_categories_for_type(const std::string &ttype) {
    // An unknown type yields an empty list rather than an error.
    if (!valid_category_type(ttype)) return {};
    Db db;
    return category_names(db, ttype);
}

std::int64_t LocalBackend::count_category_usage(const std::string &ttype, const std::string &name) {
    Db db;
    auto st = db.prepare("SELECT COUNT(*) FROM transactions WHERE type = ? AND category = ?");
    st.bind_all(ttype, name);
    // The 0 fallback covers a step that yields no row.
    return st.step() ? st.int64(0) : 0;
}

std::string LocalBackend::add_custom_category(const std::string &ttype, const std::string &name) {
    std::string n = trim(name);
    if (n.empty()) throw StoreError("Category name is empty");
    if (!valid_category_type(ttype)) throw StoreError("Invalid type");
    Db db;
    WriteTransaction tx(db);
    // The duplicate check reads inside the same write transaction as the insert that follows.
    if (contains(category_names(db, ttype), n)) throw StoreError("Category already exists");
    // ?1 is the type, used twice: the new entry goes one past that type's largest sort_order, or 0
    // when it has none; orders 0, 1, 2 give 3.
    db.prepare(
          "INSERT INTO categories (type, name, sort_order) "
          "VALUES (?1, ?2, (SELECT COALESCE(MAX(sort_order) + 1, 0) FROM categories WHERE type = ?1))")
        .bind_all(ttype, n)
        .run();
    tx.commit();
    return n;
}

void LocalBackend::reorder_categories(const std::string &ttype, const std::vector<std::string> &ordered_names) {
    if (!valid_category_type(ttype)) throw StoreError("Invalid type");
    Db db;
    WriteTransaction tx(db);
    auto st = db.prepare("UPDATE categories SET sort_order = ? WHERE type = ? AND name = ?");
    // Each name gets its index as sort_order; a name matching no row changes nothing. reset lets
    // the same statement be rebound for the next name.
    for (size_t i = 0; i < ordered_names.size(); ++i) {
        st.bind_all(static_cast<std::int64_t>(i), ttype, ordered_names[i]).run();
        st.reset();
    }
    tx.commit();
}

std::string LocalBackend::rename_category(const std::string &ttype, const std::string &old_name,
                                          const std::string &new_name) {
    // Names change across many rows: the in-memory ledger reads everything again.
    ledger_state().mark_stale();
    // mark_stale runs before any check, so even a rejected rename makes the ledger reload.
    const std::string n = trim(new_name);
    if (trim(old_name).empty() || n.empty()) throw StoreError("Category name is empty");
    Db db;
    WriteTransaction tx(db);
    const auto list = category_names(db, ttype);
    const std::string o = existing_name(list, old_name);
    // Renaming to the same name returns at once without writing or committing anything.
    if (o == n) return n;
    // Checked before the old name is looked up, so a clash is reported as already existing even if
    // the old name is unknown.
    if (contains(list, n)) throw StoreError("Category already exists");
    if (!contains(list, o)) throw StoreError("Category not found");
    // A budget may outlive its category (set for a bare name, or by an older
    // version); the old name's budget cannot move onto it.
    if (ttype == "Expense" && has_budget(db, o) && has_budget(db, n))
        throw StoreError("A budget for that category already exists");
    // The category, its transactions of the same type and, for expenses, its budget are renamed
    // together, so no transaction keeps a name the list no longer holds.
    db.prepare("UPDATE categories SET name = ? WHERE type = ? AND name = ?").bind_all(n, ttype, o).run();
    db.prepare("UPDATE transactions SET category = ? WHERE type = ? AND category = ?").bind_all(n, ttype, o).run();
    // Budgets have no type column, so only expense renames move them.
    if (ttype == "Expense") db.prepare("UPDATE budgets SET category = ? WHERE category = ?").bind_all(n, o).run();
    tx.commit();
    return n;
}

void LocalBackend::delete_category(const std::string &ttype, const std::string &name) {
    // Names change across many rows: the in-memory ledger reads everything again.
    ledger_state().mark_stale();
    Db db;
    WriteTransaction tx(db);
    auto list = category_names(db, ttype);
    const std::string n = existing_name(list, name);
    if (!contains(list, n)) throw StoreError("Category not found");
    // A type's last category cannot be deleted. Transactions under the deleted name are left as
    // they are.
    if (list.size() <= 1) throw StoreError("Keep at least one category");
    db.prepare("DELETE FROM categories WHERE type = ? AND name = ?").bind_all(ttype, n).run();
    // Deleting an expense category also drops its budget.
    if (ttype == "Expense") db.prepare("DELETE FROM budgets WHERE category = ?").bind(1, n).run();
    tx.commit();
}

std::vector<std::string> LocalBackend::get_wallets() {
    Db db;
    return wallet_names(db);
}

std::int64_t LocalBackend::count_wallet_usage(const std::string &name) {
    Db db;
    // Income and expense rows name one wallet and match exactly.
    auto st = db.prepare("SELECT COUNT(*) FROM transactions WHERE type IN ('Income', 'Expense') AND wallet = ?");
    st.bind(1, name);
    std::int64_t count = st.step() ? st.int64(0) : 0;
    // Only transfers that mention the name at all need splitting.
    auto tr = db.prepare("SELECT wallet FROM transactions WHERE type = 'Transfer' AND instr(wallet, ?) > 0");
    tr.bind(1, name);
    while (tr.step()) {
        auto [from, to] = split_transfer_wallet(tr.opt_text(0));
        // A transfer with the wallet at both ends counts once.
        if (from && to && (*from == name || *to == name)) ++count;
    }
    return count;
}

std::string LocalBackend::add_wallet(const std::string &name) {
    std::string n = trim(name);
    check_wallet_name(n);
    Db db;
    WriteTransaction tx(db);
    if (contains(wallet_names(db), n)) throw StoreError("Wallet already exists");
    // The new wallet goes one past the largest sort_order, or 0 when there are no wallets.
    db.prepare(
          "INSERT INTO wallets (name, sort_order) "
          "VALUES (?, (SELECT COALESCE(MAX(sort_order) + 1, 0) FROM wallets))")
        .bind(1, n)
        .run();
    tx.commit();
    return n;
}

void LocalBackend::reorder_wallets(const std::vector<std::string> &ordered_names) {
    Db db;
    WriteTransaction tx(db);
    auto st = db.prepare("UPDATE wallets SET sort_order = ? WHERE name = ?");
    // Same scheme as reorder_categories: index as sort_order, unmatched names change nothing.
    for (size_t i = 0; i < ordered_names.size(); ++i) {
        st.bind_all(static_cast<std::int64_t>(i), ordered_names[i]).run();
        st.reset();
    }
    tx.commit();
}

std::string LocalBackend::rename_wallet(const std::string &old_name, const std::string &new_name) {
    // Names change across many rows: the in-memory ledger reads everything again.
    ledger_state().mark_stale();
    const std::string n = trim(new_name);
    // The old name only has to be non-blank; the new one must also pass check_wallet_name.
    if (trim(old_name).empty()) throw StoreError("Wallet name is empty");
    check_wallet_name(n);
    Db db;
    WriteTransaction tx(db);
    const auto list = wallet_names(db);
    const std::string o = existing_name(list, old_name);
    if (o == n) return n;
    if (contains(list, n)) throw StoreError("Wallet already exists");
    db.prepare("UPDATE wallets SET name = ? WHERE name = ?").bind_all(n, o).run();
    // changes() counts rows hit by the UPDATE just run; none means the old name is not a wallet.
    if (db.changes() == 0) throw StoreError("Wallet not found");
    db.prepare("UPDATE transactions SET wallet = ? WHERE type IN ('Income', 'Expense') AND wallet = ?")
        .bind_all(n, o)
        .run();

    // Rewrites are collected first and applied once the SELECT has finished, so no row is changed
    // while the query over it is still open.
    std::vector<std::pair<std::int64_t, std::string>> rewrites;
    auto tr = db.prepare("SELECT id, wallet FROM transactions WHERE type = 'Transfer' AND instr(wallet, ?) > 0");
    tr.bind(1, o);
    while (tr.step()) {
        auto [from, to] = split_transfer_wallet(tr.opt_text(1));
        // Skips transfers that only contain the name inside another name, or that do not split
        // into two ends.
        if (!from || !to || (*from != o && *to != o)) continue;
        // Each end equal to the old name is replaced, so a transfer from and to the old wallet
        // gets the new name at both ends.
        rewrites.emplace_back(tr.int64(0), make_transfer_wallet(*from == o ? n : *from, *to == o ? n : *to));
    }
    auto upd = db.prepare("UPDATE transactions SET wallet = ? WHERE id = ?");
    for (const auto &[id, wallet] : rewrites) {
        upd.bind_all(wallet, id).run();
        upd.reset();
    }
    tx.commit();
    return n;
}

void LocalBackend::delete_wallet(const std::string &name) {
    // Names change across many rows: the in-memory ledger reads everything again.
    ledger_state().mark_stale();
    Db db;
    WriteTransaction tx(db);
    auto list = wallet_names(db);
    const std::string n = existing_name(list, name);
    if (!contains(list, n)) throw StoreError("Wallet not found");
    if (list.size() <= 1) throw StoreError("Keep at least one wallet");
    // Only the wallet row goes; transactions that name it are left unchanged.
    db.prepare("DELETE FROM wallets WHERE name = ?").bind(1, n).run();
    tx.commit();
}

void LocalBackend::set_budget(const std::string &category, double limit) {
    check_budget_limit(limit);
    Db db;
    // Upsert keyed on category: a new name gets a row, an existing one has its limit replaced. The
    // name is not checked against the category list.
    db.prepare(
          "INSERT INTO budgets (category, monthly_limit) VALUES (?, ?) "
          "ON CONFLICT(category) DO UPDATE SET monthly_limit = excluded.monthly_limit")
        .bind_all(category, limit)
        .run();
}

std::vector<std::pair<std::string, double>> LocalBackend::get_budgets() {
    Db db;
    // Updating a limit keeps its row and rowid, so its place in this order does not change.
    auto st = db.prepare("SELECT category, monthly_limit FROM budgets ORDER BY rowid");
    std::vector<std::pair<std::string, double>> out;
    while (st.step()) out.emplace_back(st.text(0), st.real(1));
    return out;
}

}  // namespace korvi
