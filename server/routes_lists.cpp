// Wallets and categories: ordered name lists per account, with the rename
// cascade into transactions, transfer strings and budgets.
#include "server/api.h"
#include "store/dates.h"
#include "store/transfer.h"

namespace korvi::cloud {

namespace {

// After the last place, never past the highest one a list takes (so never
// overflowing, whatever an older database holds).
const std::string NEXT_SORT_ORDER = "CASE WHEN MAX(sort_order) IS NULL THEN 0 WHEN MAX(sort_order) >= " +
                                    std::to_string(MAX_SORT_ORDER) + " THEN " + std::to_string(MAX_SORT_ORDER) +
                                    " ELSE MAX(sort_order) + 1 END";

// Case-sensitive: "income" is rejected.
bool valid_category_type(const std::string &t) { return t == "Income" || t == "Expense"; }

ojson wallet_json(const SqlResult &r, size_t i) {
    // Takes columns 0 to 2 as id, name and sort_order, so any query feeding this must select them
    // in that order, as WALLETS.columns does.
    return ojson{{"id", r.integer(i, 0)}, {"name", r.text(i, 1)}, {"sort_order", r.integer(i, 2)}};
}

ojson category_json(const SqlResult &r, size_t i) {
    // Same layout as wallet_json with type in column 3, matching CATEGORIES.columns.
    return ojson{{"id", r.integer(i, 0)}, {"name", r.text(i, 1)}, {"sort_order", r.integer(i, 2)}, {"type", r.text(i, 3)}};
}

std::string checked_wallet_name(const std::string &raw) {
    std::string name = trim(raw);
    if (name.empty()) fail(400, "Wallet name is empty");
    // Transfer rows store both wallet names in one string joined by "->", so a name such as "A->B"
    // would make such strings split wrongly.
    if (name.find("->") != std::string::npos) fail(400, "Wallet name cannot contain '->' (used for transfers)");
    return name;
}

std::string checked_category_name(const std::string &raw) {
    std::string name = trim(raw);
    if (name.empty()) fail(400, "Category name is empty");
    return name;
}

// What the two name lists do not share: their table, answer and texts.
struct ListKind {
    // Put into the SQL text as it stands, not as a parameter, so it must stay one of the constant
    // names below.
    const char *table;
    // Must match the column positions to_json reads.
    const char *columns;  // of the answer, in its order
    ojson (*to_json)(const SqlResult &, size_t);
    // Trims and validates a new name, failing with 400 when it is unusable.
    std::string (*checked_name)(const std::string &);
    // Used both when the path id is unusable and when no row of the caller has that id.
    const char *not_found;
};

const ListKind WALLETS{"wallets", "id, name, sort_order", wallet_json, checked_wallet_name, "Wallet not found"};
const ListKind CATEGORIES{"categories", "id, name, sort_order, type", category_json, checked_category_name,
                          "Category not found"};

// The body of a PUT: an optional new name and an optional place (-1: keep).
struct ListChange {
    // Taken from the {id} path segment.
    std::int64_t id = 0;
    // Empty when the body has no name, which keeps the current name.
    std::optional<std::string> name;
    std::int64_t sort_order = -1;
};

// The path id is read before the body. Field problems are checked before checked_name runs, so a
// name of the wrong type is reported as a field problem and only real text is trimmed and
// validated.
ListChange read_list_change(Call &c, const ListKind &kind) {
    ListChange change;
    change.id = path_id(c, kind.not_found);
    json body = parse_body(c);
    std::vector<std::string> problems;
    Fields f(body, problems);
    auto raw = f.opt_text("name");
    // Defaults to -1, which finish_list_change treats as "keep the current place".
    change.sort_order = f.sort_order_or("sort_order", -1);
    check_problems(problems);
    if (raw) change.name = kind.checked_name(*raw);
    return change;
}

// Moves the entry if asked, then answers it as it now stands.
void finish_list_change(Call &c, SqlTx &tx, const ListKind &kind, const ListChange &change) {
    // The new place is written as given, without moving other entries, so two entries can share a
    // place; the list queries break such ties by id. The final SELECT filters by id only, so the
    // caller must already have confirmed that the row belongs to the account. The commit comes
    // before the reply, and row 0 exists because that check passed.
    SqlConn &db = c.db();
    const std::string table = kind.table;
    if (change.sort_order >= 0)
        db.exec("UPDATE " + table + " SET sort_order = $1 WHERE id = $2", {change.sort_order, change.id});
    auto r = db.exec(std::string("SELECT ") + kind.columns + " FROM " + table + " WHERE id = $1", {change.id});
    tx.commit();
    reply(c, 200, kind.to_json(r, 0));
}

// ---- wallets ----

void list_wallets(Call &c) {
    // Ordered by place, then by id when places are equal.
    auto r = c.db().exec("SELECT id, name, sort_order FROM wallets WHERE user_id = $1 ORDER BY sort_order, id",
                         {c.caller.user_id});
    ojson out = ojson::array();
    for (size_t i = 0; i < r.size(); ++i) out.push_back(wallet_json(r, i));
    reply(c, 200, out);
}

void add_wallet(Call &c) {
    json body = parse_body(c);
    std::vector<std::string> problems;
    Fields f(body, problems);
    std::string raw = f.text("name");
    check_problems(problems);
    std::string name = checked_wallet_name(raw);
    SqlConn &db = c.db();
    SqlTx tx(db, true);
    const std::int64_t uid = c.caller.user_id;
    try {
        // The place is computed inside the insert: with places 0, 1 and 4 the new wallet gets 5;
        // with no wallets it gets 0; once the highest place reaches MAX_SORT_ORDER every new
        // wallet gets that value. A duplicate name surfaces as UniqueViolation and becomes 409.
        auto r = db.exec(
            "INSERT INTO wallets (user_id, name, sort_order) VALUES ($1, $2, (SELECT " + NEXT_SORT_ORDER +
                " FROM wallets WHERE user_id = $1)) RETURNING id, name, sort_order",
            {uid, name});
        tx.commit();
        reply(c, 201, wallet_json(r, 0));
    } catch (const UniqueViolation &) {
        fail(409, "Wallet already exists");
    }
}

// Income and Expense rows hold the wallet name itself. Transfer rows hold a pair that
// split_transfer_wallet parses; a pair missing either side, or naming old_name on neither side, is
// left alone. Renaming Bank to Savings turns the pair for Cash and Bank into
// make_transfer_wallet("Cash", "Savings"), and a pair with Bank on both sides gets both sides
// rewritten.
void rename_wallet_everywhere(SqlConn &db, std::int64_t uid, const std::string &old_name, const std::string &new_name) {
    db.exec("UPDATE transactions SET wallet = $1 WHERE user_id = $2 AND type IN ('Income', 'Expense') AND wallet = $3",
            {new_name, uid, old_name});
    auto transfers = db.exec("SELECT id, wallet FROM transactions WHERE user_id = $1 AND type = 'Transfer'", {uid});
    for (size_t i = 0; i < transfers.size(); ++i) {
        auto [from, to] = split_transfer_wallet(transfers.opt_text(i, 1));
        if (!from || !to || (*from != old_name && *to != old_name)) continue;
        std::string rewritten = make_transfer_wallet(*from == old_name ? new_name : *from, *to == old_name ? new_name : *to);
        db.exec("UPDATE transactions SET wallet = $1 WHERE id = $2", {rewritten, transfers.integer(i, 0)});
    }
}

void update_wallet(Call &c) {
    const ListChange change = read_list_change(c, WALLETS);
    SqlConn &db = c.db();
    const std::int64_t uid = c.caller.user_id;
    SqlTx tx(db, true);
    // The account lock is taken before the reads, so the duplicate check, the rename and the
    // cascade all run against the state this transaction locked.
    lock_account(db, uid);
    // A wallet of another account answers 404, just like a missing one.
    auto cur = db.exec("SELECT name FROM wallets WHERE id = $1 AND user_id = $2", {change.id, uid});
    if (cur.empty()) fail(404, WALLETS.not_found);
    std::string old_name = cur.text(0, 0);
    // Renaming to the current name, or sending no name, skips the duplicate check and the cascade;
    // only the place can change.
    if (change.name && *change.name != old_name) {
        // Checked explicitly because the UPDATE below has no UniqueViolation handler.
        if (!db.exec("SELECT 1 FROM wallets WHERE user_id = $1 AND name = $2", {uid, *change.name}).empty())
            fail(409, "Wallet already exists");
        db.exec("UPDATE wallets SET name = $1 WHERE id = $2", {*change.name, change.id});
        rename_wallet_everywhere(db, uid, old_name, *change.name);
    }
    finish_list_change(c, tx, WALLETS, change);
}

void delete_wallet(Call &c) {
    std::int64_t id = path_id(c, WALLETS.not_found);
    SqlConn &db = c.db();
    const std::int64_t uid = c.caller.user_id;
    SqlTx tx(db, true);
    lock_account(db, uid);
    if (db.exec("SELECT 1 FROM wallets WHERE id = $1 AND user_id = $2", {id, uid}).empty())
        fail(404, WALLETS.not_found);
    // With one wallet left the delete is refused. Transactions that name the deleted wallet are
    // left unchanged.
    if (db.exec("SELECT COUNT(*) FROM wallets WHERE user_id = $1", {uid}).integer(0, 0) <= 1)
        fail(400, "Keep at least one wallet");
    db.exec("DELETE FROM wallets WHERE id = $1", {id});
    tx.commit();
    reply(c, 200, ojson{{"ok", true}});
}

// ---- categories ----

void list_categories(Call &c) {
    SqlResult r;
    // An unknown type simply yields an empty list.
    if (c.req.has_param("type")) {
        r = c.db().exec(
            "SELECT id, name, sort_order, type FROM categories WHERE user_id = $1 AND type = $2 ORDER BY sort_order, id",
            {c.caller.user_id, c.req.param("type")});
    } else {
        // type DESC lists "Income" before "Expense", because 'I' sorts after 'E'.
        r = c.db().exec(
            "SELECT id, name, sort_order, type FROM categories WHERE user_id = $1 ORDER BY type DESC, sort_order, id",
            {c.caller.user_id});
    }
    ojson out = ojson::array();
    for (size_t i = 0; i < r.size(); ++i) out.push_back(category_json(r, i));
    reply(c, 200, out);
}

void add_category(Call &c) {
    json body = parse_body(c);
    std::vector<std::string> problems;
    Fields f(body, problems);
    std::string type = f.text("type");
    std::string raw = f.text("name");
    check_problems(problems);
    std::string name = checked_category_name(raw);
    // The name is validated before the type, so a body that is bad in both reports only the name.
    if (!valid_category_type(type)) fail(400, "Invalid type");
    SqlConn &db = c.db();
    SqlTx tx(db, true);
    const std::int64_t uid = c.caller.user_id;
    try {
        // Places are counted within the category's own type, so Income and Expense each start at
        // 0.
        auto r = db.exec(
            "INSERT INTO categories (user_id, type, name, sort_order) VALUES ($1, $2, $3, (SELECT " +
                NEXT_SORT_ORDER + " FROM categories WHERE user_id = $1 AND type = $2)) RETURNING id, name, sort_order, type",
            {uid, type, name});
        tx.commit();
        reply(c, 201, category_json(r, 0));
    } catch (const UniqueViolation &) {
        fail(409, "Category already exists");
    }
}

void update_category(Call &c) {
    const ListChange change = read_list_change(c, CATEGORIES);
    SqlConn &db = c.db();
    const std::int64_t uid = c.caller.user_id;
    SqlTx tx(db, true);
    lock_account(db, uid);
    auto cur = db.exec("SELECT name, type FROM categories WHERE id = $1 AND user_id = $2", {change.id, uid});
    if (cur.empty()) fail(404, CATEGORIES.not_found);
    std::string old_name = cur.text(0, 0), type = cur.text(0, 1);
    if (change.name && *change.name != old_name) {
        const std::string &name = *change.name;
        // Names only have to be unique within one type, so an Income and an Expense category may
        // share a name.
        if (!db.exec("SELECT 1 FROM categories WHERE user_id = $1 AND type = $2 AND name = $3", {uid, type, name})
                 .empty())
            fail(409, "Category already exists");
        db.exec("UPDATE categories SET name = $1 WHERE id = $2", {name, change.id});
        // Only transactions of this category's type are renamed, so an Income transaction that
        // uses the same name as a renamed Expense category keeps it.
        db.exec("UPDATE transactions SET category = $1 WHERE user_id = $2 AND type = $3 AND category = $4",
                {name, uid, type, old_name});
        if (type == "Expense") {
            // The moved limit wins over a stray limit already kept under the new name.
            if (!db.exec("SELECT 1 FROM budgets WHERE user_id = $1 AND category = $2", {uid, old_name}).empty()) {
                db.exec("DELETE FROM budgets WHERE user_id = $1 AND category = $2", {uid, name});
                db.exec("UPDATE budgets SET category = $1 WHERE user_id = $2 AND category = $3", {name, uid, old_name});
            }
        }
    }
    finish_list_change(c, tx, CATEGORIES, change);
}

void delete_category(Call &c) {
    std::int64_t id = path_id(c, CATEGORIES.not_found);
    SqlConn &db = c.db();
    const std::int64_t uid = c.caller.user_id;
    SqlTx tx(db, true);
    lock_account(db, uid);
    auto cur = db.exec("SELECT name, type FROM categories WHERE id = $1 AND user_id = $2", {id, uid});
    if (cur.empty()) fail(404, CATEGORIES.not_found);
    std::string name = cur.text(0, 0), type = cur.text(0, 1);
    // At least one category must remain per type, counted separately for Income and Expense.
    if (db.exec("SELECT COUNT(*) FROM categories WHERE user_id = $1 AND type = $2", {uid, type}).integer(0, 0) <= 1)
        fail(400, "Keep at least one category");
    db.exec("DELETE FROM categories WHERE id = $1", {id});
    // Only Expense categories can carry a budget, so only their deletion removes one; transactions
    // keep the deleted name.
    if (type == "Expense") db.exec("DELETE FROM budgets WHERE user_id = $1 AND category = $2", {uid, name});
    tx.commit();
    reply(c, 200, ojson{{"ok", true}});
}

}  // namespace

// All eight routes require a signed-in user and take the id from the {id} path segment.
void add_list_routes(Router &router, App &app) {
    std::string api = API;
    add_route(router, app, "GET", api + "/wallets", Access::user, MAX_BODY, list_wallets);
    add_route(router, app, "POST", api + "/wallets", Access::user, MAX_BODY, add_wallet);
    add_route(router, app, "PUT", api + "/wallets/{id}", Access::user, MAX_BODY, update_wallet);
    add_route(router, app, "DELETE", api + "/wallets/{id}", Access::user, MAX_BODY, delete_wallet);
    add_route(router, app, "GET", api + "/categories", Access::user, MAX_BODY, list_categories);
    add_route(router, app, "POST", api + "/categories", Access::user, MAX_BODY, add_category);
    add_route(router, app, "PUT", api + "/categories/{id}", Access::user, MAX_BODY, update_category);
    add_route(router, app, "DELETE", api + "/categories/{id}", Access::user, MAX_BODY, delete_category);
}

}  // namespace korvi::cloud
