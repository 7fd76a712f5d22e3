// The in-memory ledger kept up to date change by change must equal, after
// every step, a full read and recomputation from the database.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <random>

#include "store/ledger.h"
#include "store/ledger_state.h"
#include "store/local_backend.h"
#include "store/paths.h"
#include "store/settings.h"
#include "tests/store/ledger_fixture.h"

namespace korvi::testing {
namespace {

using Kind = LedgerDelta::Kind;

class LedgerStateTest : public LedgerTest {
protected:
    void SetUp() override {
        LedgerTest::SetUp();
        state().mark_stale();
    }
    static LedgerState &state() { return ledger_state(); }

    // Every figure and every row, as one full read computes them.
    static void expect_equals_full_read(const std::string &step) {
        SCOPED_TRACE(step);
        const DashboardSnapshot s = load_dashboard_snapshot();
        const LedgerFigures &f = state().figures();
        EXPECT_EQ(f.metrics, s.metrics);
        EXPECT_EQ(f.wallets, s.wallets);
        EXPECT_EQ(f.income_categories, s.income_categories);
        EXPECT_EQ(f.expense_categories, s.expense_categories);
        EXPECT_EQ(f.budgets, s.budgets);
        EXPECT_EQ(f.debt_totals, s.debt_totals);
        EXPECT_EQ(state().rows().all_rows(), LocalBackend().summary_rows());
    }
};

// Random adds, edits, deletes, undos, transfers, settles, budgets, renames,
// rate changes and day changes; after each, a refresh must agree with a
// full read, and only the steps that change names, rates or the day read
// everything.
TEST_F(LedgerStateTest, EveryStepEqualsAFullRecomputation) {
    std::mt19937 rng(20261215);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const std::vector<std::string> currencies = {"Ks", "Ks", "THB", "SGD", "USD"};
    const std::vector<std::string> notes = {"", "lunch", "ထမင်း", "bus fare"};
    auto a_date = [&] {
        // Around "today", so today's, this month's and last month's figures all move.
        return today().addDays(-pick(70) + 3).toString("yyyy-MM-dd").toStdString();
    };
    auto a_wallet = [&] {
        auto w = get_wallets();
        return w[size_t(pick(int(w.size())))];
    };
    auto a_category = [&](const std::string &type) {
        auto c = get_categories_for_type(type);
        return c[size_t(pick(int(c.size())))];
    };
    // Amounts with fractions, so a sum kept by adding and taking away would drift if it were not exact.
    auto an_amount = [&] { return (1 + pick(200000)) / 7.0; };
    auto ids = [] {
        std::vector<std::int64_t> out;
        for (const auto &r : LocalBackend().summary_rows()) out.push_back(r.id);
        return out;
    };
    auto add = [&] {
        const std::string type = pick(3) ? "Expense" : "Income";
        add_transaction(a_date(), type, a_category(type), an_amount(), notes[size_t(pick(4))], a_wallet(),
                        currencies[size_t(pick(5))]);
    };
    for (int i = 0; i < 40; ++i) add();
    EXPECT_EQ(state().refresh().kind, Kind::Full);
    expect_equals_full_read("start");

    std::vector<TransactionRow> deleted;
    bool read_since_delete = false;
    int rename_no = 0;
    for (int step = 0; step < 300; ++step) {
        const int what = pick(100);
        std::string name;
        std::optional<Kind> expected = Kind::Changed;
        if (what < 30) {
            name = "add";
            add();
        } else if (what < 45) {
            name = "edit";
            auto all = ids();
            auto row = *get_transaction_by_id(all[size_t(pick(int(all.size())))]);
            if (row.type == "Transfer") continue;
            const std::string type = pick(2) ? "Expense" : "Income";
            update_transaction(row.id, pick(2) ? a_date() : row.date, type, a_category(type), an_amount(), row.note,
                               a_wallet(), currencies[size_t(pick(5))]);
        } else if (what < 58) {
            name = "delete";
            auto all = ids();
            if (all.empty()) continue;
            auto id = all[size_t(pick(int(all.size())))];
            deleted = {*get_transaction_by_id(id)};
            read_since_delete = false;
            delete_transaction(id);
        } else if (what < 64) {
            name = "undo";
            if (deleted.empty()) continue;
            // After a full read the deleted row has no slot left; coming back
            // between two others it makes the table rebuild.
            if (read_since_delete) expected.reset();
            restore_transactions(deleted);
            deleted.clear();
        } else if (what < 74) {
            name = "transfer";
            auto from = a_wallet(), to = a_wallet();
            if (from == to) continue;
            do_transfer(from, to, an_amount(), std::nullopt, a_date());
        } else if (what < 80) {
            name = "settle";
            auto id = add_debt("P" + std::to_string(step), pick(2) ? "i_owe" : "owed_to_me", an_amount());
            settle_debt(id, a_wallet(), a_date());
        } else if (what < 85) {
            name = "budget";
            set_budget(a_category("Expense"), an_amount());
        } else if (what < 90) {
            name = "rename";
            expected = Kind::Full;
            if (pick(2)) rename_wallet(a_wallet(), "Wallet " + std::to_string(++rename_no));
            else {
                const std::string type = pick(2) ? "Expense" : "Income";
                rename_category(type, a_category(type), "Cat " + std::to_string(++rename_no));
            }
        } else if (what < 95) {
            name = "rate";
            expected = Kind::Full;
            set_setting(std::vector<std::string>{"thb_rate", "sgd_rate", "usd_rate"}[size_t(pick(3))],
                        std::to_string(50 + pick(5000)) + ".25");
        } else {
            name = "day";
            expected = Kind::Full;
            const QDate next = today().addDays(1 + pick(20));
            set_now(next.year(), next.month(), next.day());
        }
        const Kind kind = state().refresh().kind;
        if (expected) {
            EXPECT_EQ(kind, *expected) << name;
        }
        if (kind == Kind::Full) read_since_delete = true;
        expect_equals_full_read("step " + std::to_string(step) + ": " + name);
        if (HasFailure()) return;
    }
    EXPECT_EQ(state().refresh().kind, Kind::Unchanged);
    EXPECT_GT(state().change_reads(), 150u);
}

// One change reads only the rows it touched: the slots handed back name
// exactly the changed rows, with their earlier form.
TEST_F(LedgerStateTest, AChangeReportsOnlyTheRowsItTouched) {
    const auto a = add_transaction("2024-03-15", "Expense", "Food", 500, std::string("a"), "Cash");
    const auto b = add_transaction("2024-03-14", "Income", "Salary", 9000, std::nullopt, "KPay");
    state().refresh();
    update_transaction(a, "2024-03-15", "Expense", "Food", 750, std::string("a"), "Cash");
    delete_transaction(b);
    LedgerDelta d = state().refresh();
    ASSERT_EQ(d.kind, Kind::Changed);
    ASSERT_EQ(d.changes.size(), 2u);
    EXPECT_EQ(d.changes[0].before->amount, 500);
    EXPECT_EQ(state().rows().at(d.changes[0].slot).amount, 750);
    EXPECT_EQ(d.changes[1].before->id, b);
    EXPECT_FALSE(state().rows().at(d.changes[1].slot).live);
    expect_equals_full_read("after");
    // Undo fills the same slot again.
    restore_transactions({TransactionRow{b, "2024-03-14", "Income", "Salary", "KPay", 9000, std::nullopt,
                                         std::nullopt, std::string("2024-03-14 09:00:00")}});
    d = state().refresh();
    ASSERT_EQ(d.changes.size(), 1u);
    EXPECT_EQ(d.changes[0].slot, 1u);
    EXPECT_FALSE(d.changes[0].before);
    expect_equals_full_read("undo");
}

// Another program writing the file: its changes are seen on the next
// refresh, from the change log the database keeps for every writer.
TEST_F(LedgerStateTest, ChangesByAnotherProcessAreSeenOnTheNextRefresh) {
    const auto a = add_transaction("2024-03-15", "Expense", "Food", 500, std::nullopt, "Cash");
    add_transaction("2024-03-10", "Income", "Salary", 9000, std::nullopt, "KPay");
    state().refresh();
    const std::string path = db_file().toStdString();
    auto in_child = [&](const std::string &sql) {
        pid_t pid = fork();
        if (pid == 0) {
            sqlite3 *db = nullptr;
            int rc = sqlite3_open(path.c_str(), &db);
            if (rc == SQLITE_OK) rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
            sqlite3_close(db);
            _exit(rc == SQLITE_OK ? 0 : 1);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << sql;
    };
    in_child("INSERT INTO transactions (date, type, category, wallet, amount, currency) "
             "VALUES ('2024-03-15', 'Expense', 'Rent', 'Cash', 120.5, 'THB');"
             "UPDATE transactions SET amount = 650 WHERE id = " + std::to_string(a));
    EXPECT_EQ(state().refresh().kind, Kind::Changed);
    expect_equals_full_read("insert and update");
    EXPECT_EQ(state().figures().metrics.today.expense, 650 + 120.5 * 85);

    // Only a budget: no row changes, the budgets are read again.
    in_child("INSERT INTO budgets (category, monthly_limit) VALUES ('Rent', 1000)");
    LedgerDelta d = state().refresh();
    EXPECT_EQ(d.kind, Kind::Changed);
    EXPECT_TRUE(d.changes.empty());
    expect_equals_full_read("budget");

    // A log emptied by someone else cannot account for what happened: everything is read.
    in_child("DELETE FROM transactions WHERE id = " + std::to_string(a) + "; DELETE FROM ledger_changes;"
             "INSERT INTO transactions (date, type, category, wallet, amount) VALUES ('2024-03-15', 'Income', 'Bonus', 'Cash', 1)");
    EXPECT_EQ(state().refresh().kind, Kind::Full);
    expect_equals_full_read("log emptied");
    EXPECT_EQ(state().refresh().kind, Kind::Unchanged);
}

// A file swapped under the same name (a restore) is read whole.
TEST_F(LedgerStateTest, ASwappedFileIsReadWhole) {
    add_transaction("2024-03-15", "Expense", "Food", 500, std::nullopt, "Cash");
    state().refresh();
    const QString db = db_file();
    {
        Db other(db + ".new");
        other.exec("PRAGMA journal_mode=WAL");
        migrate_database(other);
        other.exec("INSERT INTO transactions (date, type, category, wallet, amount) VALUES ('2024-03-15', 'Income', 'Bonus', 'Cash', 7)");
    }
    ASSERT_EQ(::rename((db + ".new").toLocal8Bit().constData(), db.toLocal8Bit().constData()), 0);
    QFile::remove(db + "-wal");
    QFile::remove(db + "-shm");
    EXPECT_EQ(state().refresh().kind, Kind::Full);
    expect_equals_full_read("swapped");
    EXPECT_EQ(state().figures().metrics.balance.balance, 7);
}

}  // namespace
}  // namespace korvi::testing
