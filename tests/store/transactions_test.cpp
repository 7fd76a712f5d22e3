// Transactions: writes, the SQL filter and its in-memory twin, delete and restore.
#include <algorithm>

#include "store/db.h"
#include "store/backend.h"
#include "store/ledger.h"
#include "store/settings.h"
#include "tests/store/ledger_fixture.h"

using namespace korvi;
using korvi::testing::LedgerTest;

namespace {

// Keeps only the ids, so the order and membership of rows compare as one vector.
std::vector<std::int64_t> ids(const std::vector<TransactionRow> &rows) {
    std::vector<std::int64_t> out;
    for (const auto &r : rows) out.push_back(r.id);
    return out;
}

class TransactionsTest : public LedgerTest {
protected:
    void SetUp() override {
        // Transfers land on three different days, and notes are empty, absent or carry text the
        // keyword cases look for.
        LedgerTest::SetUp();
        // id 1..9
        add_transaction("2024-03-01", "Income", "Salary", 100000, std::string("March pay"), "KPay");
        add_transaction("2024-03-02", "Expense", "Food", 30, std::string("Lunch at Grab"), "Cash", "USD");
        add_transaction("2024-03-02", "Expense", "Food", 90000, std::string(""), "Cash");
        do_transfer("Cash", "KPay", 5000, std::string("top up"), "2024-03-03");
        do_transfer("KPay", "Banking", 7000, std::string(""), "2024-02-20");
        do_transfer("Cash", "Banking", 9000, std::nullopt, "2024-01-05");
        add_transaction("2024-02-10", "Expense", "Transport", 1200, std::nullopt, "KPay");
        add_transaction("2024-03-02", "Income", "Bonus", 10, std::string("FOOD voucher"), "Banking", "SGD");
        add_transaction("2024-03-04", "Expense", "K_Pay fees", 50, std::string("100% sure"), "Cash");
    }
};

}  // namespace

TEST_F(TransactionsTest, RowsComeNewestDayFirstThenNewestAdded) {
    // Dates descend, and within one day the higher id comes first: the three rows sharing a day
    // come out 8, 3, 2.
    EXPECT_EQ(ids(get_all_transactions()), (std::vector<std::int64_t>{9, 4, 8, 3, 2, 1, 5, 7, 6}));
    auto row = get_transaction_by_id(2);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->currency, "USD");
    EXPECT_EQ(row->note, "Lunch at Grab");
    // created_at is the fixed clock's time at insertion, not the transaction date.
    EXPECT_EQ(row->created_at, "2024-03-15 14:30:05");
    EXPECT_FALSE(get_transaction_by_id(999));
}

TEST_F(TransactionsTest, TransferIsStoredAsOneKyatRow) {
    // The transfer from Cash to KPay is a single row in kyat, with the two wallets joined by " ->
    // ".
    auto t = get_transaction_by_id(4);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->type, "Transfer");
    EXPECT_EQ(t->category, "Wallet Transfer");
    EXPECT_EQ(t->wallet, "Cash -> KPay");
    EXPECT_EQ(t->currency, "Ks");
    EXPECT_DOUBLE_EQ(t->amount, 5000);
}

TEST_F(TransactionsTest, SqlAndInMemoryFiltersAgree) {
    struct Case {
        const char *name;
        TxFilter f;
        std::vector<std::int64_t> want;
    };
    // Applies a lambda to a default TxFilter, so each case sets only the fields it tests.
    auto F = [](auto fn) {
        TxFilter f;
        fn(f);
        return f;
    };
    // Amounts are compared in kyat and inclusively: 30 USD is 132000 at the default 4400, so row 2
    // passes a 100000 minimum, as does row 1 at exactly 100000. A wallet filter matches a transfer
    // naming that wallet on either side, a category filter matches transfers only by Wallet
    // Transfer, and the keyword searches notes and categories in any case, so fOOd also finds the
    // FOOD voucher note.
    std::vector<Case> cases = {
        {"none", {}, {9, 4, 8, 3, 2, 1, 5, 7, 6}},
        {"all texts", F([](TxFilter &f) { f.wallet = "All"; f.category = "All"; f.type_filter = "All"; f.keyword = ""; }),
         {9, 4, 8, 3, 2, 1, 5, 7, 6}},
        {"date range", F([](TxFilter &f) { f.date_from = "2024-02-20"; f.date_to = "2024-03-02"; }), {8, 3, 2, 1, 5}},
        {"from only", F([](TxFilter &f) { f.date_from = "2024-03-03"; }), {9, 4}},
        {"to only", F([](TxFilter &f) { f.date_to = "2024-02-10"; }), {7, 6}},
        {"keyword note", F([](TxFilter &f) { f.keyword = "grab"; }), {2}},
        {"keyword category any case", F([](TxFilter &f) { f.keyword = "fOOd"; }), {8, 3, 2}},
        {"wallet with transfers", F([](TxFilter &f) { f.wallet = "KPay"; }), {4, 1, 5, 7}},
        {"wallet Banking", F([](TxFilter &f) { f.wallet = "Banking"; }), {8, 5, 6}},
        {"wallet is case-sensitive", F([](TxFilter &f) { f.wallet = "kpay"; }), {}},
        {"category exact", F([](TxFilter &f) { f.category = "Food"; }), {3, 2}},
        {"category never matches transfers", F([](TxFilter &f) { f.category = "Cash"; }), {}},
        {"transfer category", F([](TxFilter &f) { f.category = "Wallet Transfer"; }), {4, 5, 6}},
        {"type", F([](TxFilter &f) { f.type_filter = "Income"; }), {8, 1}},
        {"amount min in kyat", F([](TxFilter &f) { f.amount_min = 100000; }), {2, 1}},
        {"amount range", F([](TxFilter &f) { f.amount_min = 5000; f.amount_max = 33000; }), {4, 8, 5, 6}},
        {"combined", F([](TxFilter &f) { f.wallet = "Cash"; f.type_filter = "Expense"; f.date_from = "2024-03-02"; }),
         {9, 3, 2}},
    };
    // The unfiltered list feeds the in-memory filter, so the two paths must give the same ids in
    // the same order.
    auto all = get_all_transactions();
    for (const auto &c : cases) {
        EXPECT_EQ(ids(get_all_transactions(c.f)), c.want) << c.name;
        EXPECT_EQ(ids(_filter_tx_rows(all, c.f)), c.want) << c.name;
    }
}

TEST_F(TransactionsTest, AmountFilterUsesRatesInForce) {
    TxFilter f;
    f.amount_min = 100000;
    // At 3000 per USD row 2 falls below the minimum in both paths: the rate is read when
    // filtering.
    set_setting("usd_rate", "3000");  // 30 USD is now 90,000 Ks
    EXPECT_EQ(ids(get_all_transactions(f)), (std::vector<std::int64_t>{1}));
    EXPECT_EQ(ids(_filter_tx_rows(get_all_transactions(), f)), (std::vector<std::int64_t>{1}));
}

TEST_F(TransactionsTest, UpdateReplacesFieldsButKeepsIdAndEntryTime) {
    // Moving the clock shows that the update keeps the first created_at.
    set_now(2024, 4, 1);
    update_transaction(2, "2024-03-05", "Income", "Bonus", 12.5, std::nullopt, "Banking", "THB");
    auto r = get_transaction_by_id(2);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, (TransactionRow{2, "2024-03-05", "Income", "Bonus", "Banking", 12.5, std::nullopt, "THB",
                                  "2024-03-15 14:30:05"}));
    update_transaction(999, "2024-03-05", "Income", "Bonus", 1, std::nullopt, "Cash");  // silently nothing
    // No row was created for the unknown id.
    EXPECT_EQ(get_all_transactions().size(), 9u);
}

TEST_F(TransactionsTest, DeleteThenRestoreKeepsIdsAndEntryTimes) {
    auto a = *get_transaction_by_id(2), b = *get_transaction_by_id(4);
    delete_transaction(2);
    delete_transaction(4);
    EXPECT_EQ(get_all_transactions().size(), 7u);
    // Restored rows come back with their old ids and created_at values.
    restore_transactions({a, b});
    EXPECT_EQ(*get_transaction_by_id(2), a);
    EXPECT_EQ(*get_transaction_by_id(4), b);
    restore_transactions({a, b});  // already there: nothing added
    EXPECT_EQ(get_all_transactions().size(), 9u);
    // Ids are never handed out again.
    delete_transaction(9);
    // Deleting the highest id, 9, does not free it: the next row gets 10.
    EXPECT_EQ(add_transaction("2024-03-05", "Expense", "Food", 1, std::nullopt, "Cash"), 10);
}

// Typed Myanmar text is kept in Unicode whatever the keyboard's encoding, and
// the search finds it from either encoding, also in rows kept before.
TEST_F(TransactionsTest, ZawgyiTextIsKeptInUnicodeAndFoundFromEither) {
    const std::string zawgyi_rice = "\u1011\u1019\u1004\u1039\u1038", rice = "ထမင်း";
    // The ledger call converts the note before storing it, so reading it back gives the Unicode
    // text.
    const auto id = add_transaction("2024-03-05", "Expense", "Food", 3000, zawgyi_rice + " \u1031\u101B", "Cash");
    EXPECT_EQ(get_transaction_by_id(id)->note, rice + " ရေ");
    EXPECT_EQ(add_wallet("\u1031\u1004\u103C\u1021\u102D\u1010\u1039"), "ငွေအိတ်");  // a Zawgyi wallet name
    // Rows written before text was kept in one form: Zawgyi, and marks in another order.
    const auto old_zawgyi = local_backend().add_transaction("2024-03-06", "Expense", "Food", 10,
                                                            std::string("\u1031\u101B \u1011\u1019\u1004\u1039\u1038"), "Cash", "Ks");
    // Written through the local backend directly, which skips the conversion, so these rows keep
    // their text as given.
    const auto old_order = local_backend().add_transaction("2024-03-06", "Expense", "Food", 10,
                                                           std::string("\u1000\u102F\u102D"), "Cash", "Ks");  // ကို, u first
    {
        // A file from before that: its text is put in one form when it is opened.
        Db db;
        // A user_version of 0 marks the file as older, so the next init_db puts the text of stored
        // rows in one form.
        db.exec("PRAGMA user_version = 0");
    }
    init_db();
    for (const std::string &keyword : {zawgyi_rice, rice}) {
        TxFilter f;
        f.keyword = keyword;
        // Both keywords find the old row and the new one in memory; the SQL filter is only
        // required to find the new row.
        EXPECT_EQ(ids(_filter_tx_rows(get_all_transactions(), f)), (std::vector<std::int64_t>{old_zawgyi, id})) << keyword;
        const auto by_sql = ids(get_all_transactions(f));  // the database finds the rows kept in Unicode
        EXPECT_NE(std::find(by_sql.begin(), by_sql.end(), id), by_sql.end()) << keyword;
    }
    TxFilter f;
    f.keyword = "\u1000\u102D\u102F";
    // This keyword holds the old_order note's two marks swapped, and the in-memory filter still
    // finds that row alone.
    EXPECT_EQ(ids(_filter_tx_rows(get_all_transactions(), f)), std::vector<std::int64_t>{old_order});
}
