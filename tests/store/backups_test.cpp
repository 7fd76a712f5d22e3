// Automatic and manual copies of the database, and restore.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <functional>
#include <thread>

#include "store/backend.h"
#include "store/backups.h"
#include "store/ledger.h"
#include "store/paths.h"
#include "store/store_error.h"
#include "tests/store/ledger_fixture.h"

using namespace korvi;
using korvi::testing::LedgerTest;

namespace {

// Only plain files are listed, sorted by name, so a folder in the backups directory never shows up
// here.
QStringList backup_files() { return QDir(backup_dir()).entryList(QDir::Files, QDir::Name); }

// Rows of a database file opened on its own (not through the store).
std::int64_t transactions_in(const QString &path) {
    // Opens its own connection to the file, so the count does not pass through the ledger's store.
    Db db(path);
    return db.scalar_int("SELECT COUNT(*) FROM transactions");
}

// ASSERT_TRUE inside a void helper returns only from touch; the calling test keeps running after a
// failed open.
void touch(const QString &path, const QByteArray &content = "x") {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

}  // namespace

TEST_F(LedgerTest, AutoBackupOncePerDayWithFirstStartContent) {
    // The fixture's clock reads 2024-03-15, which names the copy; the copy keeps the database
    // file's modification time.
    auto_backup();
    QString copy = backup_dir() + "/auto_2024-03-15.db";
    EXPECT_EQ(QFileInfo(copy).lastModified(), QFileInfo(db_file()).lastModified());
    add_transaction("2024-03-15", "Income", "Salary", 1, std::nullopt, "Cash");
    // A second call on the same day leaves the existing copy alone: it still has no transactions,
    // and the data added in between is not in it.
    auto_backup();
    EXPECT_EQ(backup_files(), QStringList{"auto_2024-03-15.db"});
    EXPECT_EQ(transactions_in(copy), 0);
    Db db(copy);
    // A copy made on first start already holds six wallets, though it has no transactions.
    EXPECT_EQ(db.scalar_int("SELECT COUNT(*) FROM wallets"), 6);
}

TEST_F(LedgerTest, AutoBackupKeepsSevenAndNeverPrunesOtherFiles) {
    QDir().mkpath(backup_dir());
    // Seven dated copies plus today's makes eight automatic copies, one over the limit; the oldest
    // by name, 03-01, is the one removed.
    for (int d = 1; d <= 7; ++d) touch(backup_dir() + QString("/auto_2024-03-0%1.db").arg(d));
    touch(backup_dir() + "/pre_restore_20240101_000000.db");
    touch(backup_dir() + "/notes.txt");
    auto_backup();  // today's copy is the eighth
    auto files = backup_files();
    EXPECT_FALSE(files.contains("auto_2024-03-01.db"));
    EXPECT_TRUE(files.contains("auto_2024-03-02.db"));
    EXPECT_TRUE(files.contains("auto_2024-03-15.db"));
    EXPECT_TRUE(files.contains("pre_restore_20240101_000000.db"));
    EXPECT_TRUE(files.contains("notes.txt"));
    EXPECT_EQ(files.filter("auto_").size(), 7);
}

TEST_F(LedgerTest, AutoBackupWithoutDatabaseDoesNothing) {
    // The -wal and -shm companions go too, so nothing of the database is left to copy.
    for (const char *suffix : {"", "-wal", "-shm"}) QFile::remove(db_file() + suffix);
    auto_backup();
    // With no database, the backups folder is not even created.
    EXPECT_FALSE(QFileInfo::exists(backup_dir()));
}

TEST_F(LedgerTest, CopyHoldsCommittedChangesWhileAnotherConnectionIsOpen) {
    // The statement is stepped and kept alive, so this connection stays open while the 50 inserts
    // and the copy run.
    Db reader;  // keeps the log from being folded back on close
    auto st = reader.prepare("SELECT COUNT(*) FROM transactions");
    ASSERT_TRUE(st.step());
    for (int i = 0; i < 50; ++i) add_transaction("2024-03-15", "Expense", "Food", i, std::nullopt, "Cash");
    QString dest = app_data_.path() + "/manual.db";
    copy_database_to(dest);
    EXPECT_EQ(transactions_in(dest), 50);
    // The copy is first written beside the destination with a .part suffix; none of it is left
    // behind afterwards.
    EXPECT_FALSE(QFileInfo::exists(dest + ".part"));
    // Date and time are zero-padded into the name: 2024-03-07 09:05:01 gives 20240307_090501.
    EXPECT_EQ(proposed_backup_name(QDateTime(QDate(2024, 3, 7), QTime(9, 5, 1))), "korviwallet_backup_20240307_090501.db");
}

TEST_F(LedgerTest, CopyFailureIsReported) {
    // The destination folder does not exist, so the copy fails and a StoreError is thrown.
    EXPECT_THROW(copy_database_to(app_data_.path() + "/no/such/folder/x.db"), StoreError);
}

TEST_F(LedgerTest, RestoreRefusesBadFilesAndLeavesDatabaseUntouched) {
    add_transaction("2024-03-15", "Income", "Salary", 1, std::nullopt, "Cash");
    QString text = app_data_.path() + "/notes.db", other = app_data_.path() + "/other.db";
    touch(text, QByteArray(5000, 'z'));
    {
        Db db(other);
        db.exec("CREATE TABLE t (x)");
    }
    // The three sources are 5000 bytes that are not a database, a real SQLite file with no ledger
    // tables, and a path that does not exist.
    for (const QString &bad : {text, other, app_data_.path() + "/missing.db"}) {
        EXPECT_THROW(restore_database_from(bad), StoreError) << bad.toStdString();
        EXPECT_EQ(get_all_transactions().size(), 1u);
    }
    // Each file is refused before any safety copy of the current data is made.
    EXPECT_TRUE(backup_files().filter("pre_restore_").isEmpty());
}

TEST_F(LedgerTest, RestoreSwapsInTheBackupAndKeepsTheOldOneAside) {
    QString saved = app_data_.path() + "/saved.db";
    add_transaction("2024-03-15", "Income", "Salary", 1, std::nullopt, "Cash");
    copy_database_to(saved);
    add_transaction("2024-03-15", "Income", "Salary", 2, std::nullopt, "Cash");
    // The ledger has two rows at this point and saved.db holds one.
    restore_database_from(saved);
    EXPECT_EQ(get_all_transactions().size(), 1u);
    // The safety copy's name comes from the fixed clock, 2024-03-15 14:30:05; it holds the two
    // rows that were replaced.
    auto pre = backup_files().filter("pre_restore_20240315_143005");
    ASSERT_EQ(pre.size(), 1);
    EXPECT_EQ(transactions_in(backup_dir() + "/" + pre[0]), 2);
    // The .restore staging file next to the database is gone once the swap is done.
    EXPECT_FALSE(QFileInfo::exists(db_file() + ".restore"));
}

// A backup typed on a Zawgyi keyboard comes back with its notes and people in
// Unicode; names that rows refer to, and text already in Unicode, stay as they are.
TEST_F(LedgerTest, RestoredZawgyiNotesAndPeopleComeBackInUnicode) {
    const QString saved = app_data_.path() + "/zawgyi.db";
    const std::string zawgyi_rice = "\u1011\u1019\u1004\u1039\u1038", zawgyi_name = "\u1031\u1019\u102C\u1004\u1039";
    local_backend().add_wallet(zawgyi_name);
    local_backend().add_transaction("2024-03-15", "Expense", "Food", 3000, zawgyi_rice, zawgyi_name, "Ks");
    local_backend().add_transaction("2024-03-15", "Expense", "Food", 10, std::string("ထမင်း"), "Cash", "Ks");
    local_backend().add_debt(zawgyi_name, "owed_to_me", 5000, "Ks", std::nullopt, zawgyi_rice, 0.0, std::nullopt);
    copy_database_to(saved);
    restore_database_from(saved);
    for (const auto &row : get_all_transactions()) EXPECT_EQ(row.note, "ထမင်း");
    EXPECT_NE(std::find(get_wallets().begin(), get_wallets().end(), zawgyi_name), get_wallets().end());
    const auto debts = get_debts();
    ASSERT_EQ(debts.size(), 1u);
    EXPECT_EQ(debts[0].person, "မောင်");
    EXPECT_EQ(debts[0].note, "ထမင်း");
}

TEST_F(LedgerTest, RestoredOldVersionFileIsMigratedAtOnce) {
    QString old = app_data_.path() + "/old.db";
    {
        Db db(old);
        // The early layout has no wallet column and no other tables.
        db.exec("CREATE TABLE transactions (id INTEGER PRIMARY KEY AUTOINCREMENT, date TEXT NOT NULL, "
                "type TEXT NOT NULL, category TEXT NOT NULL, amount REAL NOT NULL, note TEXT);"
                "INSERT INTO transactions (date, type, category, amount) VALUES ('2020-01-01', 'Income', 'Salary', 9)");
    }
    restore_database_from(old);
    auto rows = get_all_transactions();
    ASSERT_EQ(rows.size(), 1u);
    // Migration runs as part of the restore: old rows get the Cash wallet and the six standard
    // wallets are added.
    EXPECT_EQ(rows[0].wallet, "Cash");
    EXPECT_EQ(get_wallets().size(), 6u);
}

namespace {

QByteArray bytes_of(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A database file made by `sql` on its own connection.
QString make_db(const QString &path, const char *sql) {
    Db db(path);
    db.exec(sql);
    return path;
}

constexpr const char *EARLY_TRANSACTIONS =
    "CREATE TABLE transactions (id INTEGER PRIMARY KEY AUTOINCREMENT, date TEXT NOT NULL, type TEXT NOT NULL, "
    "category TEXT NOT NULL, amount REAL NOT NULL, note TEXT);";

}  // namespace

// A file that has a transactions table but is not a ledger the store can read
// is refused before it goes anywhere near tracker.db.
TEST_F(LedgerTest, RestoreRefusesForeignSchemaAndLeavesTheLedgerByteForByte) {
    add_transaction("2024-03-15", "Income", "Salary", 1, std::nullopt, "Cash");
    const QByteArray before = bytes_of(db_file());
    ASSERT_FALSE(before.isEmpty());
    const std::string early = EARLY_TRANSACTIONS;
    struct Case { std::string sql; const char *reason; };
    // Each reason is a word the error must contain: the missing column (date, monthly_limit,
    // sort_order, person, key) or, for a view standing in for a table, its name categories.
    const Case cases[] = {
        {"CREATE TABLE transactions (x TEXT, y REAL); INSERT INTO transactions VALUES ('a', 1);", "date"},
        {early + "CREATE TABLE budgets (category TEXT PRIMARY KEY, cap REAL);", "monthly_limit"},
        {early + "CREATE TABLE wallets (name TEXT); INSERT INTO wallets VALUES ('Cash');", "sort_order"},
        {early + "CREATE TABLE debts (id INTEGER PRIMARY KEY, who TEXT);", "person"},
        {early + "CREATE TABLE settings (k TEXT, v TEXT);", "key"},
        {early + "CREATE VIEW categories AS SELECT 1 AS id, 'Income' AS type, 'x' AS name, 0 AS sort_order;",
         "categories"},
    };
    int n = 0;
    for (const auto &c : cases) {
        // Each case gets its own numbered file so that no case sees another's tables.
        const QString file = make_db(app_data_.path() + QString("/foreign%1.db").arg(++n), c.sql.c_str());
        const std::string error = korvi::testing::error_of([&] { restore_database_from(file); });
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.sql << "\n" << error;
        // The ledger is compared byte for byte, not only by row count, so even a write that leaves
        // the rows the same would fail the check.
        EXPECT_TRUE(bytes_of(db_file()) == before) << c.sql;
        EXPECT_FALSE(QFileInfo::exists(db_file() + ".restore")) << c.sql;
    }
    EXPECT_TRUE(backup_files().filter("pre_restore_").isEmpty());
    EXPECT_EQ(get_all_transactions().size(), 1u);
}

// Without the copy of the current data there is no restore.
TEST_F(LedgerTest, RestoreIsRefusedWhenTheSafetyCopyCannotBeMade) {
    QString saved = app_data_.path() + "/saved.db";
    // saved.db is copied before the transaction is added, so a restore that went through would
    // leave no rows.
    copy_database_to(saved);
    add_transaction("2024-03-15", "Income", "Salary", 1, std::nullopt, "Cash");
    const QByteArray before = bytes_of(db_file());
    // The safety copy's name is fixed by the fixture's clock, so the second case can block it in
    // advance.
    const QString target = backup_dir() + "/pre_restore_20240315_143005.db";
    struct Case { const char *what; std::function<void()> block; };
    // In the first case the backups path is taken by a file; in the second, the copy's own name is
    // taken by a non-empty folder.
    const Case cases[] = {
        {"backups is a file", [] { touch(backup_dir(), "not a folder"); }},
        {"the copy's name is taken by a folder", [&] { QDir().mkpath(target + "/inside"); }},
    };
    for (const auto &c : cases) {
        // Both removals are needed because the previous case may have left either a file or a
        // folder at that path.
        QFile::remove(backup_dir());
        QDir(backup_dir()).removeRecursively();
        c.block();
        const std::string error = korvi::testing::error_of([&] { restore_database_from(saved); });
        // rfind with position 0 checks that the error starts with this text.
        EXPECT_EQ(error.rfind("Could not save a copy of the current data in the backups folder", 0), 0u)
            << c.what << ": " << error;
        EXPECT_TRUE(bytes_of(db_file()) == before) << c.what;
        EXPECT_FALSE(QFileInfo::exists(db_file() + ".restore")) << c.what;
    }
    EXPECT_EQ(get_all_transactions().size(), 1u);
}
