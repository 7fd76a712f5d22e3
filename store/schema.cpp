#include "store/schema.h"

#include "store/db.h"

namespace korvi {

namespace {

void seed_wallets(Db &db) {
    if (db.scalar_int("SELECT COUNT(*) FROM wallets") > 0) return;
    auto ins = db.prepare("INSERT OR IGNORE INTO wallets (name, sort_order) VALUES (?, ?)");
    for (size_t i = 0; i < WALLETS.size(); ++i) {
        ins.bind_all(WALLETS[i], static_cast<std::int64_t>(i)).run();
        ins.reset();
    }
}

void seed_categories(Db &db) {
    if (db.scalar_int("SELECT COUNT(*) FROM categories") > 0) return;
    auto ins = db.prepare("INSERT OR IGNORE INTO categories (type, name) VALUES (?, ?)");
    auto add = [&](const std::string &type, const std::string &name) {
        ins.bind_all(type, name).run();
        ins.reset();
    };
    for (const char *n : CATEGORIES_INCOME) add("Income", n);
    for (const char *n : CATEGORIES_EXPENSE) add("Expense", n);
    // One-time copy of categories kept by early versions.
    std::vector<std::pair<std::string, std::string>> legacy;
    auto st = db.prepare("SELECT type, name FROM custom_categories");
    while (st.step()) legacy.emplace_back(st.text(0), st.text(1));
    for (const auto &[type, name] : legacy) add(type, name);
}

void renumber_categories(Db &db) {
    auto upd = db.prepare("UPDATE categories SET sort_order = ? WHERE id = ?");
    for (const char *type : {"Income", "Expense"}) {
        std::vector<std::int64_t> ids;
        auto st = db.prepare("SELECT id FROM categories WHERE type = ? ORDER BY sort_order ASC, id ASC");
        st.bind(1, type);
        while (st.step()) ids.push_back(st.int64(0));
        for (size_t i = 0; i < ids.size(); ++i) {
            upd.bind_all(static_cast<std::int64_t>(i), ids[i]).run();
            upd.reset();
        }
    }
}

}  // namespace

void init_db() {
    Db db;
    db.exec_ignoring_error("PRAGMA journal_mode=WAL");

    {
        WriteTransaction tx(db);
        db.exec(
            "CREATE TABLE IF NOT EXISTS transactions ("
            "id INTEGER PRIMARY KEY AUTOINCREMENT, date TEXT NOT NULL, type TEXT NOT NULL, "
            "category TEXT NOT NULL, amount REAL NOT NULL, note TEXT)");
        db.exec_ignoring_error("ALTER TABLE transactions ADD COLUMN wallet TEXT DEFAULT 'Cash'");
        db.exec_ignoring_error("ALTER TABLE transactions ADD COLUMN currency TEXT DEFAULT 'Ks'");
        db.exec_ignoring_error("ALTER TABLE transactions ADD COLUMN created_at TEXT");
        db.exec("CREATE TABLE IF NOT EXISTS budgets (category TEXT PRIMARY KEY, monthly_limit REAL NOT NULL)");
        db.exec("CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY, value TEXT)");
        db.exec(
            "CREATE TABLE IF NOT EXISTS custom_categories (id INTEGER PRIMARY KEY AUTOINCREMENT, "
            "type TEXT NOT NULL, name TEXT NOT NULL, UNIQUE(type, name))");
        db.exec(
            "CREATE TABLE IF NOT EXISTS categories (id INTEGER PRIMARY KEY AUTOINCREMENT, "
            "type TEXT NOT NULL, name TEXT NOT NULL, UNIQUE(type, name))");
        db.exec_ignoring_error("ALTER TABLE categories ADD COLUMN sort_order INTEGER DEFAULT 0");
        db.exec(
            "CREATE TABLE IF NOT EXISTS wallets (id INTEGER PRIMARY KEY AUTOINCREMENT, "
            "name TEXT NOT NULL UNIQUE, sort_order INTEGER DEFAULT 0)");
        db.exec(
            "CREATE TABLE IF NOT EXISTS debts (id INTEGER PRIMARY KEY AUTOINCREMENT, person TEXT NOT NULL, "
            "direction TEXT NOT NULL, amount REAL NOT NULL, currency TEXT DEFAULT 'Ks', due_date TEXT, "
            "note TEXT, status TEXT DEFAULT 'unpaid', wallet TEXT, settled_tx_id INTEGER, "
            "created_at TEXT NOT NULL, interest_rate REAL DEFAULT 0, start_date TEXT)");
        db.exec_ignoring_error("ALTER TABLE debts ADD COLUMN interest_rate REAL DEFAULT 0");
        db.exec_ignoring_error("ALTER TABLE debts ADD COLUMN start_date TEXT");
        db.exec("CREATE INDEX IF NOT EXISTS idx_tx_date ON transactions(date)");
        tx.commit();
    }
    {
        WriteTransaction tx(db);
        seed_wallets(db);
        tx.commit();
    }
    {
        WriteTransaction tx(db);
        seed_categories(db);
        tx.commit();
    }
    {
        WriteTransaction tx(db);
        renumber_categories(db);
        tx.commit();
    }
}

}  // namespace korvi
