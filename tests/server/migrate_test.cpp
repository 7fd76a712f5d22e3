// The first upload of a sync document, its status, and the refusal of a second one.
#include "cloud_fixture.h"

namespace korvi::cloud::testing {
namespace {

// An empty subclass gives this suite its own name; the store it runs against comes from
// CloudTest's parameter.
class MigrateTest : public CloudTest {};

// The counts here (three wallets, three categories, two transactions, one debt, one budget, two
// settings) are what a successful upload must echo back under "imported".
ojson sample_document() {
    return ojson::parse(R"({
  "wallets": [{"name": "Cash", "sort_order": 0}, {"name": "KPay", "sort_order": 1}, {"name": "Old", "sort_order": 2}],
  "categories": [{"type": "Income", "name": "Salary", "sort_order": 0},
                 {"type": "Expense", "name": "Food", "sort_order": 0},
                 {"type": "Expense", "name": "Rent", "sort_order": 1}],
  "transactions": [
    {"date": "05/03/2024", "type": "Expense", "category": "Food", "amount": 2500.5, "note": null, "wallet": "Cash",
     "currency": "Ks", "created_at": "2024-03-05 12:00:00"},
    {"date": "04/03/2024", "type": "Transfer", "category": "Wallet Transfer", "amount": 1000, "note": "move",
     "wallet": "Cash -> Old", "currency": "Ks", "created_at": null}],
  "debts": [{"person": "P", "direction": "owed_to_me", "amount": 100, "currency": "USD", "due_date": "01/05/2024",
             "note": null, "status": "unpaid", "wallet": null, "created_at": "2024-01-01 08:00:00",
             "interest_rate": 0, "start_date": "01/01/2024"}],
  "budgets": [{"category": "Food", "monthly_limit": 150000}],
  "settings": [{"key": "app_lang", "value": "my"}, {"key": "usd_rate", "value": "4500"}]
})");
}

TEST_P(MigrateTest, UploadThenStatusThenARefusedSecondUpload) {
    // The whole raw body is compared, so a fresh account must answer exactly this text, key
    // spelling and spacing included.
    EXPECT_EQ(server->get(api("/migrate/status"), token).raw, R"({"has_migrated":false})");
    // A document with wrong members changes nothing.
    ojson bad = sample_document();
    // Two faults at once: the reply must list both, categories before transactions. So validation
    // collects every error rather than stopping at the first, and the status check after shows
    // that nothing was written.
    bad["transactions"][1]["amount"] = "1000";
    bad["categories"][0]["type"] = "Transfer";
    Reply refused = server->post(api("/migrate"), bad, token);
    EXPECT_EQ(refused.status, 422);
    EXPECT_EQ(refused.body["detail"],
              (ojson{"categories[0].type: must be Income or Expense", "transactions[1].amount: must be a number"}));
    EXPECT_EQ(server->get(api("/migrate/status"), token).body["has_migrated"], false);

    Reply up = server->post(api("/migrate"), sample_document(), token);
    ASSERT_EQ(up.status, 200) << up.raw;
    // dump() keeps the key order, so the reply must also list the tables in this order.
    EXPECT_EQ(up.body["imported"].dump(),
              R"({"wallets":3,"categories":3,"transactions":2,"debts":1,"budgets":1,"settings":2})");
    EXPECT_EQ(server->get(api("/migrate/status"), token).raw, R"({"has_migrated":true})");

    // Wallets come back in their uploaded order, which is also their sort_order.
    std::vector<std::string> wallets;
    for (auto &w : server->get(api("/wallets"), token).body) wallets.push_back(w["name"]);
    EXPECT_EQ(wallets, (std::vector<std::string>{"Cash", "KPay", "Old"}));
    // Newest date first: 05/03/2024 sorts before 04/03/2024, so txs[0] is the Food expense and
    // txs[1] the transfer. Dates stay in DD/MM/YYYY and created_at stays as uploaded.
    ojson txs = server->get(api("/transactions?limit=500&offset=0"), token).body;
    ASSERT_EQ(txs.size(), 2u);
    EXPECT_EQ(txs[0]["date"], "05/03/2024");
    EXPECT_EQ(txs[0]["created_at"], "2024-03-05 12:00:00");
    EXPECT_EQ(txs[1]["wallet"], "Cash -> Old");
    ojson debts = server->get(api("/debts"), token).body;
    ASSERT_EQ(debts.size(), 1u);
    EXPECT_EQ(debts[0]["due_date"], "01/05/2024");
    // An uploaded debt carries no link to a settling transaction.
    EXPECT_EQ(debts[0]["settled_tx_id"], nullptr);
    // Budgets come back keyed by category name, with the integer limit written as a float.
    EXPECT_EQ(server->get(api("/budgets"), token).raw, R"({"Food":150000.0})");

    // A raw snapshot taken before the second upload lets the refusal be checked to leave the
    // transactions byte for byte unchanged.
    const std::string before = server->get(api("/transactions?limit=500&offset=0"), token).raw;
    Reply second = server->post(api("/migrate"), sample_document(), token);
    EXPECT_EQ(second.status, 409);
    EXPECT_FALSE(second.detail_text().empty());
    EXPECT_EQ(server->get(api("/transactions?limit=500&offset=0"), token).raw, before);
    EXPECT_EQ(server->get(api("/wallets"), token).body.size(), 3u);
}

TEST_P(MigrateTest, AnAccountThatAlreadyHoldsDataCountsAsMigrated) {
    // Any existing data, here one wallet, makes the account count as migrated, and an upload is
    // then refused with 409, just as after a real upload.
    ASSERT_EQ(server->post(api("/wallets"), {{"name", "Cash"}}, token).status, 201);
    EXPECT_EQ(server->get(api("/migrate/status"), token).body["has_migrated"], true);
    EXPECT_EQ(server->post(api("/migrate"), sample_document(), token).status, 409);
}

KORVI_BOTH_STORES(MigrateTest);

}  // namespace
}  // namespace korvi::cloud::testing
