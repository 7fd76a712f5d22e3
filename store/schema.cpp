/*
 * One table list, ledger_tables, drives creating the ledger's tables, adding columns to tables
 * made by earlier versions, and checking a database in missing_schema. migrate_database runs its
 * stages in fixed order, each committed before the next: tables with their index and change-log
 * triggers, then wallet seeds, then category seeds, which also copy custom_categories, then
 * renumbering of category order, and last the one-time Unicode pass. Seeding only fills an empty
 * table, so a user's own list never gets the defaults back. The order matters: seeding needs the
 * tables, and renumbering must see every seeded row.
 */
#include "store/schema.h"

#include <algorithm>
#include <vector>

#include "store/db.h"
#include "store/stored_text.h"

namespace korvi {

namespace {

struct ColumnDef {
    const char *name;
    const char *declaration;  // type, constraints and default
    // Migration columns are left out of CREATE and always added by ALTER, so new and upgraded
    // files end up with the same columns in the same order.
    bool by_migration = false;  // added to tables made by earlier versions
};

struct TableDef {
    const char *name;
    std::vector<ColumnDef> columns;
    // Appended after the columns, as in UNIQUE(type, name).
    const char *table_constraint = nullptr;
};

// Every table and column of the ledger, in creation order. The tables are
// created from it, earlier versions' tables gain the columns marked as
// migrations, and a file about to be restored is checked against it.
const std::vector<TableDef> &ledger_tables() {
    // Built once, on the first call.
    static const std::vector<TableDef> tables = {
        {"transactions",
         {{"id", "INTEGER PRIMARY KEY AUTOINCREMENT"},
          {"date", "TEXT NOT NULL"},
          {"type", "TEXT NOT NULL"},
          {"category", "TEXT NOT NULL"},
          {"amount", "REAL NOT NULL"},
          {"note", "TEXT"},
          {"wallet", "TEXT DEFAULT 'Cash'", true},
          {"currency", "TEXT DEFAULT 'Ks'", true},
          {"created_at", "TEXT", true}}},
        {"budgets", {{"category", "TEXT PRIMARY KEY"}, {"monthly_limit", "REAL NOT NULL"}}},
        {"settings", {{"key", "TEXT PRIMARY KEY"}, {"value", "TEXT"}}},
        // Categories of early versions: only read, by the first seeding.
        {"custom_categories",
         {{"id", "INTEGER PRIMARY KEY AUTOINCREMENT"}, {"type", "TEXT NOT NULL"}, {"name", "TEXT NOT NULL"}},
         "UNIQUE(type, name)"},
        {"categories",
         {{"id", "INTEGER PRIMARY KEY AUTOINCREMENT"},
          {"type", "TEXT NOT NULL"},
          {"name", "TEXT NOT NULL"},
          {"sort_order", "INTEGER DEFAULT 0", true}},
         "UNIQUE(type, name)"},
        {"wallets",
         {{"id", "INTEGER PRIMARY KEY AUTOINCREMENT"},
          {"name", "TEXT NOT NULL UNIQUE"},
          {"sort_order", "INTEGER DEFAULT 0"}}},
        {"debts",
         {{"id", "INTEGER PRIMARY KEY AUTOINCREMENT"},
          {"person", "TEXT NOT NULL"},
          {"direction", "TEXT NOT NULL"},
          {"amount", "REAL NOT NULL"},
          {"currency", "TEXT DEFAULT 'Ks'"},
          {"due_date", "TEXT"},
          {"note", "TEXT"},
          {"status", "TEXT DEFAULT 'unpaid'"},
          {"wallet", "TEXT"},
          {"settled_tx_id", "INTEGER"},
          {"created_at", "TEXT NOT NULL"},
          {"interest_rate", "REAL DEFAULT 0", true},
          {"start_date", "TEXT", true}}},
    };
    return tables;
}

void create_and_migrate(Db &db, const TableDef &t) {
    // For budgets this yields "CREATE TABLE IF NOT EXISTS budgets (category TEXT PRIMARY KEY,
    // monthly_limit REAL NOT NULL)".
    std::string create = std::string("CREATE TABLE IF NOT EXISTS ") + t.name + " (";
    bool first = true;
    for (const auto &c : t.columns) {
        if (c.by_migration) continue;
        create += std::string(first ? "" : ", ") + c.name + " " + c.declaration;
        first = false;
    }
    if (t.table_constraint) create += std::string(", ") + t.table_constraint;
    // IF NOT EXISTS leaves the columns of an existing table untouched, which is why the migration
    // columns are added separately below.
    db.exec(create + ")");
    // Attempted every time; the error for a column already there is ignored.
    for (const auto &c : t.columns)
        if (c.by_migration)
            db.exec_ignoring_error(std::string("ALTER TABLE ") + t.name + " ADD COLUMN " + c.name + " " + c.declaration);
}

void seed_wallets(Db &db) {
    // Any row at all, even one left by the user, stops the seeding.
    if (db.scalar_int("SELECT COUNT(*) FROM wallets") > 0) return;
    auto ins = db.prepare("INSERT OR IGNORE INTO wallets (name, sort_order) VALUES (?, ?)");
    // Each wallet's sort_order is its position in WALLETS, from Cash at 0 to Banking at 5.
    for (size_t i = 0; i < WALLETS.size(); ++i) {
        // Resetting after each run lets the one prepared statement be bound and run again.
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
    // Income defaults come first, then Expense, then the legacy rows; INSERT OR IGNORE with
    // UNIQUE(type, name) drops any legacy name that repeats a default.
    for (const char *n : CATEGORIES_INCOME) add("Income", n);
    for (const char *n : CATEGORIES_EXPENSE) add("Expense", n);
    // One-time copy of categories kept by early versions.
    std::vector<std::pair<std::string, std::string>> legacy;
    auto st = db.prepare("SELECT type, name FROM custom_categories");
    while (st.step()) legacy.emplace_back(st.text(0), st.text(1));
    for (const auto &[type, name] : legacy) add(type, name);
}

void renumber_categories(Db &db) {
    // Per type, rows are ordered by their current sort_order and then id and numbered from 0. Ids
    // 4, 7, 2 with orders 0, 0, 3 become 0, 1, 2: ties and gaps go, the order stays.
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

// Table and column names compare as SQLite compares them: ASCII case ignored.
std::string lower(std::string s) {
    // Only ASCII letters change; every other byte, including multi-byte UTF-8, is kept.
    for (char &c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Every insert, change and delete of a transaction, by any connection or
// program, leaves the row's id here, so the program's in-memory copy of the
// ledger can read back only what changed.
void create_change_log(Db &db) {
    // seq only grows, and one id may be logged many times.
    db.exec("CREATE TABLE IF NOT EXISTS ledger_changes (seq INTEGER PRIMARY KEY AUTOINCREMENT, tx_id INTEGER NOT NULL)");
    db.exec(
        "CREATE TRIGGER IF NOT EXISTS ledger_changes_insert AFTER INSERT ON transactions BEGIN "
        "INSERT INTO ledger_changes (tx_id) VALUES (NEW.id); END");
    // A change of id logs both the old and the new id, so a reader drops the row that vanished and
    // reads the new one.
    db.exec(
        "CREATE TRIGGER IF NOT EXISTS ledger_changes_update AFTER UPDATE ON transactions BEGIN "
        "INSERT INTO ledger_changes (tx_id) VALUES (OLD.id); "
        "INSERT INTO ledger_changes (tx_id) SELECT NEW.id WHERE NEW.id <> OLD.id; END");
    db.exec(
        "CREATE TRIGGER IF NOT EXISTS ledger_changes_delete AFTER DELETE ON transactions BEGIN "
        "INSERT INTO ledger_changes (tx_id) VALUES (OLD.id); END");
}

}  // namespace

void migrate_database(Db &db) {
    {
        WriteTransaction tx(db);
        for (const auto &t : ledger_tables()) create_and_migrate(db, t);
        // The date index is made in the same transaction as the tables.
        db.exec("CREATE INDEX IF NOT EXISTS idx_tx_date ON transactions(date)");
        create_change_log(db);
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
    // Runs after all tables exist, since it reads and rewrites them.
    keep_stored_text_in_unicode(db);
}

void init_db() {
    Db db;
    // A failure to switch to WAL is ignored and migration still runs.
    db.exec_ignoring_error("PRAGMA journal_mode=WAL");
    migrate_database(db);
}

std::optional<std::string> missing_schema(Db &db) {
    // Table names are matched case-insensitively, as SQLite does; a view of that name is found but
    // reported as no table.
    auto kind = db.prepare("SELECT type FROM sqlite_master WHERE name = ? COLLATE NOCASE AND type IN ('table', 'view')");
    auto columns = db.prepare("SELECT name FROM pragma_table_info(?)");
    for (const auto &t : ledger_tables()) {
        kind.bind(1, t.name);
        const bool found = kind.step();
        // No row gives an empty type, which fails the test below.
        const std::string type = found ? kind.text(0) : "";
        kind.reset();
        if (type != "table") return std::string("no table ") + t.name;

        std::vector<std::string> present;
        columns.bind(1, t.name);
        while (columns.step()) present.push_back(lower(columns.text(0)));
        columns.reset();
        std::vector<std::string> missing;
        for (const auto &c : t.columns)
            if (std::find(present.begin(), present.end(), c.name) == present.end()) missing.emplace_back(c.name);
        if (missing.empty()) continue;
        // For example "table debts has no columns interest_rate, start_date".
        std::string reason = std::string("table ") + t.name + (missing.size() == 1 ? " has no column " : " has no columns ");
        for (size_t i = 0; i < missing.size(); ++i) reason += (i ? ", " : "") + missing[i];
        return reason;
    }
    // Tables are checked in ledger_tables order, so only the first lacking one is reported.
    return std::nullopt;
}

}  // namespace korvi
