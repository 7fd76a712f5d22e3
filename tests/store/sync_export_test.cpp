// The sync document: the whole local ledger, with names that only old rows
// still use recreated, empty values given their service defaults, and only
// the settings that travel.
#include "store/store_mode.h"
#include "store/sync_export.h"
#include "tests/store/ledger_fixture.h"

namespace korvi::testing {
namespace {

using Json = nlohmann::ordered_json;

// Replaces the seeded wallet and category lists with two entries each, fewer than the rows refer
// to, so the export has to add the missing names.
class SyncExportTest : public LedgerTest {
protected:
    // Short lists and rows written as an old version or a careless import
    // would leave them: NULLs, empty texts, deleted names, a bad date.
    void SetUp() override {
        LedgerTest::SetUp();
        Db db;
        // With the default lists gone, only the names inserted below and those the rows carry can
        // reach the export.
        db.exec("DELETE FROM wallets; DELETE FROM categories;");
        db.exec("INSERT INTO wallets (name, sort_order) VALUES ('Banking', 1), ('KPay', 0)");
        db.exec("INSERT INTO categories (type, name, sort_order) VALUES ('Income', 'Salary', 0), "
                "('Expense', 'Food', 0)");
        // Fixed ids let the second debt refer to transaction 3; the export treats an empty string
        // and a NULL alike as missing.
        db.exec(
            "INSERT INTO transactions (id, date, type, category, amount, note, wallet, currency, created_at) VALUES "
            "(1, '2024-03-01', 'Income', 'Salary', 500000, '', 'KPay', 'Ks', '2024-03-01 09:00:00'),"
            "(2, '2024-03-02', 'Expense', 'Old Snacks', 1500.5, 'tea', NULL, NULL, NULL),"
            "(3, '2024-03-02', 'Transfer', 'Wallet Transfer', 2000, NULL, 'Old Bank -> KPay', 'Ks', ''),"
            "(4, '2024-02-28', 'Income', 'Gift', 100, 'ဘွားဘွား', 'Banking', 'USD', '2024-02-28 18:00:00'),"
            "(5, 'not-a-date', 'Expense', '', 10, NULL, 'KPay', '', NULL),"
            "(6, '2024-03-05', 'Transfer', 'Wallet Transfer', 5, NULL, 'A -> B -> C', 'Ks', NULL)");
        // The first debt lacks currency, status, wallet and interest rate, which come out as Ks,
        // unpaid, null and 0.0; its empty note becomes null.
        db.exec(
            "INSERT INTO debts (person, direction, amount, currency, due_date, note, status, wallet, settled_tx_id, "
            "created_at, interest_rate, start_date) VALUES "
            "('Ko Aung', 'owed_to_me', 50000, NULL, '2024-04-01', '', '', NULL, NULL, '2024-03-01 10:00:00', NULL, "
            "NULL),"
            "('Ma Hla', 'i_owe', 1200.75, 'THB', '', 'rent', 'paid', 'KPay', 3, '2024-01-10 08:00:00', 2.5, "
            "'2024-01-15')");
        db.exec("INSERT INTO budgets (category, monthly_limit) VALUES ('Food', 100000)");
        // Mixes settings that travel (app_lang, dark_mode, usd_rate) with ones that stay on this
        // machine: pin_hash, device_id and win_geometry.
        db.exec(
            "INSERT OR REPLACE INTO settings (key, value) VALUES ('usd_rate', '2100'), ('pin_hash', 'abc'), "
            "('device_id', 'dev-1'), ('app_lang', 'my'), ('win_geometry', '1100x900+0+0'), ('dark_mode', '1')");
    }
};

// Wallets follow sort_order, then come names found only in rows: Old Bank from the two-name
// transfer and Cash for the row with no wallet, while the three-name transfer adds none.
// Categories gain Gift and Old Snacks but not the empty name or Wallet Transfer. Transactions run
// newest date first, then higher id; the unparsed date sorts first and passes through as is, while
// parsed dates become DD/MM/YYYY.
const char *const EXPECTED = R"json({
  "wallets": [
    {"name": "KPay", "sort_order": 0}, {"name": "Banking", "sort_order": 1},
    {"name": "Old Bank", "sort_order": 2}, {"name": "Cash", "sort_order": 3}
  ],
  "categories": [
    {"type": "Income", "name": "Salary", "sort_order": 0}, {"type": "Income", "name": "Gift", "sort_order": 1},
    {"type": "Expense", "name": "Food", "sort_order": 0}, {"type": "Expense", "name": "Old Snacks", "sort_order": 1}
  ],
  "transactions": [
    {"date": "not-a-date", "type": "Expense", "category": "", "amount": 10.0, "note": null, "wallet": "KPay",
     "currency": "Ks", "created_at": null},
    {"date": "05/03/2024", "type": "Transfer", "category": "Wallet Transfer", "amount": 5.0, "note": null,
     "wallet": "A -> B -> C", "currency": "Ks", "created_at": null},
    {"date": "02/03/2024", "type": "Transfer", "category": "Wallet Transfer", "amount": 2000.0, "note": null,
     "wallet": "Old Bank -> KPay", "currency": "Ks", "created_at": null},
    {"date": "02/03/2024", "type": "Expense", "category": "Old Snacks", "amount": 1500.5, "note": "tea",
     "wallet": "Cash", "currency": "Ks", "created_at": null},
    {"date": "01/03/2024", "type": "Income", "category": "Salary", "amount": 500000.0, "note": null,
     "wallet": "KPay", "currency": "Ks", "created_at": "2024-03-01 09:00:00"},
    {"date": "28/02/2024", "type": "Income", "category": "Gift", "amount": 100.0, "note": "ဘွားဘွား",
     "wallet": "Banking", "currency": "USD", "created_at": "2024-02-28 18:00:00"}
  ],
  "debts": [
    {"person": "Ko Aung", "direction": "owed_to_me", "amount": 50000.0, "currency": "Ks", "due_date": "01/04/2024",
     "note": null, "status": "unpaid", "wallet": null, "created_at": "2024-03-01 10:00:00", "interest_rate": 0.0,
     "start_date": null},
    {"person": "Ma Hla", "direction": "i_owe", "amount": 1200.75, "currency": "THB", "due_date": null,
     "note": "rent", "status": "paid", "wallet": "KPay", "created_at": "2024-01-10 08:00:00", "interest_rate": 2.5,
     "start_date": "15/01/2024"}
  ],
  "budgets": [{"category": "Food", "monthly_limit": 100000.0}],
  "settings": [
    {"key": "app_lang", "value": "my"}, {"key": "dark_mode", "value": "1"}, {"key": "usd_rate", "value": "2100"}
  ]
})json";

TEST_F(SyncExportTest, WholeDocumentInOrderWithRecreatedNamesAndDefaults) {
    const Json doc = build_cloud_sync_export();
    // Ordered comparison: member order is part of what the service reads.
    EXPECT_EQ(doc, Json::parse(EXPECTED)) << doc.dump(2);
    // nlohmann's equality treats 500000 and 500000.0 as equal, so the float type of whole amounts
    // is checked on its own.
    EXPECT_TRUE(doc["transactions"][4]["amount"].is_number_float());
    EXPECT_TRUE(doc["debts"][0]["interest_rate"].is_number_float());
    const std::string text = doc.dump();
    // The quoted "id" catches the row id member without matching longer keys such as device_id.
    for (const char *secret : {"pin_hash", "device_id", "settled_tx_id", "\"id\""})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
}

TEST_F(SyncExportTest, CloudModeStillExportsAndCountsTheLocalLedger) {
    // No cloud backend is installed here: any cloud-routed read would throw.
    const StoreModeProbe before = set_store_mode_probe([] { return true; });
    Json doc;
    LocalSyncCounts counts;
    EXPECT_NO_THROW(doc = build_cloud_sync_export());
    EXPECT_NO_THROW(counts = get_local_sync_counts());
    // Put back right after the calls under test, so the comparisons below run in the normal mode.
    set_store_mode_probe(before);
    EXPECT_EQ(doc, Json::parse(EXPECTED));
    // The counts are the lists as stored, lower than the document's lists.
    EXPECT_EQ(counts.wallets, 2);
    EXPECT_EQ(counts.categories, 2);
    EXPECT_EQ(counts.transactions, 6);
    EXPECT_EQ(counts.debts, 2);
    EXPECT_EQ(counts.budgets, 1);
}

}  // namespace
}  // namespace korvi::testing
