// Categories and wallets: order, usage counts, renames with their cascades, refusals.
#include "store/ledger.h"
#include "store/store_error.h"
#include "tests/store/ledger_fixture.h"

using namespace korvi;
using korvi::testing::error_of;
using korvi::testing::LedgerTest;

namespace {

// Collects the wallet text of every Transfer row, in the order the full list gives them. In the
// rename test below that order is newest date first. A transfer's wallet text names both ends
// around an arrow.
std::vector<std::string> wallets_of_transfers() {
    std::vector<std::string> out;
    TxFilter f;
    f.type_filter = "Transfer";
    for (const auto &r : get_all_transactions(f)) out.push_back(r.wallet);
    return out;
}

}  // namespace

// The new name is trimmed before it is stored and returned, and it goes after the existing
// entries. Duplicates are checked exactly within one type: 'Gifts' twice is refused, but 'gifts'
// and an Expense 'Gifts' are both new. Transfer takes no categories at all.
TEST_F(LedgerTest, AddedCategoriesGoToTheEndAndAreCaseSensitive) {
    EXPECT_EQ(add_custom_category("Income", "  Gifts "), "Gifts");
    EXPECT_EQ(get_categories_for_type("Income").back(), "Gifts");
    EXPECT_EQ(error_of([] { add_custom_category("Income", "Gifts"); }), "Category already exists");
    EXPECT_EQ(add_custom_category("Income", "gifts"), "gifts");
    EXPECT_EQ(add_custom_category("Expense", "Gifts"), "Gifts");  // same name, other type
    EXPECT_EQ(error_of([] { add_custom_category("Income", "   "); }), "Category name is empty");
    EXPECT_EQ(error_of([] { add_custom_category("Transfer", "X"); }), "Invalid type");
    EXPECT_TRUE(get_categories_for_type("Transfer").empty());
}

TEST_F(LedgerTest, ReorderSetsPositionsAndIgnoresUnknownNames) {
    // Each listed name takes the place its index gives. The unknown 'Nope' is skipped, and the
    // unlisted Bonus ends up between the two listed entries.
    reorder_categories("Income", {"Other Income", "Nope", "Salary"});
    EXPECT_EQ(get_categories_for_type("Income"), (std::vector<std::string>{"Other Income", "Bonus", "Salary"}));
    reorder_wallets({"Banking", "Cash"});
    auto w = get_wallets();
    EXPECT_EQ(w.front(), "Banking");
    EXPECT_EQ(error_of([] { reorder_categories("Transfer", {}); }), "Invalid type");
}

// Budgets are keyed by name alone, so only the Expense rename moves the Food budget. The Income
// 'Food' added first must keep its name and its one transaction.
TEST_F(LedgerTest, CategoryRenameCascadesWithinItsTypeAndMovesBudget) {
    add_custom_category("Income", "Food");
    add_transaction("2024-03-01", "Expense", "Food", 10, std::nullopt, "Cash");
    add_transaction("2024-03-01", "Income", "Food", 20, std::nullopt, "Cash");
    set_budget("Food", 50000);
    // Both the old and the new name are trimmed, and the renamed entry keeps its place at the
    // front of the Expense list.
    EXPECT_EQ(rename_category("Expense", " Food ", " Meals "), "Meals");
    EXPECT_EQ(count_category_usage("Expense", "Meals"), 1);
    EXPECT_EQ(count_category_usage("Income", "Food"), 1);
    EXPECT_EQ(get_budgets(), (std::vector<std::pair<std::string, double>>{{"Meals", 50000}}));
    EXPECT_EQ(get_categories_for_type("Expense").front(), "Meals");

    EXPECT_EQ(error_of([] { rename_category("Expense", "Meals", "Rent"); }), "Category already exists");
    EXPECT_EQ(error_of([] { rename_category("Expense", "Nope", "New"); }), "Category not found");
    EXPECT_EQ(error_of([] { rename_category("Expense", "Meals", " "); }), "Category name is empty");
    // Renaming onto its own name is not a clash, and the name comes back unchanged.
    EXPECT_EQ(rename_category("Expense", "Meals", "Meals"), "Meals");
}

TEST_F(LedgerTest, WalletRenameRewritesBothEndsOfTransfers) {
    add_transaction("2024-03-01", "Expense", "Food", 10, std::nullopt, "KPay");
    do_transfer("Cash", "KPay", 1, std::nullopt, "2024-03-01");
    do_transfer("KPay", "KPay", 1, std::nullopt, "2024-03-02");
    do_transfer("Cash", "Banking", 1, std::nullopt, "2024-03-03");
    add_transaction("2024-03-04", "Transfer", "Wallet Transfer", 1, std::nullopt, "Cash->KPay");  // outside data
    add_transaction("2024-03-05", "Transfer", "Wallet Transfer", 1, std::nullopt, "KPayX -> Cash");
    // There are four uses. Two are Cash-to-KPay transfers, one of them written with no spaces
    // around the arrow. The other two are the expense and the KPay-to-KPay transfer, which counts
    // once. 'KPayX' is not KPay.
    EXPECT_EQ(count_wallet_usage("KPay"), 4);

    EXPECT_EQ(rename_wallet("KPay", "K Pay"), "K Pay");
    // Both ends are rewritten, so the self transfer becomes 'K Pay -> K Pay' and the spaceless
    // 'Cash->KPay' comes back spaced. 'KPayX -> Cash' and 'Cash -> Banking' stay as they were.
    EXPECT_EQ(wallets_of_transfers(), (std::vector<std::string>{"KPayX -> Cash", "Cash -> K Pay", "Cash -> Banking",
                                                                "K Pay -> K Pay", "Cash -> K Pay"}));
    TxFilter f;
    f.type_filter = "Expense";
    EXPECT_EQ(get_all_transactions(f).front().wallet, "K Pay");
    EXPECT_EQ(count_wallet_usage("K Pay"), 4);
}

TEST_F(LedgerTest, WalletNameRules) {
    const std::string arrow = "Wallet name cannot contain '->' (used for transfers)";
    // The arrow is refused with or without spaces around it, both when adding and when renaming.
    EXPECT_EQ(error_of([] { add_wallet("A->B"); }), arrow);
    EXPECT_EQ(error_of([] { rename_wallet("Cash", "A -> B"); }), arrow);
    EXPECT_EQ(error_of([] { add_wallet(" "); }), "Wallet name is empty");
    EXPECT_EQ(error_of([] { add_wallet("Cash"); }), "Wallet already exists");
    EXPECT_EQ(error_of([] { rename_wallet("Cash", "KPay"); }), "Wallet already exists");
    EXPECT_EQ(error_of([] { rename_wallet("Nope", "New"); }), "Wallet not found");
    EXPECT_EQ(add_wallet(" Savings "), "Savings");
    EXPECT_EQ(get_wallets().back(), "Savings");
}

// Deleting a category drops it from the list and drops its budget. Its transactions keep the old
// text and still count as uses.
TEST_F(LedgerTest, DeletesKeepHistoryAndRefuseTheLastEntry) {
    add_transaction("2024-03-01", "Expense", "Shopping", 10, std::nullopt, "Banking");
    set_budget("Shopping", 100);
    delete_category("Expense", "Shopping");
    EXPECT_TRUE(get_budgets().empty());
    EXPECT_EQ(count_category_usage("Expense", "Shopping"), 1);
    EXPECT_EQ(error_of([] { delete_category("Expense", "Shopping"); }), "Category not found");

    delete_wallet("Banking");
    EXPECT_EQ(get_all_transactions().front().wallet, "Banking");
    for (const char *w : {"KPay", "AYAPay", "CBPay", "WavePay"}) delete_wallet(w);
    EXPECT_EQ(error_of([] { delete_wallet("Cash"); }), "Keep at least one wallet");
    // With one wallet left, an unknown name still reports not found, so the name is looked up
    // before the count is checked.
    EXPECT_EQ(error_of([] { delete_wallet("Nope"); }), "Wallet not found");
    for (const char *c : {"Food", "Transport", "Rent", "Utilities"}) delete_category("Expense", c);
    EXPECT_EQ(error_of([] { delete_category("Expense", "Other Expense"); }), "Keep at least one category");
    EXPECT_EQ(get_wallets(), std::vector<std::string>{"Cash"});
}

TEST_F(LedgerTest, RenameOntoANameWithALeftoverBudgetIsRefusedWholly) {
    add_transaction("2024-03-01", "Expense", "Food", 10, std::nullopt, "Cash");
    set_budget("Food", 100);
    set_budget("Meals", 200);  // no category of that name: a budget left behind
    const auto budgets = get_budgets();
    const auto categories = get_categories_for_type("Expense");
    // The clash is with a budget left behind by name, not with a category. The refusal leaves the
    // budgets, the list and the Food transaction as they were.
    EXPECT_EQ(error_of([] { rename_category("Expense", "Food", "Meals"); }), "A budget for that category already exists");
    EXPECT_EQ(get_budgets(), budgets);
    EXPECT_EQ(get_categories_for_type("Expense"), categories);
    EXPECT_EQ(count_category_usage("Expense", "Food"), 1);
    // An income category of that name moves no budget, so it may take the name.
    add_custom_category("Income", "Food");
    EXPECT_EQ(rename_category("Income", "Food", "Meals"), "Meals");
    EXPECT_EQ(get_budgets(), budgets);
}

// Names are trimmed of every Unicode space, as the session trims its texts:
// "Cash" followed by a no-break space is Cash.
TEST_F(LedgerTest, NamesAreTrimmedOfUnicodeSpaces) {
    const std::string nbsp = "\u00a0", ideographic = "\u3000";
    EXPECT_EQ(error_of([&] { add_wallet("Cash" + nbsp); }), "Wallet already exists");
    EXPECT_EQ(error_of([&] { add_wallet(ideographic + "\t" + nbsp); }), "Wallet name is empty");
    EXPECT_EQ(error_of([&] { rename_wallet("KPay", "\tCash" + ideographic); }), "Wallet already exists");
    // Any Unicode space at either end is removed, here a no-break space before the name and an em
    // space after it.
    EXPECT_EQ(add_wallet(nbsp + "Savings\u2003"), "Savings");
    // The old name is trimmed too, so 'Savings' followed by a no-break space finds the wallet just
    // added.
    EXPECT_EQ(rename_wallet("Savings" + nbsp, ideographic + "Saving box" + nbsp), "Saving box");
    // A narrow no-break space is trimmed as well. Removing the added wallet leaves the six
    // starting ones.
    delete_wallet("Saving box\u202f");
    EXPECT_EQ(get_wallets().size(), 6u);

    EXPECT_EQ(error_of([&] { add_custom_category("Expense", "Food" + ideographic); }), "Category already exists");
    EXPECT_EQ(error_of([&] { add_custom_category("Expense", nbsp); }), "Category name is empty");
    EXPECT_EQ(add_custom_category("Income", ideographic + "Gifts\t" + nbsp), "Gifts");
    EXPECT_EQ(rename_category("Income", "Gifts" + nbsp, "Presents" + ideographic), "Presents");
    EXPECT_EQ(get_categories_for_type("Income").back(), "Presents");
    // Person names for debts follow the same rule, and a refused debt is not stored.
    EXPECT_EQ(error_of([&] { add_debt(nbsp + ideographic, "i_owe", 1.0); }), "Person name is empty");
    EXPECT_EQ(get_debts().size(), 0u);
    add_debt(ideographic + "Aung" + nbsp, "i_owe", 1.0);
    EXPECT_EQ(get_debts().front().person, "Aung");
}

// A lookalike kept by an earlier version is still reached by its own name,
// never taken for the entry it looks like.
TEST_F(LedgerTest, StoredNamesWithUnicodeSpacesAreReachedExactly) {
    const std::string cash2 = "Cash\u00a0", food2 = "Food\u3000";
    {
        // These names are written straight into the tables, past the trimming, so each one sits
        // beside the plain entry it looks like.
        Db db;
        db.prepare("INSERT INTO wallets (name, sort_order) VALUES (?, 9)").bind(1, cash2).run();
        db.prepare("INSERT INTO categories (type, name, sort_order) VALUES ('Expense', ?, 9)").bind(1, food2).run();
    }
    add_transaction("2024-03-01", "Expense", food2, 10, std::nullopt, cash2);
    // An exact stored name wins over a trimmed match: the lookalike is renamed, and the plain Cash
    // and Food stay first.
    EXPECT_EQ(rename_wallet(cash2, "Old cash"), "Old cash");
    EXPECT_EQ(rename_category("Expense", food2, "Old food"), "Old food");
    auto row = get_all_transactions().front();
    EXPECT_EQ(row.wallet, "Old cash");
    EXPECT_EQ(row.category, "Old food");
    EXPECT_EQ(get_wallets().front(), "Cash");
    EXPECT_EQ(get_categories_for_type("Expense").front(), "Food");

    EXPECT_EQ(error_of([&] { rename_wallet("Old cash", cash2); }), "Wallet already exists");  // a new name is trimmed
    {
        // Because the lookalike name cannot come back through a rename, it is written back
        // directly.
        Db db;
        db.prepare("UPDATE wallets SET name = ? WHERE name = 'Old cash'").bind(1, cash2).run();
        db.prepare("UPDATE categories SET name = ? WHERE name = 'Old food'").bind(1, food2).run();
    }
    // Deleting by the exact lookalike names removes only those rows. This leaves the six starting
    // wallets and six Expense categories, with Food first.
    delete_wallet(cash2);
    delete_category("Expense", food2);
    EXPECT_EQ(get_wallets(), (std::vector<std::string>{"Cash", "KPay", "AYAPay", "CBPay", "WavePay", "Banking"}));
    EXPECT_EQ(get_categories_for_type("Expense").front(), "Food");
    EXPECT_EQ(get_categories_for_type("Expense").size(), 6u);
}

TEST_F(LedgerTest, OverlongNamesAreRefusedAndChangeNothing) {
    const std::string name300(300, 'x');
    // 'က' takes three bytes in UTF-8, so this name is 300 bytes, as long as the refused one, yet
    // only 100 characters. The limit counts characters, not bytes.
    const std::string myanmar100 = [] {
        std::string s;
        for (int i = 0; i < 100; ++i) s += "က";
        return s;
    }();
    const auto income = get_categories_for_type("Income");
    const auto wallets = get_wallets();
    EXPECT_EQ(error_of([&] { add_custom_category("Income", name300); }),
              "Category name is too long (at most 100 characters)");
    EXPECT_EQ(error_of([&] { rename_category("Income", "Salary", name300); }),
              "Category name is too long (at most 100 characters)");
    EXPECT_EQ(error_of([&] { add_wallet(name300); }), "Wallet name is too long (at most 100 characters)");
    EXPECT_EQ(error_of([&] { rename_wallet("Cash", name300); }), "Wallet name is too long (at most 100 characters)");
    EXPECT_EQ(get_categories_for_type("Income"), income);
    EXPECT_EQ(get_wallets(), wallets);
    // A hundred characters are fine, whatever their bytes; blanks around do not count.
    EXPECT_EQ(add_wallet("  " + myanmar100 + "  "), myanmar100);
    EXPECT_EQ(add_custom_category("Expense", "🍜 ခေါက်ဆွဲ"), "🍜 ခေါက်ဆွဲ");
}
