// Every store write, the settings, the daily and manual backups and restore,
// each run again and again with the disk failing at its 1st, 2nd, ... read,
// write, sync or deletion. After each fault the ledger passes SQLite's
// integrity check and holds exactly what it held before the operation or
// exactly what the operation writes, never a part of it; a failure is
// reported as an error with a message; a failed copy leaves no file behind.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <sqlite3.h>

#include "store/backups.h"
#include "store/db.h"
#include "store/ledger.h"
#include "store/paths.h"
#include "store/rates.h"
#include "store/schema.h"
#include "store/settings.h"
#include "tests/reliability/fault_vfs.h"
#include "tests/reliability/ledger_dump.h"
#include "tests/store/ledger_fixture.h"

using namespace korvi;
using korvi::testing::FaultVfs;
using korvi::testing::IoCall;

namespace {

// At most this many calls of one kind before an operation is done; a loop
// that reaches it is a fault of its own (an operation that never ends).
constexpr int MAX_STEPS = 2000;

struct Outcome {
    bool ok = true;
    std::string error;  // the message of a failure
};

// Runs `op`; a failure must be the store's own error with a message.
Outcome run(const std::function<void()> &op) {
    try {
        op();
        return {};
    } catch (const StoreError &e) {
        return {false, e.what()};
    } catch (const DbError &e) {
        return {false, e.what()};
    }
}

// Parts of copies and staged restores, with anything SQLite kept beside
// them. (The ledger's own journal is SQLite's to roll back, not a leftover.)
std::string leftovers(const QString &dir) {
    return QDir(dir).entryList({"*.part*", "*.restore*"}, QDir::Files | QDir::Hidden).join(", ").toStdString();
}

void remove_ledger_files() {
    for (const char *suffix : {"", "-wal", "-shm", "-journal"}) QFile::remove(db_file() + suffix);
    QDir(backup_dir()).removeRecursively();
}

class IoFaultTest : public korvi::testing::LedgerTest {
protected:
    void SetUp() override {
        LedgerTest::SetUp();
        add_custom_category("Expense", "Tea shop");
        add_wallet("KBZ");
        add_transaction("2024-03-01", "Income", "Salary", 900000, "March", "KBZ");
        add_transaction("2024-03-02", "Expense", "Food", 2500, "rice", "Cash");
        add_transaction("2024-03-03", "Expense", "Rent", 150, std::nullopt, "KBZ", "USD");
        do_transfer("KBZ", "Cash", 50000, "cash out", "2024-03-04");
        m_debt = add_debt("Ko Aung", "owed_to_me", 20000, "Ks", "2024-04-01", "loan", 2.0, "2024-01-15");
        add_debt("Ma Hla", "i_owe", 100, "THB");
        set_budget("Food", 100000);
        set_setting("usd_rate", "4500");
        // One self-contained file to start every attempt from.
        {
            Db db;
            db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
        }
        m_template = app_data_.path() + "/template.db";
        ASSERT_TRUE(QFile::copy(db_file(), m_template));
        m_before = korvi::testing::dump_ledger(m_template);
    }

    void start_attempt() {
        remove_ledger_files();
        ASSERT_TRUE(QFile::copy(m_template, db_file()));
        clear_rate_cache();
    }

    // Runs `op` once without faults and then under every fault in turn;
    // `check` looks at the files after each attempt. Answers the attempts.
    int run_under_faults(const std::string &name, const std::function<void()> &op,
                         const std::function<void(const Outcome &, const std::string &after)> &check) {
        start_attempt();
        const Outcome clean = run(op);
        EXPECT_TRUE(clean.ok) << name << ": " << clean.error;
        const std::string after = korvi::testing::dump_ledger(db_file());
        int attempts = 0;
        for (IoCall call : korvi::testing::ALL_IO_CALLS) {
            for (int n = 0;; ++n) {
                if (n == MAX_STEPS) {
                    ADD_FAILURE() << name << ": still going after " << n << " " << io_call_name(call) << " calls";
                    break;
                }
                start_attempt();
                m_vfs.fail_after(call, n);
                const Outcome outcome = run(op);
                const bool fired = m_vfs.fired();
                m_vfs.clear();
                ++attempts;
                SCOPED_TRACE(name + ", " + io_call_name(call) + " fails after " + std::to_string(n));
                EXPECT_EQ(korvi::testing::integrity_of(db_file()), "ok");
                if (!outcome.ok) {
                    EXPECT_FALSE(outcome.error.empty());
                }
                check(outcome, after);
                if (::testing::Test::HasFailure() || !fired) break;
            }
        }
        return attempts;
    }

    // A store write: all of it or none of it, and a success is really done.
    int write_under_faults(const std::string &name, const std::function<void()> &op) {
        return run_under_faults(name, op, [&](const Outcome &outcome, const std::string &after) {
            const std::string now = korvi::testing::dump_ledger(db_file());
            if (outcome.ok) {
                EXPECT_EQ(now, after) << "reported done but not all written";
            } else {
                EXPECT_TRUE(now == m_before || now == after) << "half written after: " << outcome.error;
            }
        });
    }

    FaultVfs m_vfs;
    std::int64_t m_debt = 0;
    QString m_template;
    std::string m_before;
};

TEST_F(IoFaultTest, EveryStoreWriteIsAllOrNothing) {
    const std::vector<std::pair<std::string, std::function<void()>>> writes = {
        {"add transaction", [] { add_transaction("2024-03-10", "Expense", "Food", 1200, "tea", "Cash"); }},
        {"edit transaction", [] { update_transaction(2, "2024-03-05", "Expense", "Rent", 3000, "x", "KBZ", "THB"); }},
        {"delete transaction", [] { delete_transaction(2); }},
        {"transfer", [] { do_transfer("Cash", "KBZ", 700, std::nullopt, "2024-03-12"); }},
        {"undo of a delete", [] {
             TransactionRow row{99, "2024-02-01", "Expense", "Food", "Cash", 10, "back", "Ks", "2024-02-01 08:00:00"};
             restore_transactions({row});
         }},
        {"add category", [] { add_custom_category("Expense", "Travel"); }},
        {"rename category", [] { rename_category("Expense", "Food", "Meals"); }},
        {"delete category", [] { delete_category("Expense", "Rent"); }},
        {"reorder categories", [] { reorder_categories("Expense", {"Tea shop", "Rent", "Food"}); }},
        {"add wallet", [] { add_wallet("Wave"); }},
        {"rename wallet", [] { rename_wallet("KBZ", "KBZ Bank"); }},
        {"delete wallet", [] { delete_wallet("AYAPay"); }},
        {"reorder wallets", [] { reorder_wallets({"KBZ", "Cash"}); }},
        {"add debt", [] { add_debt("U Ba", "i_owe", 5000, "Ks", std::nullopt, std::nullopt, 0.0); }},
        {"edit debt", [this] { update_debt(m_debt, DebtUpdate{.amount = 25000, .note = "more"}); }},
        {"settle debt", [this] { settle_debt(m_debt, "Cash", "2024-03-14"); }},
        {"delete debt", [this] { delete_debt(m_debt); }},
        {"set budget", [] { set_budget("Rent", 300000); }},
        {"setting", [] { set_setting("theme", "dark"); }},
        {"rate setting", [] { set_setting("thb_rate", "90"); }},
    };
    int attempts = 0;
    for (const auto &[name, op] : writes) {
        attempts += write_under_faults(name, op);
        if (HasFailure()) break;
    }
    RecordProperty("fault_steps", attempts);
    std::printf("store writes: %d fault-injection steps\n", attempts);
}

TEST_F(IoFaultTest, AManualBackupIsWholeOrAbsent) {
    const QString dest = app_data_.path() + "/copies/manual.db";
    QDir().mkpath(QFileInfo(dest).absolutePath());
    const int attempts = run_under_faults(
        "manual backup", [&] { QFile::remove(dest); copy_database_to(dest); },
        [&](const Outcome &outcome, const std::string &) {
            EXPECT_EQ(korvi::testing::dump_ledger(db_file()), m_before);
            EXPECT_EQ(leftovers(QFileInfo(dest).absolutePath()), "");
            if (outcome.ok) {
                EXPECT_EQ(korvi::testing::integrity_of(dest), "ok");
                EXPECT_EQ(korvi::testing::dump_ledger(dest), m_before);
            } else {
                EXPECT_FALSE(QFileInfo::exists(dest)) << "a failed backup left its file";
            }
        });
    std::printf("manual backup: %d fault-injection steps\n", attempts);
}

TEST_F(IoFaultTest, ABackupWhoseRenameFailsLeavesNothingBehind) {
    // A folder holding the chosen name cannot be replaced by the copy.
    const QString dest = app_data_.path() + "/copies/taken.db";
    ASSERT_TRUE(QDir().mkpath(dest + "/inside"));
    start_attempt();
    const std::string error = korvi::testing::error_of([&] { copy_database_to(dest); });
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(leftovers(QFileInfo(dest).absolutePath()), "");
    EXPECT_TRUE(QFileInfo(dest + "/inside").isDir());
    EXPECT_EQ(korvi::testing::dump_ledger(db_file()), m_before);
}

TEST_F(IoFaultTest, TheDailyCopyIsWholeOrAbsentAndNeverStopsTheStart) {
    const QString copy = backup_dir() + "/auto_2024-03-15.db";
    const int attempts = run_under_faults("daily copy", [] { auto_backup(); }, [&](const Outcome &outcome, const std::string &) {
        EXPECT_TRUE(outcome.ok) << outcome.error;
        EXPECT_EQ(korvi::testing::dump_ledger(db_file()), m_before);
        EXPECT_EQ(leftovers(backup_dir()), "");
        if (QFileInfo::exists(copy)) {
            EXPECT_EQ(korvi::testing::dump_ledger(copy), m_before);
        }
    });
    std::printf("daily copy: %d fault-injection steps\n", attempts);
}

TEST_F(IoFaultTest, ARestoreReplacesTheLedgerWholeOrNotAtAll) {
    // The backup to restore: the template with one more row.
    const QString source = app_data_.path() + "/chosen_backup.db";
    start_attempt();
    add_transaction("2024-03-11", "Income", "Salary", 5, "from the backup", "Cash");
    copy_database_to(source);
    const int attempts = run_under_faults(
        "restore", [&] { restore_database_from(source); },
        [&](const Outcome &outcome, const std::string &after) {
            const std::string now = korvi::testing::dump_ledger(db_file());
            if (outcome.ok) {
                EXPECT_EQ(now, after);
            } else {
                EXPECT_TRUE(now == m_before || now == after) << outcome.error;
            }
            EXPECT_EQ(leftovers(QFileInfo(db_file()).absolutePath()), "");
            EXPECT_EQ(leftovers(backup_dir()), "");
            // Whatever the outcome, a copy of the ledger as it was is kept
            // once the swap has begun.
            if (now != m_before) {
                const auto copies = QDir(backup_dir()).entryList({"pre_restore_*.db"}, QDir::Files);
                ASSERT_EQ(copies.size(), 1);
                EXPECT_EQ(korvi::testing::dump_ledger(backup_dir() + "/" + copies[0]), m_before);
            }
        });
    std::printf("restore: %d fault-injection steps\n", attempts);
}

}  // namespace
