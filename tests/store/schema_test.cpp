// Schema, migrations, seeds, renumbering and settings on real database files.
#include <QFile>

#include "store/ledger.h"
#include "store/paths.h"
#include "store/settings.h"
#include "tests/store/ledger_fixture.h"

using namespace korvi;
using korvi::testing::LedgerTest;

namespace {

// Reads the column names in column-id order, which is their declared order, so a test can check
// both the names and their positions.
std::vector<std::string> column_names(const char *table) {
    Db db;
    auto st = db.prepare(std::string("SELECT name FROM pragma_table_info('") + table + "') ORDER BY cid");
    std::vector<std::string> out;
    while (st.step()) out.push_back(st.text(0));
    return out;
}

// Returns each category of a type with its sort_order, ordered by sort_order and then id, so
// duplicate orders stay visible.
std::vector<std::pair<std::string, std::int64_t>> categories_with_order(const char *type) {
    Db db;
    auto st = db.prepare("SELECT name, sort_order FROM categories WHERE type = ? ORDER BY sort_order, id");
    st.bind(1, type);
    std::vector<std::pair<std::string, std::int64_t>> out;
    while (st.step()) out.emplace_back(st.text(0), st.int64(1));
    return out;
}

}  // namespace

// A new file gets seven tables, the date index, the transaction columns in their set order, the
// seeded wallets, and categories numbered from 0, and it runs in WAL mode.
TEST_F(LedgerTest, FreshDatabaseHasSchemaSeedsAndOrder) {
    EXPECT_EQ(count("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name IN ('transactions', 'budgets', "
                    "'settings', 'custom_categories', 'categories', 'wallets', 'debts')"),
              7);
    EXPECT_EQ(count("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = 'idx_tx_date'"), 1);
    EXPECT_EQ(column_names("transactions"),
              (std::vector<std::string>{"id", "date", "type", "category", "amount", "note", "wallet", "currency",
                                        "created_at"}));
    EXPECT_EQ(column_names("debts").size(), 13u);
    EXPECT_EQ(get_wallets(), (std::vector<std::string>{"Cash", "KPay", "AYAPay", "CBPay", "WavePay", "Banking"}));
    EXPECT_EQ(categories_with_order("Income"),
              (std::vector<std::pair<std::string, std::int64_t>>{{"Salary", 0}, {"Bonus", 1}, {"Other Income", 2}}));
    auto expense = categories_with_order("Expense");
    ASSERT_EQ(expense.size(), 6u);
    EXPECT_EQ(expense.front(), (std::pair<std::string, std::int64_t>{"Food", 0}));
    EXPECT_EQ(expense.back(), (std::pair<std::string, std::int64_t>{"Other Expense", 5}));
    Db db;
    auto st = db.prepare("PRAGMA journal_mode");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.text(0), "wal");
}

TEST_F(LedgerTest, RunningInitTwiceChangesNothing) {
    add_transaction("2024-03-01", "Income", "Salary", 100, std::string(""), "Cash");
    // Dumps every table as typed text ordered by the first column, so any added, removed or
    // changed row alters the string.
    auto dump = [] {
        std::string s;
        for (const char *t : {"transactions", "categories", "wallets", "settings", "budgets", "debts"}) {
            for (const auto &row : _db_rows(std::string("SELECT * FROM ") + t + " ORDER BY 1"))
                for (const auto &v : row)
                    s += std::visit([](const auto &x) -> std::string {
                        using T = std::decay_t<decltype(x)>;
                        // Null, text and numbers print differently, so a NULL and the text "null"
                        // or a number in text form stay apart.
                        if constexpr (std::is_same_v<T, std::monostate>) return "null|";
                        else if constexpr (std::is_same_v<T, std::string>) return x + "|";
                        else return std::to_string(x) + "|";
                    }, v);
        }
        return s;
    };
    std::string before = dump();
    init_db();
    EXPECT_EQ(dump(), before);
}

TEST_F(LedgerTest, EarlyVersionDatabaseIsMigrated) {
    // Removing the database with its WAL and shared-memory files leaves no trace for the old
    // schema to mix with.
    for (const char *suffix : {"", "-wal", "-shm"}) QFile::remove(db_file() + suffix);
    {
        Db db;
        db.exec(
            "CREATE TABLE transactions (id INTEGER PRIMARY KEY AUTOINCREMENT, date TEXT NOT NULL, type TEXT NOT NULL, "
            "category TEXT NOT NULL, amount REAL NOT NULL, note TEXT);"
            "INSERT INTO transactions (date, type, category, amount, note) VALUES ('2023-01-02', 'Expense', 'Food', 5, 'x');"
            "CREATE TABLE custom_categories (id INTEGER PRIMARY KEY AUTOINCREMENT, type TEXT NOT NULL, "
            "name TEXT NOT NULL, UNIQUE(type, name));"
            "INSERT INTO custom_categories (type, name) VALUES ('Expense', 'Pets'), ('Income', 'Gifts'), "
            "('Expense', 'Food');");
    }
    // The old table gains a wallet of Cash, a currency of Ks and a null created_at. Custom
    // categories are merged after the seeds: Pets makes seven Expense entries, the duplicate Food
    // adds nothing, and Gifts goes to the end of Income.
    init_db();
    auto rows = get_all_transactions();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].wallet, "Cash");
    EXPECT_EQ(rows[0].currency, "Ks");
    EXPECT_EQ(rows[0].created_at, std::nullopt);
    auto expense = get_categories_for_type("Expense");
    EXPECT_EQ(expense.size(), 7u);
    EXPECT_EQ(expense.back(), "Pets");
    EXPECT_EQ(get_categories_for_type("Income").back(), "Gifts");
    EXPECT_EQ(get_wallets().size(), 6u);
}

TEST_F(LedgerTest, CategoryOrderIsRenumberedAtStart) {
    {
        Db db;
        db.exec("DELETE FROM categories WHERE type = 'Income'");
        // Two rows share order 5, so renumbering sorts by order and then id: A (0), B (101) and C
        // (102) become 0, 1 and 2.
        db.exec("INSERT INTO categories (id, type, name, sort_order) VALUES (101, 'Income', 'B', 5), "
                "(102, 'Income', 'C', 5), (103, 'Income', 'A', 0)");
    }
    init_db();
    EXPECT_EQ(categories_with_order("Income"),
              (std::vector<std::pair<std::string, std::int64_t>>{{"A", 0}, {"B", 1}, {"C", 2}}));
}

TEST_F(LedgerTest, EmptiedCategoriesAreReseededWithLegacyCopy) {
    {
        Db db;
        db.exec("DELETE FROM categories; INSERT INTO custom_categories (type, name) VALUES ('Income', 'Tips')");
    }
    // An empty categories table is reseeded, and the legacy custom entries are appended after the
    // seeds.
    init_db();
    EXPECT_EQ(get_categories_for_type("Income"), (std::vector<std::string>{"Salary", "Bonus", "Other Income", "Tips"}));
}

TEST_F(LedgerTest, SettingsUpsertAndDefaults) {
    // A default is returned only when the key is missing, and without one a missing key gives no
    // value.
    EXPECT_EQ(get_setting("dark_mode", std::string("0")), "0");
    EXPECT_EQ(get_setting("dark_mode"), std::nullopt);
    set_setting("dark_mode", "1");
    // Setting the same key twice keeps a single row, as the count below checks.
    set_setting("dark_mode", "1");
    EXPECT_EQ(get_setting("dark_mode", std::string("0")), "1");
    EXPECT_EQ(count("SELECT COUNT(*) FROM settings WHERE key = 'dark_mode'"), 1);
}

// Rates are read through a cache that set_setting refreshes; an unreadable value falls back to the
// default of 85, and an unknown or missing code gives 1.
TEST_F(LedgerTest, RateCacheFollowsSetSetting) {
    EXPECT_DOUBLE_EQ(convert_to_ks(10, std::string("USD")), 44000);
    set_setting("usd_rate", "4500");
    EXPECT_DOUBLE_EQ(convert_to_ks(10, std::string("USD")), 45000);
    set_setting("thb_rate", "abc");
    EXPECT_DOUBLE_EQ(get_rate(std::string("THB")), 85);
    EXPECT_DOUBLE_EQ(get_rate(std::string("EUR")), 1);
    EXPECT_DOUBLE_EQ(get_rate(std::nullopt), 1);
    EXPECT_DOUBLE_EQ(get_rate(std::string("USD")), 4500);
    // A write that bypasses set_setting is not seen until the cache is emptied.
    {
        Db db;
        db.exec("UPDATE settings SET value = '5000' WHERE key = 'usd_rate'");
    }
    // The direct UPDATE is not seen until clear_rate_cache empties the cache.
    EXPECT_DOUBLE_EQ(get_rate(std::string("USD")), 4500);
    clear_rate_cache();
    EXPECT_DOUBLE_EQ(get_rate(std::string("USD")), 5000);
}

TEST_F(LedgerTest, RowsQueryHelperReturnsValues) {
    // The ? is bound to 2, so only Cash (0) and KPay (1) come back, in that order.
    auto rows = _db_rows("SELECT name, sort_order FROM wallets WHERE sort_order < ? ORDER BY sort_order", {DbValue{std::int64_t{2}}});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(std::get<std::string>(rows[1][0]), "KPay");
    // An SQL error comes out as DbError rather than as an empty result.
    EXPECT_THROW(_db_rows("SELECT * FROM no_such_table"), DbError);
}

TEST(InitDb, NotADatabaseFails) {
    korvi::testing::TempAppData data;
    QFile f(db_file());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    // A 4096-byte file of 'x' is not SQLite, so init_db throws instead of building the schema over
    // it.
    EXPECT_THROW(init_db(), DbError);
}
