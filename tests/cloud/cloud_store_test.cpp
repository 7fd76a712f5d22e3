// The store operations in cloud mode against a real korvi-cloud: every
// operation's request and mapping, paging, the shared transaction cache, the
// fallback to the local ledger when the session dies, and the network failing.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "cloud/defer_network.h"
#include "cloud/tx_page.h"
#include "store/ledger.h"
#include "store/local_backend.h"
#include "store/settings.h"
#include "store/store_error.h"
#include "tests/cloud/cloud_client_fixture.h"
#include "ui/main/dashboard_snapshot.h"

using namespace korvi;
using korvi::cloud::testing::api;
using korvi::testing::CloudClientTest;

namespace {

// Written with the query's keys and no values, as the server log shows them, so every page of a
// listing matches this one prefix whatever its offset; requests() counts page fetches by it.
const char *const PAGE_REQUEST = "GET /korviwallet/api/transactions?limit&offset ";

// The message of what `fn` throws ("" when nothing), and whether it was the
// session error.
template <class Fn>
std::pair<std::string, bool> thrown_by(Fn fn) {
    // The session error is caught before std::exception so it comes back flagged true; any other
    // std::exception comes back false, and a throw of any other type escapes and fails the test.
    try {
        fn();
    } catch (const CloudSessionExpired &e) {
        return {e.what(), true};
    } catch (const std::exception &e) {
        return {e.what(), false};
    }
    // Nothing thrown gives an empty message and false, so a case expecting an error compares
    // unequal instead of passing silently.
    return {"", false};
}

// Sets one optional string field through a pointer to member and leaves the rest default;
// filter_by(&TxFilter::wallet, "KPay") gives a filter on that wallet only.
TxFilter filter_by(std::optional<std::string> TxFilter::*field, const char *value) {
    TxFilter f;
    f.*field = value;
    return f;
}

// Any range of key and value pairs becomes a sorted map, so comparisons ignore the order the store
// returns entries in; a repeated key keeps its last value.
template <class Pairs>
std::map<std::string, double> as_map(const Pairs &pairs) {
    std::map<std::string, double> out;
    for (const auto &[k, v] : pairs) out[k] = v;
    return out;
}

// Dates in day/month/year ("05/03/2024") become ISO ("2024-03-05"), an ISO date-time keeps only
// its date, and an unreadable date is kept as given. A null amount becomes 0, a numeric string
// ("12.5") is read as a number, a missing or empty currency becomes "Ks", and null or missing note
// and created_at become nullopt.
TEST(CloudRecords, ServiceRecordsMapToTheStoreRecords) {
    struct Case {
        Json tx;
        TransactionRow row;
    };
    const Case cases[] = {
        {Json{{"id", 7}, {"date", "05/03/2024"}, {"type", "Expense"}, {"category", "Food"}, {"wallet", "Cash"},
              {"amount", 1500.5}, {"note", "rice"}, {"currency", "USD"}, {"created_at", "2024-03-05 01:02:03"}},
         {7, "2024-03-05", "Expense", "Food", "Cash", 1500.5, "rice", "USD", "2024-03-05 01:02:03"}},
        {Json{{"id", 8}, {"date", "2024-03-06T10:00:00"}, {"type", "Income"}, {"amount", nullptr}, {"note", nullptr}},
         {8, "2024-03-06", "Income", "", "", 0.0, std::nullopt, "Ks", std::nullopt}},
        {Json{{"id", 9}, {"date", "someday"}, {"amount", "12.5"}, {"currency", ""}},
         {9, "someday", "", "", "", 12.5, std::nullopt, "Ks", std::nullopt}},
    };
    // The dump is printed on failure so the failing input can be told apart.
    for (const auto &c : cases) EXPECT_EQ(_cloud_tx_row_tuple(c.tx), c.row) << c.tx.dump();

    // The same date rule holds for debts: "01/07/2024" due becomes "2024-07-01", "not a date" as
    // start is kept, and a null note is nullopt.
    const DebtRecord d = _debt_dict_to_tuple(Json{{"id", 3}, {"person", "Ko Aung"}, {"direction", "i_owe"},
                                                  {"amount", 2000}, {"currency", "THB"}, {"due_date", "01/07/2024"},
                                                  {"note", nullptr}, {"status", "paid"}, {"wallet", "Cash"},
                                                  {"settled_tx_id", 12}, {"created_at", "2024-06-01 00:00:00"},
                                                  {"interest_rate", 1.5}, {"start_date", "not a date"}});
    EXPECT_EQ(d, (DebtRecord{3, "Ko Aung", "i_owe", 2000, "THB", "2024-07-01", std::nullopt, "paid", "Cash", 12,
                             "2024-06-01 00:00:00", 1.5, "not a date"}));
}

// A page is read without the document when it can be, with the same rows.
TEST(CloudRecords, PagesReadStraightIntoRowsAsTheRecordsMap) {
    // Each page starts with this row already present, which checks that read_tx_page appends after
    // existing rows rather than replacing them.
    TransactionRow marker;  // a row already read from an earlier page
    marker.id = 99;
    const std::string pages[] = {
        R"([])",
        R"([{"id":1,"date":"05/03/2024","type":"Expense","category":"Food","wallet":"Cash","amount":15,)"
        R"("note":null,"currency":"THB","created_at":"2024-03-05 01:02:03","extra":[1,{"x":2}]}])",
        R"([{"id":2,"amount":null,"currency":"","date":"x","note":"n"},{"date":"2024-01-02","amount":7}])",
        R"([{"id":"3","amount":"2.5","type":5,"wallet":true,"id":4}])",  // unusual values: the document reads them
        R"([{"id":5.0,"amount":1e2,"created_at":null}, 7])",
    };
    for (const auto &body : pages) {
        std::vector<TransactionRow> want(1, marker);
        // The expected rows come from the full JSON document mapped by _cloud_tx_row_tuple, so
        // whatever it makes of odd input (a repeated "id", strings for numbers, a bare 7 in the
        // list) is what the direct reader must give too.
        for (const Json &tx : Json::parse(body)) want.push_back(_cloud_tx_row_tuple(tx));
        std::vector<TransactionRow> got(1, marker);
        std::size_t count = 0;
        EXPECT_EQ(read_tx_page(body, got, count), TxPageRead::rows) << body;
        EXPECT_EQ(got, want) << body;
        // count holds only the rows this page added, so the marker is subtracted.
        EXPECT_EQ(count, want.size() - 1) << body;
    }
    struct Bad {
        std::string body;
        TxPageRead read;
    };
    // Well-formed JSON that is not an array ("{}", an error object, or an empty body) is
    // not_a_list; a cut-off array, plain text or a lone 0xFF byte that is not valid UTF-8 is
    // not_json.
    for (const auto &b : {Bad{"", TxPageRead::not_a_list}, Bad{"{}", TxPageRead::not_a_list},
                          Bad{R"({"detail":"x"})", TxPageRead::not_a_list}, Bad{"nope", TxPageRead::not_json},
                          Bad{R"([{"id":1},)", TxPageRead::not_json}, Bad{"[{\"note\":\"\xff\"}]", TxPageRead::not_json}}) {
        std::vector<TransactionRow> rows(1, marker);
        std::size_t count = 0;
        EXPECT_EQ(read_tx_page(b.body, rows, count), b.read) << b.body;
        EXPECT_EQ(rows.size(), 1u) << b.body;  // nothing half-read is kept
    }
}

// Bodies are compared as dumped text, so member order and number form count: the date goes out as
// dd/mm/yyyy ("5/3/2024" becomes "05/03/2024"), amounts always as doubles (10 becomes 10.0), an
// empty currency as "Ks" and an empty note as null.
TEST(CloudRecords, BodiesKeepTheirMemberOrderAndSendOnlyWhatIsGiven) {
    EXPECT_EQ(_cloud_tx_body("2024-03-05", "Expense", "Food", 1500.5, "Cash", "", "").dump(),
              R"({"date":"05/03/2024","type":"Expense","category":"Food","amount":1500.5,"wallet":"Cash",)"
              R"("currency":"Ks","note":null})");
    EXPECT_EQ(_cloud_tx_body("5/3/2024", "Income", "Salary", 10, "KPay", "USD", "June").dump(),
              R"({"date":"05/03/2024","type":"Income","category":"Salary","amount":10.0,"wallet":"KPay",)"
              R"("currency":"USD","note":"June"})");
    // The person is trimmed, an absent or empty due date is sent as null, and start_date is left
    // out of the body entirely when not given.
    EXPECT_EQ(_cloud_debt_body(" Ma Hla ", "owed_to_me", 5000, std::nullopt, "", "", 0, std::nullopt).dump(),
              R"({"person":"Ma Hla","direction":"owed_to_me","amount":5000.0,"currency":"Ks","due_date":null,)"
              R"("note":null,"interest_rate":0.0})");
    EXPECT_EQ(_cloud_debt_body("A", "i_owe", 1, "THB", "2024-07-01", "n", 2, "2024-06-01").dump(),
              R"({"person":"A","direction":"i_owe","amount":1.0,"currency":"THB","due_date":"01/07/2024",)"
              R"("note":"n","interest_rate":2.0,"start_date":"01/06/2024"})");
    struct Case {
        DebtUpdate update;
        const char *body;
    };
    // Only the fields set in the update are sent: an empty note is kept as "", while an empty
    // due_date becomes null, and a zero interest rate is still sent.
    const Case cases[] = {
        {{.note = ""}, R"({"note":""})"},
        {{}, "{}"},
        {{.person = " B ", .amount = 3, .due_date = "", .note = "x", .interest_rate = 0, .start_date = "2024-01-02"},
         R"({"person":"B","amount":3.0,"due_date":null,"note":"x","interest_rate":0.0,"start_date":"02/01/2024"})"},
    };
    for (const auto &c : cases) EXPECT_EQ(_cloud_debt_update_body(c.update).dump(), c.body);
}

// ---- against korvi-cloud ----

using CloudStore = CloudClientTest;

TEST_P(CloudStore, ListsAreChangedThroughTheService) {
    sign_in();
    // Names are trimmed before sending, so " Cash" is stored and returned as "Cash".
    for (const char *w : {"Cash", "KPay", "Piggy"}) EXPECT_EQ(add_wallet(std::string(" ") + w), w);
    EXPECT_EQ(add_custom_category("Expense", "Food"), "Food");
    EXPECT_EQ(add_custom_category("Expense", "Snacks"), "Snacks");
    EXPECT_EQ(add_custom_category("Income", "Salary"), "Salary");
    EXPECT_EQ(get_wallets(), (std::vector<std::string>{"Cash", "KPay", "Piggy"}));
    EXPECT_EQ(get_categories_for_type("Expense"), (std::vector<std::string>{"Food", "Snacks"}));
    EXPECT_EQ(get_categories_for_type("Income"), (std::vector<std::string>{"Salary"}));

    EXPECT_EQ(rename_wallet("Piggy", "Jar"), "Jar");
    EXPECT_EQ(rename_category("Expense", "Snacks", "Treats"), "Treats");
    EXPECT_EQ(get_wallets(), (std::vector<std::string>{"Cash", "KPay", "Jar"}));
    EXPECT_EQ(get_categories_for_type("Expense"), (std::vector<std::string>{"Food", "Treats"}));

    // Refusals: the service's with the operation's prefix, the store's own
    // before any request.
    const int puts_before = requests("PUT ");
    const int deletes_before = requests("DELETE ");
    const int posts_before = requests("POST /korviwallet/api/wallets ");
    struct Case {
        const char *what;
        std::function<void()> op;
        const char *message;
    };
    // The first three are refusals from the service with the operation's prefix added; the rest
    // are the store's own checks, and reorder is refused outright in cloud mode.
    const Case cases[] = {
        {"duplicate wallet", [] { add_wallet("Cash"); }, "Cannot add wallet: Wallet already exists"},
        {"duplicate category", [] { add_custom_category("Expense", "Food"); },
         "Cannot add category: Category already exists"},
        {"rename onto another", [] { rename_wallet("Jar", "Cash"); }, "Cannot rename wallet: Wallet already exists"},
        {"arrow in a wallet", [] { add_wallet("a->b"); }, "Wallet name cannot contain '->' (used for transfers)"},
        {"empty category", [] { add_custom_category("Expense", "  "); }, "Category name is empty"},
        {"bad type", [] { add_custom_category("Gift", "X"); }, "Invalid type"},
        {"unknown category", [] { rename_category("Expense", "Nope", "X"); }, "Category not found"},
        {"unknown wallet", [] { rename_wallet("Nope", "X"); }, "Wallet not found"},
        {"delete unknown", [] { delete_wallet("Nope"); }, "Wallet not found"},
        {"the only category", [] { delete_category("Income", "Salary"); }, "Keep at least one category"},
        {"reorder categories", [] { reorder_categories("Expense", {"Treats", "Food"}); },
         "Reorder isn't available in cloud sync mode."},
        {"reorder wallets", [] { reorder_wallets({"Jar"}); }, "Reorder isn't available in cloud sync mode."},
    };
    // Every refusal must be a plain error, never the session error.
    for (const auto &c : cases) EXPECT_EQ(thrown_by(c.op), std::make_pair(std::string(c.message), false)) << c.what;
    EXPECT_EQ(rename_category("Expense", "Food", "Food"), "Food");  // its own name: nothing to send
    EXPECT_EQ(requests("PUT "), puts_before + 1);                     // only the refused rename onto "Cash"
    EXPECT_EQ(requests("DELETE "), deletes_before);
    EXPECT_EQ(requests("POST /korviwallet/api/wallets "), posts_before + 1);  // only the duplicate

    delete_wallet("Jar");
    delete_wallet("KPay");
    // The last wallet is refused by the store, so this attempt adds no DELETE to the count below.
    EXPECT_EQ(thrown_by([] { delete_wallet("Cash"); }).first, "Keep at least one wallet");
    // Only Jar and KPay reached the service; the earlier unknown-wallet delete and the last-wallet
    // refusal sent nothing.
    EXPECT_EQ(requests("DELETE /korviwallet/api/wallets/"), 2);
    delete_category("Expense", "Treats");
    EXPECT_EQ(get_wallets(), std::vector<std::string>{"Cash"});
    EXPECT_EQ(get_categories_for_type("Expense"), std::vector<std::string>{"Food"});
}

TEST_P(CloudStore, TransactionsDebtsAndBudgetsRoundTrip) {
    sign_in();
    add_wallet("Cash");
    add_wallet("KPay");
    const std::int64_t id = add_transaction("2024-06-14", "Expense", "Food", 1500, "rice", "Cash");
    ASSERT_GT(id, 0);
    const auto row = get_transaction_by_id(id);
    ASSERT_TRUE(row);
    // The entry time is the one the server fixture fixes, and a transaction added without a
    // currency comes back as "Ks".
    EXPECT_EQ(*row, (TransactionRow{id, "2024-06-14", "Expense", "Food", "Cash", 1500, "rice", "Ks",
                                    std::string(cloud::testing::FIXED_NOW)}));
    // Passing nullopt as the note clears it, as the next read shows.
    update_transaction(id, "2024-06-13", "Expense", "Transport", 2000, std::nullopt, "KPay", "USD");
    EXPECT_EQ(*get_transaction_by_id(id),
              (TransactionRow{id, "2024-06-13", "Expense", "Transport", "KPay", 2000, std::nullopt, "USD",
                              std::string(cloud::testing::FIXED_NOW)}));
    do_transfer("Cash", "KPay", 700, "top up", "2024-06-15");
    add_transaction("2024-06-15", "Income", "Salary", 90000, std::nullopt, "Cash");
    EXPECT_EQ(count_wallet_usage("KPay"), 2);  // the expense and one end of the transfer
    EXPECT_EQ(count_category_usage("Expense", "Transport"), 1);
    EXPECT_EQ(get_all_transactions(filter_by(&TxFilter::wallet, "KPay")).size(), 2u);
    // A transfer is one row whose wallet field names both ends as "Cash -> KPay".
    EXPECT_EQ(get_all_transactions(filter_by(&TxFilter::type_filter, "Transfer")).front().wallet, "Cash -> KPay");
    // An unknown id gives an empty result, not an error.
    EXPECT_FALSE(get_transaction_by_id(id + 1000));

    // Undoing a delete adds the rows again with new ids and entry times.
    const std::vector<TransactionRow> deleted = get_all_transactions(filter_by(&TxFilter::type_filter, "Expense"));
    // Kept before deleting so the undo can send the same rows back.
    for (const auto &r : deleted) delete_transaction(r.id);
    EXPECT_TRUE(get_all_transactions(filter_by(&TxFilter::type_filter, "Expense")).empty());
    restore_transactions(deleted);
    const auto restored = get_all_transactions(filter_by(&TxFilter::type_filter, "Expense"));
    ASSERT_EQ(restored.size(), 1u);
    EXPECT_NE(restored[0].id, id);
    EXPECT_EQ(restored[0].amount, 2000);
    EXPECT_EQ(restored[0].currency, "USD");
    // The original id no longer exists after the delete and restore, so the service refuses the
    // update and the store adds its own prefix.
    EXPECT_EQ(thrown_by([&] { update_transaction(id, "2024-06-13", "Expense", "X", 1, std::nullopt, "Cash"); }).first,
              "cloud update_transaction failed: Transaction not found");

    // Debts: no start date sent, so the service takes its own day.
    const std::int64_t debt = add_debt(" Ma Hla ", "owed_to_me", 10000, std::nullopt, "2024-07-01", "", 2.0);
    auto debts = get_debts();
    ASSERT_EQ(debts.size(), 1u);
    EXPECT_EQ(debts[0].id, debt);
    EXPECT_EQ(debts[0].person, "Ma Hla");
    EXPECT_EQ(debts[0].due_date, "2024-07-01");
    // No start date was sent, so this is the service's day, 2024-06-15.
    EXPECT_EQ(debts[0].start_date, "2024-06-15");
    EXPECT_EQ(debts[0].note, std::nullopt);
    update_debt(debt, {.note = "for the shop"});
    const int puts = requests("PUT /korviwallet/api/debts/");
    // An update with no fields sends no request, as the unchanged PUT count below shows, and
    // neither do the three refused updates after it.
    update_debt(debt, {});
    EXPECT_EQ(thrown_by([&] { update_debt(debt, {.person = "  "}); }).first, "Person name is empty");
    EXPECT_EQ(thrown_by([&] { update_debt(debt, {.amount = 0}); }).first, "Amount must be greater than 0");
    EXPECT_EQ(thrown_by([&] { update_debt(debt, {.interest_rate = -1}); }).first, "Interest rate cannot be negative");
    EXPECT_EQ(requests("PUT /korviwallet/api/debts/"), puts);  // none of these asked the service
    // Filtered by direction and status; the unpaid debt still carries the note set above and its
    // full amount.
    debts = get_debts(std::string("owed_to_me"), std::string("unpaid"));
    ASSERT_EQ(debts.size(), 1u);
    EXPECT_EQ(debts[0].note, "for the shop");
    EXPECT_EQ(debts[0].amount, 10000);
    EXPECT_TRUE(get_debts(std::string("i_owe")).empty());
    EXPECT_EQ(get_debt_totals(), std::make_pair(10000.0, 0.0));  // no month has passed yet

    const std::size_t before = get_all_transactions().size();
    // Settling adds a repayment transaction, and the very next read must see it, so the cached
    // rows cannot be reused after this call.
    settle_debt(debt, "Cash", "2024-06-15");
    EXPECT_EQ(get_all_transactions().size(), before + 1);  // the repayment shows at once
    EXPECT_EQ(get_debts()[0].status, "paid");
    // A second settle is refused by the service with the store's prefix.
    EXPECT_EQ(thrown_by([&] { settle_debt(debt, "Cash", "2024-06-15"); }).first,
              "Cannot settle debt: Debt already settled");
    const std::int64_t other = add_debt("Ko Ko", "i_owe", 300, "THB");
    delete_debt(other);
    EXPECT_EQ(thrown_by([&] { delete_debt(other); }).first, "Cannot delete debt: Debt not found");

    // The category is trimmed, so the budget is stored under "Food".
    set_budget(" Food ", 1500.5);
    set_budget("Transport", 20000);
    EXPECT_EQ(as_map(get_budgets()), (std::map<std::string, double>{{"Food", 1500.5}, {"Transport", 20000}}));
    // Only the prefix is checked; the rest of the message is the service's.
    EXPECT_EQ(thrown_by([] { set_budget("Food", -5); }).first.rfind("Cannot set budget: ", 0), 0u);
}

// The same entries locally and in the cloud give the same figures.
TEST_P(CloudStore, FiguresFromCloudRowsMatchTheLocalLedger) {
    // Set before either run, so the local and the cloud figures convert the USD rows with the same
    // rate.
    set_setting("usd_rate", "2100");
    // Dates straddle this month, last month and last year around the fixed clock's 2024-06-15, so
    // every period figure has rows on both sides of its edge.
    auto enter = [] {
        add_transaction("2024-06-15", "Income", "Salary", 500000, std::nullopt, "Cash");
        add_transaction("2024-06-15", "Expense", "Food", 12000, "lunch", "Cash");
        add_transaction("2024-06-10", "Expense", "Rent", 150000, std::nullopt, "KPay");
        add_transaction("2024-06-02", "Expense", "Food", 10, std::nullopt, "KPay", "USD");
        add_transaction("2024-05-20", "Expense", "Transport", 8000, std::nullopt, "Cash");
        add_transaction("2024-05-03", "Income", "Bonus", 70000, std::nullopt, "KPay");
        add_transaction("2023-12-31", "Expense", "Food", 4000, std::nullopt, "Cash");
        do_transfer("Cash", "KPay", 25000, std::nullopt, "2024-06-12");
        add_debt("Ma Hla", "owed_to_me", 100000, std::nullopt, std::nullopt, std::nullopt, 2.0, "2024-03-15");
        add_debt("Ko Ko", "i_owe", 20, "USD", std::nullopt, std::nullopt, 0.0, "2024-06-01");
    };
    struct Figures {
        Totals balance, today;
        double month_income;
        std::map<std::string, double> categories, month_categories, wallets, month_expense;
        std::vector<MonthlyTotal> monthly;
        MonthComparison comparison;
        YearlyData year;
        std::pair<double, double> debts;
        std::int64_t usage;
    };
    // Each figure is gathered in field order from whichever store the session selects.
    auto figures = [] {
        Figures f{get_balance(), get_today_totals(), get_month_income(), as_map(get_category_totals("Expense")),
                  as_map(get_month_category_totals("2024-06", "Expense")), as_map(get_wallet_balances()),
                  as_map(get_current_month_expense_by_category()), get_monthly_totals(), get_month_comparison(),
                  get_yearly_data(2024), get_debt_totals(), count_wallet_usage("KPay")};
        return f;
    };
    // Not signed in yet, so this first run writes to and reads from the local ledger.
    enter();
    const Figures local = figures();
    sign_in();
    // The cloud account has no wallets of its own, so the two used by the entries are added first.
    add_wallet("Cash");
    add_wallet("KPay");
    enter();
    const Figures cloud = figures();
    EXPECT_EQ(cloud.balance, local.balance);
    EXPECT_EQ(cloud.today, local.today);
    EXPECT_EQ(cloud.month_income, local.month_income);
    EXPECT_EQ(cloud.categories, local.categories);
    EXPECT_EQ(cloud.month_categories, local.month_categories);
    EXPECT_EQ(cloud.month_expense, local.month_expense);
    EXPECT_EQ(cloud.monthly, local.monthly);
    EXPECT_EQ(cloud.comparison, local.comparison);
    EXPECT_EQ(cloud.year, local.year);
    EXPECT_EQ(cloud.debts, local.debts);
    EXPECT_EQ(cloud.usage, local.usage);
    EXPECT_EQ(cloud.wallets.at("Cash"), local.wallets.at("Cash"));
    EXPECT_EQ(cloud.wallets.at("KPay"), local.wallets.at("KPay"));
    // Rent's 150000 in June outweighs June's Food rows, so the comparison names Rent.
    EXPECT_EQ(local.comparison.top_category, "Rent");

    // The dashboard snapshot paints the same figures.
    const DashboardSnapshotRecord s = fetch_dashboard_snapshot(filter_by(&TxFilter::type_filter, "Expense"));
    EXPECT_EQ(s.mode, "cloud");
    EXPECT_EQ(s.balance, local.balance);
    EXPECT_EQ(s.all_tx_rows.size(), 8u);
    ASSERT_EQ(s.tx_rows.size(), 5u);
    EXPECT_EQ(s.tx_rows.front().date, "2024-06-15");  // newest first
    EXPECT_EQ(s.tx_rows.back().date, "2023-12-31");
    EXPECT_EQ(s.debt_totals, local.debts);
    EXPECT_EQ(s.wallets, (std::vector<std::string>{"Cash", "KPay"}));
}

TEST_P(CloudStore, TransactionsArePagedByFiveHundred) {
    struct Case {
        int count, requests;
    };
    // A page shorter than 500 ends the listing, so 499 rows take one request while exactly 500
    // take a second, empty one, and 1000 take three.
    for (const Case c : {Case{0, 1}, Case{499, 1}, Case{500, 2}, Case{1000, 3}}) {
        // A new user for each case, so the account holds only this case's rows.
        const std::string email = "pages" + std::to_string(c.count) + "@example.com";
        cloud::testing::add_user(*db, email, "pages-pass");
        const std::string t = server->login(email, "pages-pass");
        Json txs = Json::array();
        for (int i = 0; i < c.count; ++i)
            txs.push_back({{"date", "01/06/2024"}, {"type", "Expense"}, {"category", "Food"}, {"amount", i + 1},
                           {"note", nullptr}, {"wallet", "Cash"}, {"currency", "Ks"}, {"created_at", nullptr}});
        if (c.count) {
            // The rows are loaded in one migrate call rather than one add per row.
            ASSERT_EQ(server->post(api("/migrate"), {{"transactions", txs}}, t).status, 200);
        }
        // The session is switched to this user's token, not alice's.
        save_cloud_session(email, t, true);
        const int before = requests(PAGE_REQUEST);
        const auto rows = get_all_transactions();
        EXPECT_EQ(rows.size(), static_cast<std::size_t>(c.count));
        EXPECT_EQ(requests(PAGE_REQUEST) - before, c.requests) << c.count << " transactions";
    }
}

TEST_P(CloudStore, RowsAreSharedForEightSecondsAndFetchedAgainAfterChanges) {
    sign_in();
    add_wallet("Cash");
    add_transaction("2024-06-15", "Expense", "Food", 100, std::nullopt, "Cash");
    // Counting page requests in the server log counts how often the rows were fetched rather than
    // taken from the cache.
    auto fetches = [&] { return requests(PAGE_REQUEST); };
    const int start = fetches();
    struct Step {
        const char *what;
        std::function<void()> action;
        int new_fetches;
    };
    // Cache age is read from the hand-driven clock: 7.5 s after the fetch the rows are reused, at
    // exactly 8 s they are fetched again. A new row or a renamed wallet empties the cache, an
    // added wallet or a budget does not, and each dashboard refresh fetches regardless, leaving
    // its rows for later reads.
    const Step steps[] = {
        {"first read", [] { get_all_transactions(); }, 1},
        {"figures and counts share it", [] { get_balance(), get_wallet_balances(), count_wallet_usage("Cash"); }, 0},
        {"7.5 s later", [] { advance_cache_clock(7.5), get_all_transactions(); }, 0},
        {"8 s after the fetch", [] { advance_cache_clock(0.5), get_today_totals(); }, 1},
        {"after an added row", [] { add_transaction("2024-06-15", "Income", "Pay", 5, std::nullopt, "Cash"), get_balance(); }, 1},
        {"a wallet added leaves it", [] { add_wallet("KPay"), get_balance(); }, 0},
        {"a wallet renamed empties it", [] { rename_wallet("KPay", "Wave"), get_balance(); }, 1},
        {"a budget leaves it", [] { set_budget("Food", 10), get_balance(); }, 0},
        {"every dashboard refresh fetches", [] { fetch_dashboard_snapshot({}), fetch_dashboard_snapshot({}); }, 2},
        {"the refreshed rows are shared", [] { get_month_comparison(); }, 0},
        {"signing in again empties it", [this] { sign_in(), get_balance(); }, 1},
    };
    // Starts from the fetches already made by the setup above.
    int expected = start;
    for (const auto &s : steps) {
        s.action();
        expected += s.new_fetches;
        EXPECT_EQ(fetches(), expected) << s.what;
    }
    // Rows of another token are never handed out.
    const auto cached = cached_cloud_tx_rows(token);
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached_cloud_tx_rows("another"), nullptr);
    EXPECT_EQ(cached->size(), 2u);
    // The fetch hands back the very cached object, so both pointers are equal.
    EXPECT_EQ(_cloud_fetch_all_transaction_rows(token).get(), cached.get());  // shared, not copied
}

TEST_P(CloudStore, ADeadSessionFallsBackToTheLocalLedgerWithOneNotice) {
    // Written before signing in, so this row exists only in the local ledger.
    add_transaction("2024-06-15", "Income", "Salary", 1000, std::nullopt, "Cash");  // local only
    const Totals local_balance = get_balance();
    const auto local_income = get_categories_for_type("Income");
    sign_in();
    add_wallet("Cloud wallet");
    add_transaction("2024-06-15", "Income", "Salary", 777, std::nullopt, "Cloud wallet");
    // Removing the account through the service's command line makes alice's token dead.
    ASSERT_EQ(cloud::testing::run_cli({"user", "remove", "alice@example.com", "--db", db->url()}), 0);

    // A refresh finds it before the data requests and paints the local ledger.
    DashboardSnapshotRecord s = fetch_dashboard_snapshot(filter_by(&TxFilter::keyword, "x"));
    EXPECT_EQ(s.mode, "local_fallback");
    EXPECT_EQ(s.filter_args.keyword, "x");
    EXPECT_FALSE(load_cloud_session());
    // The notice is given once: reading it consumes it, so the second read is false.
    EXPECT_TRUE(consume_session_expired_notice());
    EXPECT_FALSE(consume_session_expired_notice());

    // Each of the reads, and a figure made from them, answers locally.
    const std::string dead = token;
    struct Read {
        const char *what;
        std::function<bool()> local_answer;
    };
    const Read reads[] = {
        {"categories", [&] { return get_categories_for_type("Income") == local_income; }},
        {"wallets", [&] { return get_wallets() == local_backend().get_wallets(); }},
        {"transactions", [&] { return get_all_transactions().size() == 1; }},
        {"debts", [&] { return get_debts().empty(); }},
        {"budgets", [&] { return get_budgets().empty(); }},
        {"balance", [&] { return get_balance() == local_balance; }},
        {"usage", [&] { return count_wallet_usage("Cash") == 1; }},
    };
    // The dead session is saved again each time, so every read meets it on its own, answers from
    // the local ledger, clears the session and leaves exactly one notice.
    for (const auto &r : reads) {
        save_cloud_session("alice@example.com", dead, true);
        EXPECT_TRUE(r.local_answer()) << r.what;
        EXPECT_FALSE(load_cloud_session()) << r.what;
        EXPECT_TRUE(consume_session_expired_notice()) << r.what;
    }

    // Changes do not fall back: they report the dead session.
    const std::string expired = "Session expired or this cloud account no longer exists.\nPlease sign in again. "
                                "Switched to local-only mode.";
    struct Change {
        const char *what;
        std::function<void()> op;
        std::pair<std::string, bool> error;
    };
    const TransactionRow row{1, "2024-06-15", "Expense", "Food", "Cash", 5, std::nullopt, "Ks", std::nullopt};
    // Transaction writes report the dead session inside a plain error; restore goes through add,
    // so it carries add's message. Fetching one row, and the other changes, throw the session
    // error with the sign-in message instead.
    const Change changes[] = {
        {"add", [] { add_transaction("2024-06-15", "Expense", "Food", 5, std::nullopt, "Cash"); },
         {"cloud add_transaction failed: SESSION_EXPIRED", false}},
        {"update", [] { update_transaction(1, "2024-06-15", "Expense", "Food", 5, std::nullopt, "Cash"); },
         {"cloud update_transaction failed: SESSION_EXPIRED", false}},
        {"delete", [] { delete_transaction(1); }, {"cloud delete_transaction failed: SESSION_EXPIRED", false}},
        {"restore", [&] { restore_transactions({row}); }, {"cloud add_transaction failed: SESSION_EXPIRED", false}},
        {"one row", [] { get_transaction_by_id(1); }, {expired, true}},
        {"wallet", [] { add_wallet("New"); }, {expired, true}},
        {"debt", [] { delete_debt(1); }, {expired, true}},
        {"budget", [] { set_budget("Food", 5); }, {expired, true}},
    };
    for (const auto &c : changes) {
        save_cloud_session("alice@example.com", dead, true);
        // The session must be dropped after each change as well, though none falls back.
        EXPECT_EQ(thrown_by(c.op), c.error) << c.what;
        EXPECT_FALSE(load_cloud_session()) << c.what;
    }
    EXPECT_EQ(get_all_transactions().size(), 1u);  // nothing was written locally
}

TEST_P(CloudStore, SigningOutReadsTheLocalLedgerAtOnce) {
    add_wallet("Local only");
    sign_in();
    add_wallet("Cash");
    EXPECT_EQ(get_wallets(), std::vector<std::string>{"Cash"});
    clear_cloud_session();
    // After signing out, reading wallets must not ask the service at all.
    const int before = requests("GET /korviwallet/api/wallets ");
    const auto wallets = get_wallets();
    EXPECT_NE(std::find(wallets.begin(), wallets.end(), "Local only"), wallets.end());
    EXPECT_EQ(requests("GET /korviwallet/api/wallets "), before);
    EXPECT_FALSE(consume_session_expired_notice());  // signing out is no warning
}

TEST_P(CloudStore, DeferredReadsAnswerEmptyWithoutARequest) {
    sign_in();
    add_wallet("Cash");
    add_transaction("2024-06-15", "Expense", "Food", 100, std::nullopt, "Cash");
    const int before = requests("GET ");
    // While this flag is set each cloud read answers empty and sends nothing.
    _defer_cloud_network = true;
    EXPECT_TRUE(get_wallets().empty());
    EXPECT_TRUE(get_categories_for_type("Expense").empty());
    EXPECT_TRUE(get_debts().empty());
    EXPECT_TRUE(get_all_transactions().empty());
    EXPECT_TRUE(get_budgets().empty());
    // Cleared again before counting, since the reads below are meant to reach the service.
    _defer_cloud_network = false;
    EXPECT_EQ(requests("GET "), before + 1);  // only the log marker
    // The empty deferred answer was not kept, so the real rows come back now.
    EXPECT_EQ(get_all_transactions().size(), 1u);
}

TEST_P(CloudStore, AStoppedServiceIsANetworkFailureAndNothingIsSaved) {
    sign_in();
    // Destroying the server leaves nothing listening on its port, so every request fails at the
    // network.
    server.reset();
    struct Case {
        std::function<void()> op;
        const char *message;
    };
    // Reads of lists carry "Could not load" prefixes, transaction reads and every figure built
    // from them carry the fetch prefix, and changes carry their operation's prefix.
    const Case cases[] = {
        {[] { get_wallets(); }, "Could not load wallets: network"},
        {[] { get_categories_for_type("Income"); }, "Could not load categories: network"},
        {[] { get_debts(); }, "Could not load debts: network"},
        {[] { get_budgets(); }, "Could not load budgets: network"},
        {[] { get_all_transactions(); }, "cloud transactions fetch failed: network"},
        {[] { get_balance(); }, "cloud transactions fetch failed: network"},
        {[] { add_transaction("2024-06-15", "Expense", "Food", 5, std::nullopt, "Cash"); },
         "cloud add_transaction failed: network"},
        {[] { add_wallet("W"); }, "Cannot add wallet: network"},
        {[] { settle_debt(1, "Cash", "2024-06-15"); }, "Cannot settle debt: network"},
    };
    for (const auto &c : cases) EXPECT_EQ(thrown_by(c.op).first, c.message);
    // A network failure keeps the session, unlike the dead session above.
    EXPECT_TRUE(is_cloud_mode());  // the session stays
    // A failed fetch leaves nothing in the cache.
    EXPECT_EQ(cached_cloud_tx_rows(token), nullptr);
    // Nothing fell back to the local ledger, so it holds no transactions.
    EXPECT_EQ(local_backend().get_all_transactions({}).size(), 0u);
}

// Each TEST_P above runs once for every parameter this gives the suite.
KORVI_BOTH_STORES(CloudStore);

}  // namespace
