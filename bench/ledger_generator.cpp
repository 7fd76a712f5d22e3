#include "bench/ledger_generator.h"

#include <QDate>
#include <random>

#include "store/clock.h"
#include "store/db.h"
#include "store/ledger.h"
#include "store/local_backend.h"
#include "store/schema.h"
#include "store/transfer.h"

namespace korvi::bench {

void generate_ledger(int n, std::uint32_t seed) {
    std::mt19937 rng(seed);
    auto pick = [&](int k) { return static_cast<int>(rng() % static_cast<unsigned>(k)); };
    const char *wallets[] = {"Cash", "KPay", "AYAPay", "CBPay", "WavePay", "Banking"};
    const char *expense[] = {"Food", "Transport", "Rent", "Utilities", "Shopping", "Other Expense"};
    const char *income[] = {"Salary", "Bonus", "Other Income"};
    const char *currencies[] = {"Ks", "Ks", "Ks", "Ks", "Ks", "Ks", "Ks", "THB", "SGD", "USD"};
    const char *notes[] = {"", "lunch", "grab to office", "market", "phone bill", "rent March", "gift", ""};
    const QDate today = korvi::today();

    Db db;
    WriteTransaction tx(db);
    auto ins = db.prepare(
        "INSERT INTO transactions (date, type, category, amount, note, wallet, currency, created_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    for (int i = 0; i < n; ++i) {
        QDate d = today.addDays(-pick(3 * 365));
        std::string date = d.toString("yyyy-MM-dd").toStdString();
        std::string stamp = date + " 0" + std::to_string(pick(10)) + ":15:00";
        int roll = pick(100);
        if (roll < 15) {
            int a = pick(6), b = (a + 1 + pick(5)) % 6;
            ins.bind_all(date, "Transfer", "Wallet Transfer", 1000.0 * (1 + pick(100)), notes[pick(8)],
                         make_transfer_wallet(wallets[a], wallets[b]), "Ks", stamp);
        } else if (roll < 35) {
            const char *cur = currencies[pick(10)];
            double amount = std::string(cur) == "Ks" ? 10000.0 * (1 + pick(100)) : 1.0 * (1 + pick(500));
            ins.bind_all(date, "Income", income[pick(3)], amount, notes[pick(8)], wallets[pick(6)], cur, stamp);
        } else {
            const char *cur = currencies[pick(10)];
            double amount = std::string(cur) == "Ks" ? 100.0 * (1 + pick(1000)) : 0.5 * (1 + pick(200));
            ins.bind_all(date, "Expense", expense[pick(6)], amount, notes[pick(8)], wallets[pick(6)], cur, stamp);
        }
        ins.run();
        ins.reset();
    }
    tx.commit();
    for (const char *c : expense) set_budget(c, 100000.0 * (1 + pick(5)));
    for (int i = 0; i < 20; ++i)
        add_debt("Person " + std::to_string(i), i % 2 ? "i_owe" : "owed_to_me", 10000.0 * (1 + pick(50)),
                 std::string(currencies[pick(10)]), std::nullopt, std::string("loan"), static_cast<double>(pick(4)),
                 today.addDays(-pick(400)).toString("yyyy-MM-dd").toStdString());
}

std::size_t plain_read() {
    Db db;
    auto st = db.prepare(std::string("SELECT ") + TRANSACTION_COLUMNS + " FROM transactions");
    std::vector<TransactionRow> rows;
    while (st.step()) rows.push_back(read_transaction_row(st));
    return rows.size();
}

}  // namespace korvi::bench
