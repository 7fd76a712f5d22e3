// Wallets, categories, transactions, debts and budgets over HTTP: answer
// forms, refusals, rename cascades, settlement, isolation between accounts.
#include <algorithm>
#include <map>

#include "cloud_fixture.h"
#include "store/dates.h"

namespace korvi::cloud::testing {
namespace {

using Keys = std::vector<std::string>;
// Drives the cloud server's data routes and checks what they answer. It covers the members and
// member order of each answer form, trimming and refusal texts, and how renaming a wallet or
// expense category rewrites stored rows and budgets. It also covers debt listing and partial
// edits, settling debts into repayment transactions, that a second account cannot reach the first
// one's rows, and the 422 and 413 answers for bad or oversized bodies. The key lists fix each
// answer object's members in order. Helpers post rows with the fixture's token and return the new
// ids.
const Keys WALLET_KEYS{"id", "name", "sort_order"};
const Keys CATEGORY_KEYS{"id", "name", "sort_order", "type"};
// The order of each list matters: the tests compare keys() results as vectors, so a member that
// moves within the answer fails just like a missing one.
const Keys TX_KEYS{"id", "date", "type", "category", "wallet", "amount", "note", "currency", "created_at"};
const Keys DEBT_KEYS{"id",     "person", "direction",     "amount",     "currency",      "due_date",  "note",
                     "status", "wallet", "settled_tx_id", "created_at", "interest_rate", "start_date"};

// Adds helpers that create rows through the public routes rather than the store, so each row
// passes the same checks as a client's. Failures are EXPECTs, so a test goes on and later checks
// see id 0.
class DataTest : public CloudTest {
protected:
    // Posts one transaction with currency Ks and a null note. It is signed with t, or with the
    // fixture's token when t is empty, and returns the id from the 201 answer, or 0 when the
    // answer has none.
    std::int64_t add_tx(const std::string &date, const std::string &type, const std::string &category,
                        const std::string &wallet, double amount, const std::string &t = "") {
        Reply r = server->post(api("/transactions"), {{"date", date}, {"type", type}, {"category", category},
                                                      {"amount", amount}, {"wallet", wallet}, {"currency", "Ks"},
                                                      {"note", nullptr}},
                               t.empty() ? token : t);
        EXPECT_EQ(r.status, 201) << r.raw;
        return r.body.value("id", std::int64_t(0));
    }
    // Same pattern for any create route with a caller-built body; used for wallets and categories.
    std::int64_t add_named(const std::string &path, const ojson &body, const std::string &t = "") {
        Reply r = server->post(api(path), body, t.empty() ? token : t);
        EXPECT_EQ(r.status, 201) << r.raw;
        return r.body.value("id", std::int64_t(0));
    }
    // Reads the first page at the largest allowed limit of 500 (the bound the 422 test checks),
    // which holds every row these tests create.
    ojson transactions() { return server->get(api("/transactions?limit=500&offset=0"), token).body; }
};

TEST_P(DataTest, WalletsAndCategoriesKeepOrderAndRefuseDuplicates) {
    // The middle name carries spaces, to show that names are trimmed before they are stored and
    // before the duplicate check.
    for (const char *name : {"Cash", " KPay ", "Banking"}) add_named("/wallets", {{"name", name}});
    Reply list = server->get(api("/wallets"), token);
    ASSERT_EQ(list.status, 200);
    ASSERT_EQ(list.body.size(), 3u);
    // Wraps one list element in a Reply only to reuse keys() on it.
    EXPECT_EQ((Reply{200, "", list.body[1]}.keys()), WALLET_KEYS);
    EXPECT_EQ(list.body[1]["name"], "KPay");
    // sort_order follows creation order from 0, so the third wallet gets 2.
    EXPECT_EQ(list.body[2]["sort_order"], 2);

    add_named("/categories", {{"type", "Expense"}, {"name", "Food"}});
    add_named("/categories", {{"type", "Income"}, {"name", "Food"}});  // the same name in the other type
    // Numbering is per type: Salary is the second Income category, so its sort_order is 1 although
    // three categories exist.
    add_named("/categories", {{"type", "Income"}, {"name", "Salary"}});
    Reply income = server->get(api("/categories?type=Income"), token);
    ASSERT_EQ(income.body.size(), 2u);
    EXPECT_EQ((Reply{200, "", income.body[0]}.keys()), CATEGORY_KEYS);
    EXPECT_EQ(income.body[1]["name"], "Salary");
    EXPECT_EQ(income.body[1]["sort_order"], 1);

    // Each row posts a body and expects both the status and the exact detail text. A duplicate
    // name is 409, and a name that is empty after trimming, or a bad type, is 400. '->' is refused
    // in wallet names because a transfer row stores both ends in one wallet text.
    struct Refusal {
        const char *path;
        ojson body;
        int status;
        const char *detail;
    } refusals[] = {
        {"/wallets", {{"name", "Cash"}}, 409, "Wallet already exists"},
        {"/wallets", {{"name", "  "}}, 400, "Wallet name is empty"},
        {"/wallets", {{"name", "A->B"}}, 400, "Wallet name cannot contain '->' (used for transfers)"},
        {"/categories", {{"type", "Expense"}, {"name", "Food"}}, 409, "Category already exists"},
        {"/categories", {{"type", "Transfer"}, {"name", "X"}}, 400, "Invalid type"},
        {"/categories", {{"type", "Income"}, {"name", ""}}, 400, "Category name is empty"},
    };
    for (auto &r : refusals) {
        Reply got = server->post(api(r.path), r.body, token);
        EXPECT_EQ(got.status, r.status) << r.body.dump();
        EXPECT_EQ(got.detail_text(), r.detail) << r.body.dump();
    }
}

TEST_P(DataTest, DeletingTheLastOfAListIsRefused) {
    std::int64_t cash = add_named("/wallets", {{"name", "Cash"}});
    std::int64_t kpay = add_named("/wallets", {{"name", "KPay"}});
    std::int64_t food = add_named("/categories", {{"type", "Expense"}, {"name", "Food"}});
    // An Income category exists, so the refusal of the Food delete shows that the
    // keep-at-least-one rule counts per type.
    add_named("/categories", {{"type", "Income"}, {"name", "Salary"}});
    // Two wallets exist, so the first delete succeeds; the second would leave none and is refused
    // with 400.
    EXPECT_EQ(server->del(api("/wallets/" + std::to_string(kpay)), token).status, 200);
    Reply last = server->del(api("/wallets/" + std::to_string(cash)), token);
    EXPECT_EQ(last.status, 400);
    EXPECT_EQ(last.detail_text(), "Keep at least one wallet");
    Reply last_cat = server->del(api("/categories/" + std::to_string(food)), token);  // the only expense category
    EXPECT_EQ(last_cat.status, 400);
    EXPECT_EQ(last_cat.detail_text(), "Keep at least one category");
    // The wallet that was already deleted answers 404, not 400.
    EXPECT_EQ(server->del(api("/wallets/" + std::to_string(kpay)), token).status, 404);
}

TEST_P(DataTest, TransactionAnswerFormAndReplace) {
    Reply r = server->post(api("/transactions"),
                           {{"date", "2024-03-05"}, {"type", "Expense"}, {"category", "Food"}, {"amount", 5000.5},
                            {"wallet", "Cash"}, {"currency", ""}, {"note", "lunch"}},
                           token);
    ASSERT_EQ(r.status, 201) << r.raw;
    // Dates go in as year-month-day and come back as day/month/year. An empty currency is stored
    // as Ks, and created_at takes the service's fixed clock.
    EXPECT_EQ(r.keys(), TX_KEYS);
    EXPECT_EQ(r.body["date"], "05/03/2024");
    EXPECT_EQ(r.body["amount"], 5000.5);
    EXPECT_EQ(r.body["currency"], "Ks");
    EXPECT_EQ(r.body["created_at"], FIXED_NOW);
    std::string id = std::to_string(r.body["id"].get<std::int64_t>());

    // A PUT replaces every member, while id and created_at keep their first values, as the
    // whole-object comparison below checks.
    Reply u = server->put(api("/transactions/" + id),
                          {{"date", "06/03/2024"}, {"type", "Income"}, {"category", "Salary"}, {"amount", 10},
                           {"wallet", "KPay"}, {"currency", "USD"}, {"note", nullptr}},
                          token);
    ASSERT_EQ(u.status, 200) << u.raw;
    EXPECT_EQ(u.body, (ojson{{"id", r.body["id"]}, {"date", "06/03/2024"}, {"type", "Income"}, {"category", "Salary"},
                             {"wallet", "KPay"}, {"amount", 10.0}, {"note", nullptr}, {"currency", "USD"},
                             {"created_at", FIXED_NOW}}));
    // The stored row, read back through the list, equals the PUT answer.
    EXPECT_EQ(transactions()[0], u.body);
    EXPECT_EQ(server->del(api("/transactions/" + id), token).status, 200);
    // A PUT to a deleted id is 404; it does not recreate the row.
    EXPECT_EQ(server->put(api("/transactions/" + id), u.body, token).status, 404);
    EXPECT_TRUE(transactions().empty());
}

TEST_P(DataTest, WalletRenameRewritesIncomesExpensesAndBothTransferEnds) {
    add_named("/wallets", {{"name", "Cash"}});
    std::int64_t kpay = add_named("/wallets", {{"name", "KPay"}});
    add_named("/wallets", {{"name", "Banking"}});
    // Each row pairs a transaction's wallet text as posted with the text expected after the second
    // wallet is renamed. Transfer ends match whole names on either side of '->', with or without
    // spaces, and a rewritten transfer comes back in the spaced form. A name that only begins with
    // the old name, and transfers that do not touch it, stay as they were.
    struct Row {
        const char *type, *wallet, *after;
    } rows[] = {
        {"Income", "KPay", "K Pay"},          {"Expense", "KPay", "K Pay"},
        {"Transfer", "Cash -> KPay", "Cash -> K Pay"}, {"Transfer", "Cash->KPay", "Cash -> K Pay"},
        {"Transfer", "KPay -> Banking", "K Pay -> Banking"}, {"Transfer", "Cash -> Banking", "Cash -> Banking"},
        {"Income", "KPayX", "KPayX"},
    };
    // Maps each new transaction id to its expected wallet text, so the check below does not depend
    // on list order.
    std::map<std::int64_t, std::string> expected;
    for (auto &row : rows)
        expected[add_tx("2024-01-01", row.type, row.type == std::string("Transfer") ? "Wallet Transfer" : "Food",
                        row.wallet, 1)] = row.after;

    // Renaming onto an existing name is refused with 409 before the real rename.
    Reply dup = server->put(api("/wallets/" + std::to_string(kpay)), {{"name", "Cash"}, {"sort_order", 1}}, token);
    EXPECT_EQ(dup.status, 409);
    EXPECT_EQ(dup.detail_text(), "Wallet already exists");
    // The new name is trimmed, and the answer carries the trimmed name.
    Reply r = server->put(api("/wallets/" + std::to_string(kpay)), {{"name", " K Pay "}, {"sort_order", 1}}, token);
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_EQ(r.body, (ojson{{"id", kpay}, {"name", "K Pay"}, {"sort_order", 1}}));
    for (auto &tx : transactions()) EXPECT_EQ(tx["wallet"], expected[tx["id"].get<std::int64_t>()]) << tx.dump();
}

TEST_P(DataTest, ExpenseCategoryRenameMovesItsRowsAndBudgetOnly) {
    std::int64_t food = add_named("/categories", {{"type", "Expense"}, {"name", "Food"}});
    add_named("/categories", {{"type", "Income"}, {"name", "Food"}});
    std::int64_t expense = add_tx("2024-01-02", "Expense", "Food", "Cash", 1);
    // An Income category of the same name, and a row under it, must stay untouched by the expense
    // rename.
    std::int64_t income = add_tx("2024-01-01", "Income", "Food", "Cash", 1);
    // The budget is keyed only by category name.
    ASSERT_EQ(server->put(api("/budgets"), {{"category", "Food"}, {"monthly_limit", 90000}}, token).status, 200);

    Reply r = server->put(api("/categories/" + std::to_string(food)), {{"name", "Meals"}, {"sort_order", 0}}, token);
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_EQ(r.body["name"], "Meals");
    for (auto &tx : transactions()) {
        EXPECT_EQ(tx["category"], tx["id"] == expense ? "Meals" : "Food") << tx.dump();
        EXPECT_TRUE(tx["id"] == expense || tx["id"] == income);
    }
    // The limit moved to the new name. Budgets answer as one object of name to limit, with the
    // limit as a double.
    EXPECT_EQ(server->get(api("/budgets"), token).body, (ojson{{"Meals", 90000.0}}));
    // Deleting the expense category takes its limit along.
    add_named("/categories", {{"type", "Expense"}, {"name", "Rent"}});
    ASSERT_EQ(server->del(api("/categories/" + std::to_string(food)), token).status, 200);
    EXPECT_EQ(server->get(api("/budgets"), token).body, ojson::object());
}

TEST_P(DataTest, BudgetsUpsertOneCategory) {
    // The category name is trimmed, so the later Food upsert replaces this limit instead of adding
    // a third key.
    Reply a = server->put(api("/budgets"), {{"category", " Food "}, {"monthly_limit", 100000}}, token);
    ASSERT_EQ(a.status, 200);
    EXPECT_EQ(a.keys(), (Keys{"category", "monthly_limit"}));
    server->put(api("/budgets"), {{"category", "Rent"}, {"monthly_limit", 5.5}}, token);
    server->put(api("/budgets"), {{"category", "Food"}, {"monthly_limit", 120000}}, token);
    // The raw comparison pins the serialised form: two keys, the replaced Food limit, and whole
    // numbers written with .0.
    EXPECT_EQ(server->get(api("/budgets"), token).raw, R"({"Food":120000.0,"Rent":5.5})");
}

TEST_P(DataTest, DebtFormsFiltersAndOrder) {
    // Posts one debt and expects 201, returning the whole reply so its body can be compared later.
    auto add = [&](ojson body) {
        Reply r = server->post(api("/debts"), body, token);
        EXPECT_EQ(r.status, 201) << r.raw;
        return r;
    };
    Reply first = add({{"person", " Ko Aung "}, {"direction", "owed_to_me"}, {"amount", 50000}, {"currency", "Ks"},
                       {"due_date", "2024-05-01"}, {"note", nullptr}, {"interest_rate", 0}});
    EXPECT_EQ(first.keys(), DEBT_KEYS);
    EXPECT_EQ(first.body["person"], "Ko Aung");
    EXPECT_EQ(first.body["due_date"], "01/05/2024");
    EXPECT_EQ(first.body["start_date"], "15/06/2024");  // the service's current date
    EXPECT_EQ(first.body["status"], "unpaid");
    EXPECT_EQ(first.body["created_at"], FIXED_NOW);
    // Dates given as day/month/year are accepted, and an explicit start_date is kept instead of
    // the current date.
    Reply second = add({{"person", "B"}, {"direction", "i_owe"}, {"amount", 10}, {"currency", "USD"},
                        {"due_date", "01/03/2024"}, {"note", "n"}, {"interest_rate", 1.5}, {"start_date", "10/01/2024"}});
    Reply third = add({{"person", "C"}, {"direction", "i_owe"}, {"amount", 1}, {"currency", "Ks"}, {"due_date", nullptr},
                       {"note", nullptr}, {"interest_rate", 0}});
    Reply fourth = add({{"person", "D"}, {"direction", "owed_to_me"}, {"amount", 1}, {"currency", "Ks"},
                        {"due_date", nullptr}, {"note", nullptr}, {"interest_rate", 0}});
    // Collects the ids of a filtered list in the order the server answers them.
    auto ids = [&](const std::string &query) {
        std::vector<std::int64_t> out;
        for (auto &d : server->get(api("/debts" + query), token).body) out.push_back(d["id"]);
        return out;
    };
    auto id = [](const Reply &r) { return r.body["id"].get<std::int64_t>(); };
    // The expected order puts dated debts by ascending due date (second before first), then
    // undated ones, with the later-created fourth before the third.
    EXPECT_EQ(ids(""), (std::vector<std::int64_t>{id(second), id(first), id(fourth), id(third)}));
    EXPECT_EQ(ids("?direction=i_owe"), (std::vector<std::int64_t>{id(second), id(third)}));
    // The filters combine, so a debt must match both direction and status.
    EXPECT_EQ(ids("?direction=owed_to_me&status=unpaid"), (std::vector<std::int64_t>{id(first), id(fourth)}));

    // An edit writes only the members it holds; an empty date clears the field.
    std::string path = api("/debts/" + std::to_string(id(second)));
    Reply note_only = server->put(path, {{"note", "changed"}}, token);
    ASSERT_EQ(note_only.status, 200) << note_only.raw;
    // Every member other than the note, dates and amount included, must equal the created answer.
    ojson expected = second.body;
    expected["note"] = "changed";
    EXPECT_EQ(note_only.body, expected);
    // An empty due_date clears the date to null, and the amount is answered as a double.
    Reply cleared = server->put(path, {{"due_date", ""}, {"amount", 20}}, token);
    EXPECT_EQ(cleared.body["due_date"], nullptr);
    EXPECT_EQ(cleared.body["amount"], 20.0);

    // Each invalid debt is answered 400 with its own detail text. These bodies leave out currency
    // and dates, which the route does not require.
    struct Refusal {
        ojson body;
        const char *detail;
    } refusals[] = {
        {{{"person", " "}, {"direction", "i_owe"}, {"amount", 1}}, "Person name is empty"},
        {{{"person", "P"}, {"direction", "sideways"}, {"amount", 1}}, "Invalid direction"},
        {{{"person", "P"}, {"direction", "i_owe"}, {"amount", 0}}, "Amount must be greater than 0"},
        {{{"person", "P"}, {"direction", "i_owe"}, {"amount", 1}, {"interest_rate", -1}}, "Interest rate cannot be negative"},
    };
    for (auto &r : refusals) {
        Reply got = server->post(api("/debts"), r.body, token);
        EXPECT_EQ(got.status, 400) << r.body.dump();
        EXPECT_EQ(got.detail_text(), r.detail);
    }
    // An edit runs the same amount check as creation.
    EXPECT_EQ(server->put(path, {{"amount", -5}}, token).detail_text(), "Amount must be greater than 0");
    EXPECT_EQ(server->del(path, token).status, 200);
    // After the delete, an edit answers 404.
    EXPECT_EQ(server->put(path, {{"note", "x"}}, token).status, 404);
}

// One settlement row: the debt's direction, amount, interest rate, currency, start date and note,
// then the settlement date and the expected whole months, total, transaction type and transaction
// note.
struct SettleCase {
    const char *direction;
    double amount, rate;
    const char *currency, *start, *date, *note;
    int months;
    double total;
    const char *type, *tx_note;
};

class SettleTest : public DataTest {};

TEST_P(SettleTest, SettlementAddsTheRepaymentWithInterestToTheGivenDate) {
    // The totals fit amount plus amount × rate/100 × months: 100000 × 2/100 × 3 = 6000, giving
    // 106000, and 50000 × 3/100 × 2 = 3000. Only whole months count, so the third row counts 0 and
    // the fourth 1. A note reads the person, then ' — ' and the debt note when there is one, then
    // the interest in parentheses with thousands separators when it is above 0. Dates come in both
    // input forms.
    const SettleCase cases[] = {
        {"owed_to_me", 100000, 2, "Ks", "2024-01-10", "10/04/2024", "rent", 3, 106000, "Income",
         "P — rent (incl. 3mo interest 6,000)"},
        {"i_owe", 50000, 3, "Ks", "10/01/2024", "2024-04-09", nullptr, 2, 53000, "Expense",
         "P (incl. 2mo interest 3,000)"},
        {"owed_to_me", 100, 0, "USD", "2024-01-31", "29/02/2024", "loan", 0, 100, "Income", "P — loan"},
        {"i_owe", 1000, 5, "Ks", "2024-01-31", "2024-03-01", nullptr, 1, 1050, "Expense", "P (incl. 1mo interest 50)"},
    };
    for (auto &c : cases) {
        ojson body = {{"person", "P"}, {"direction", c.direction}, {"amount", c.amount}, {"currency", c.currency},
                      {"due_date", nullptr}, {"note", c.note ? ojson(c.note) : ojson(nullptr)}, {"interest_rate", c.rate},
                      {"start_date", c.start}};
        Reply debt = server->post(api("/debts"), body, token);
        ASSERT_EQ(debt.status, 201) << debt.raw;
        std::string path = api("/debts/" + std::to_string(debt.body["id"].get<std::int64_t>()) + "/settle");
        // Every case settles into the same wallet, and the debt records that wallet.
        Reply s = server->post(path, {{"wallet", "KPay"}, {"date", c.date}}, token);
        ASSERT_EQ(s.status, 200) << s.raw;
        const ojson &tx = s.body["transaction"];
        EXPECT_EQ(tx["type"], c.type);
        EXPECT_EQ(tx["category"], "Debt Repayment");
        EXPECT_EQ(tx["wallet"], "KPay");
        EXPECT_EQ(tx["currency"], c.currency);
        EXPECT_DOUBLE_EQ(tx["amount"].get<double>(), c.total) << c.start;
        EXPECT_EQ(tx["note"], c.tx_note);
        // to_cloud_date turns either input form into the answer form.
        EXPECT_EQ(tx["date"], korvi::to_cloud_date(c.date));
        EXPECT_EQ(s.body["months"], c.months);
        EXPECT_EQ(s.body["debt"]["status"], "paid");
        EXPECT_EQ(s.body["debt"]["wallet"], "KPay");
        EXPECT_EQ(s.body["debt"]["settled_tx_id"], tx["id"]);

        // A second settlement, even into another wallet, is refused and adds no transaction.
        Reply again = server->post(path, {{"wallet", "Cash"}, {"date", c.date}}, token);
        EXPECT_EQ(again.status, 409);
        EXPECT_EQ(again.detail_text(), "Debt already settled");
    }
    // There is one repayment per case and none from the refused repeats.
    EXPECT_EQ(transactions().size(), std::size(cases));
    Reply missing = server->post(api("/debts/999999/settle"), {{"wallet", "Cash"}, {"date", "01/01/2024"}}, token);
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.detail_text(), "Debt not found");
}

TEST_P(DataTest, AnotherUsersIdsAnswer404AndChangeNothing) {
    std::int64_t wallet = add_named("/wallets", {{"name", "Cash"}});
    add_named("/wallets", {{"name", "KPay"}});
    std::int64_t cat = add_named("/categories", {{"type", "Expense"}, {"name", "Food"}});
    // A second wallet and a second category mean that only ownership, not the keep-at-least-one
    // rule, can stop the other account's deletes.
    add_named("/categories", {{"type", "Expense"}, {"name", "Rent"}});
    std::int64_t tx = add_tx("2024-01-01", "Expense", "Food", "Cash", 5);
    // A debt needs only person, direction and amount.
    std::int64_t debt = server->post(api("/debts"), {{"person", "P"}, {"direction", "i_owe"}, {"amount", 1}}, token)
                            .body["id"];
    server->put(api("/budgets"), {{"category", "Food"}, {"monthly_limit", 1}}, token);
    // Joins the raw answers of every list, so any change to the first account's data shows as a
    // different string.
    auto snapshot = [&] {
        std::string s;
        for (const char *p : {"/wallets", "/categories", "/transactions?limit=500", "/debts", "/budgets"})
            s += server->get(api(p), token).raw;
        return s;
    };
    const std::string before = snapshot();

    add_user(*db, "bob@example.com", "bob-pass");
    std::string bob = server->login("bob@example.com", "bob-pass");
    // A full valid transaction body, so the PUT can fail only on ownership.
    ojson tx_body = {{"date", "01/01/2024"}, {"type", "Income"}, {"category", "X"}, {"amount", 1}, {"wallet", "X"}};
    struct Case {
        const char *method;
        std::string path;
        ojson body;
    } cases[] = {
        {"PUT", "/wallets/" + std::to_string(wallet), {{"name", "Bob"}}},
        {"DELETE", "/wallets/" + std::to_string(wallet), nullptr},
        {"PUT", "/categories/" + std::to_string(cat), {{"name", "Bob"}}},
        {"DELETE", "/categories/" + std::to_string(cat), nullptr},
        {"PUT", "/transactions/" + std::to_string(tx), tx_body},
        {"DELETE", "/transactions/" + std::to_string(tx), nullptr},
        {"PUT", "/debts/" + std::to_string(debt), {{"note", "bob"}}},
        {"DELETE", "/debts/" + std::to_string(debt), nullptr},
        {"POST", "/debts/" + std::to_string(debt) + "/settle", {{"wallet", "Cash"}, {"date", "01/02/2024"}}},
    };
    for (auto &c : cases) {
        // Methods without a body send an empty one.
        Reply r = server->call(c.method, api(c.path), c.body.is_null() ? "" : c.body.dump(), bob);
        EXPECT_EQ(r.status, 404) << c.method << " " << c.path << " " << r.raw;
        // The 404 must not echo the owner's wallet name.
        EXPECT_EQ(r.raw.find("Cash"), std::string::npos);
    }
    // The second account sees none of the first account's rows.
    for (const char *p : {"/wallets", "/categories", "/transactions?limit=500", "/debts"})
        EXPECT_EQ(server->get(api(p), bob).raw, "[]") << p;
    EXPECT_EQ(server->get(api("/budgets"), bob).raw, "{}");
    EXPECT_EQ(server->get(api("/migrate/status"), bob).body["has_migrated"], false);
    // Nothing the second account sent changed the first account's data.
    EXPECT_EQ(snapshot(), before);
}

TEST_P(DataTest, InvalidBodiesAnswer422WithAList) {
    struct Case {
        const char *method, *path;
        std::string body;
        std::vector<std::string> problems;  // each must appear in the list
    } cases[] = {
        {"POST", "/transactions", "{", {"body: invalid JSON"}},
        {"POST", "/transactions", "[1]", {"body: must be a JSON object"}},
        {"POST", "/transactions", R"({"date":"31/02/2024","type":"Gift","category":1,"amount":"5","wallet":null})",
         {"date: invalid date", "type: must be Income, Expense or Transfer", "category: must be a text",
          "amount: must be a number", "wallet: field required"}},
        {"POST", "/debts", R"({"person":"P","direction":"i_owe"})", {"amount: field required"}},
        {"PUT", "/budgets", R"({"category":"Food","monthly_limit":true})", {"monthly_limit: must be a number"}},
        {"POST", "/wallets", "{}", {"name: field required"}},
        {"POST", "/categories", R"({"type":"Income","name":5})", {"name: must be a text"}},
        {"POST", "/login", R"({"email":3})", {"email: must be a text"}},
        {"GET", "/transactions?limit=0", "", {"limit: must be a whole number from 1 to 500"}},
        {"GET", "/transactions?limit=501", "", {"limit: must be a whole number from 1 to 500"}},
        {"GET", "/transactions?limit=10&offset=-1", "", {"offset: must be a whole number, 0 or more"}},
    };
    for (auto &c : cases) {
        Reply r = server->call(c.method, api(c.path), c.body, token);
        EXPECT_EQ(r.status, 422) << c.path << " " << c.body;
        // Validation problems come as an array in detail, one text per problem, so the third case
        // collects five problems from one body.
        ASSERT_TRUE(r.body.is_object() && r.body["detail"].is_array()) << r.raw;
        for (auto &p : c.problems)
            EXPECT_NE(std::find(r.body["detail"].begin(), r.body["detail"].end(), p), r.body["detail"].end())
                << p << " in " << r.raw;
    }
}

TEST_P(DataTest, OversizeBodiesAnswer413) {
    // The note alone is 1 MiB, so the body with its other members is over the ordinary 1 MiB
    // limit.
    std::string big_note(1 << 20, 'x');
    ojson body = {{"date", "01/01/2024"}, {"type", "Income"}, {"category", "C"}, {"amount", 1}, {"wallet", "W"},
                  {"note", big_note}};
    Reply r = server->post(api("/transactions"), body, token);
    EXPECT_EQ(r.status, 413);
    EXPECT_EQ(r.detail_text(), "Request body too large");
    // Ten bytes over the 16 MiB upload limit.
    Reply huge = server->call("POST", api("/migrate"), std::string((16 << 20) + 10, ' '), token);
    EXPECT_EQ(huge.status, 413);
    // Neither refused body stored anything.
    EXPECT_TRUE(transactions().empty());
    // The upload takes more than the ordinary limit.
    ojson doc = {{"settings", {{{"key", "app_lang"}, {"value", std::string(3 << 20, 'y')}}}}};
    EXPECT_EQ(server->post(api("/migrate"), doc, token).status, 200);
}

// Instantiates the TEST_P cases of both fixtures, each run getting the parameter that the macro
// supplies.
KORVI_BOTH_STORES(DataTest);
KORVI_BOTH_STORES(SettleTest);

}  // namespace
}  // namespace korvi::cloud::testing
