/*
 * build_cloud_sync_export reads the local ledger into one ordered JSON document holding wallets,
 * categories, transactions, debts, budgets and chosen settings. The wallet and category lists
 * start from their stored tables in sort order and then gain every name that transactions still
 * use. Those lists are therefore written only after the transaction scan, with sort_order set to
 * each name's place in its list. NULL values become JSON null or a default. get_local_sync_counts
 * counts the same kinds of record through the local backend.
 */
#include "store/sync_export.h"

#include <algorithm>
#include <string>
#include <vector>

#include "store/backend.h"
#include "store/dates.h"
#include "store/db.h"
#include "store/transfer.h"

namespace korvi {

namespace {

using Json = nlohmann::ordered_json;

// The settings that travel with the ledger, in key order; everything else
// (PIN, device id, geometry, alert flags) stays on this computer.
constexpr const char *CLOUD_SETTING_KEYS[] = {"app_lang", "compact_mode", "dark_mode",
                                              "sgd_rate", "thb_rate",     "usd_rate"};

// A stored text, or "" for NULL.
std::string text_or_empty(const Statement &st, int col) { return st.text(col); }

// Both NULL and an empty text become JSON null.
Json text_or_null(const Statement &st, int col) {
    std::string v = st.text(col);
    return v.empty() ? Json(nullptr) : Json(v);
}

// A NULL or empty value takes the fallback, for example "Cash" for a wallet.
std::string text_or(const Statement &st, int col, const char *fallback) {
    std::string v = st.text(col);
    return v.empty() ? std::string(fallback) : v;
}

// Only a non-empty date goes through to_cloud_date.
Json cloud_date_or_null(const Statement &st, int col) {
    std::string v = st.text(col);
    return v.empty() ? Json(nullptr) : Json(to_cloud_date(v));
}

// A list of names that only grows at its end and never holds a name twice.
class NameList {
public:
    void add(const std::string &name) {
        // A linear search; a repeated name keeps its first place.
        if (std::find(m_names.begin(), m_names.end(), name) == m_names.end()) m_names.push_back(name);
    }
    const std::vector<std::string> &names() const { return m_names; }

private:
    std::vector<std::string> m_names;
};

NameList stored_names(Db &db, const char *sql, const char *type = nullptr) {
    NameList list;
    auto st = db.prepare(sql);
    if (type) st.bind(1, type);
    while (st.step()) list.add(st.text(0));
    return list;
}

}  // namespace

nlohmann::ordered_json build_cloud_sync_export() {
    Db db;  // always the local ledger, whatever the store's mode
    NameList wallets = stored_names(db, "SELECT name FROM wallets ORDER BY sort_order ASC, id ASC");
    const char *cat_sql = "SELECT name FROM categories WHERE type = ? ORDER BY sort_order ASC, id ASC";
    NameList income = stored_names(db, cat_sql, "Income");
    NameList expense = stored_names(db, cat_sql, "Expense");

    // Names that old transactions still use come back at the end of their
    // lists, so the service can hold every row it is given.
    Json transactions = Json::array();
    {
        auto st = db.prepare(
            "SELECT date, type, category, amount, note, wallet, currency, created_at FROM transactions "
            "ORDER BY date DESC, id DESC");
        while (st.step()) {
            const std::string type = text_or_empty(st, 1);
            const std::string category = text_or_empty(st, 2);
            // A missing wallet is written as "Cash" in the row and also added to the wallet list.
            const std::string wallet = text_or(st, 5, "Cash");
            if (type == "Transfer") {
                // A transfer names two wallets in one text, and each non-empty end joins the list;
                // its category is not listed.
                auto [from, to] = split_transfer_wallet(wallet);
                for (const auto &end : {from, to})
                    if (end && !end->empty()) wallets.add(*end);
            } else {
                wallets.add(wallet);
                if (!category.empty()) {
                    // Categories of any type other than Income or Expense are sent with their rows
                    // but join no list.
                    if (type == "Income") income.add(category);
                    else if (type == "Expense") expense.add(category);
                }
            }
            Json tx = Json::object();
            tx["date"] = to_cloud_date(text_or_empty(st, 0));
            tx["type"] = type;
            tx["category"] = category;
            tx["amount"] = st.real(3);
            tx["note"] = text_or_null(st, 4);
            tx["wallet"] = wallet;
            tx["currency"] = text_or(st, 6, "Ks");
            tx["created_at"] = text_or_null(st, 7);
            transactions.push_back(std::move(tx));
        }
    }

    Json doc = Json::object();
    Json &wallet_list = doc["wallets"] = Json::array();
    for (size_t i = 0; i < wallets.names().size(); ++i)
        wallet_list.push_back(Json{{"name", wallets.names()[i]}, {"sort_order", i}});
    Json &category_list = doc["categories"] = Json::array();
    // Income names come first, then Expense, each numbered from 0.
    for (const auto &[type, list] : {std::pair{"Income", &income}, std::pair{"Expense", &expense}})
        for (size_t i = 0; i < list->names().size(); ++i)
            category_list.push_back(Json{{"type", type}, {"name", list->names()[i]}, {"sort_order", i}});
    doc["transactions"] = std::move(transactions);

    Json &debts = doc["debts"] = Json::array();
    {
        auto st = db.prepare(
            "SELECT person, direction, amount, currency, due_date, note, status, wallet, created_at, "
            "interest_rate, start_date FROM debts ORDER BY id ASC");
        while (st.step()) {
            Json d = Json::object();
            d["person"] = text_or_empty(st, 0);
            d["direction"] = text_or_empty(st, 1);
            d["amount"] = st.real(2);
            d["currency"] = text_or(st, 3, "Ks");
            d["due_date"] = cloud_date_or_null(st, 4);
            d["note"] = text_or_null(st, 5);
            d["status"] = text_or(st, 6, "unpaid");
            d["wallet"] = text_or_null(st, 7);
            d["created_at"] = text_or_null(st, 8);
            // A NULL or empty interest rate is sent as 0.0.
            d["interest_rate"] = st.is_null(9) || st.text(9).empty() ? 0.0 : st.real(9);
            d["start_date"] = cloud_date_or_null(st, 10);
            debts.push_back(std::move(d));
        }
    }

    Json &budgets = doc["budgets"] = Json::array();
    {
        auto st = db.prepare("SELECT category, monthly_limit FROM budgets ORDER BY rowid ASC");
        while (st.step()) budgets.push_back(Json{{"category", st.text(0)}, {"monthly_limit", st.real(1)}});
    }

    Json &settings = doc["settings"] = Json::array();
    {
        std::string sql = "SELECT key, value FROM settings WHERE key IN (";
        // One placeholder per key, each bound below to its key in array order.
        for (size_t i = 0; i < std::size(CLOUD_SETTING_KEYS); ++i) sql += i ? ", ?" : "?";
        sql += ") ORDER BY key ASC";
        auto st = db.prepare(sql);
        for (size_t i = 0; i < std::size(CLOUD_SETTING_KEYS); ++i) st.bind(static_cast<int>(i + 1), CLOUD_SETTING_KEYS[i]);
        while (st.step()) {
            Json s = Json::object();
            s["key"] = st.text(0);
            // Here, unlike in text_or_null, only NULL becomes null, and an empty value is kept as
            // "".
            s["value"] = st.is_null(1) ? Json(nullptr) : Json(st.text(1));
            settings.push_back(std::move(s));
        }
    }
    return doc;
}

LocalSyncCounts get_local_sync_counts() {
    LedgerBackend &local = local_backend();
    const auto size = [](const auto &c) { return static_cast<std::int64_t>(c.size()); };
    return {
        .wallets = size(local.get_wallets()),
        .categories = size(local.get_categories_for_type("Income")) + size(local.get_categories_for_type("Expense")),
        .transactions = size(local.get_all_transactions({})),
        .debts = size(local.get_debts(std::nullopt, std::nullopt)),
        .budgets = size(local.get_budgets()),
    };
}

}  // namespace korvi
