// Debts: input checks, ordering, partial updates, settlement and totals.
#include <cmath>
#include <limits>

#include "store/ledger.h"
#include "store/store_error.h"
#include "tests/store/ledger_fixture.h"

using namespace korvi;
using korvi::testing::error_of;
using korvi::testing::LedgerTest;

namespace {

// Searches the full list for the id; on a miss it records a failure and returns a default record,
// so the test goes on and the comparison that follows fails.
DebtRecord debt(std::int64_t id) {
    for (const auto &d : get_debts())
        if (d.id == id) return d;
    ADD_FAILURE() << "no debt " << id;
    return {};
}

}  // namespace

TEST_F(LedgerTest, AddDebtChecksInOrderAndFillsDefaults) {
    struct Case { std::string person, direction; std::optional<double> amount, rate; const char *error; };
    // Each case breaks several rules, and the expected error is the first in the order person,
    // direction, amount, rate, length; an absent amount fails as not above zero, and a rate passed
    // explicitly as absent fails as negative.
    for (const auto &c : std::vector<Case>{{" ", "x", -1, -1, "Person name is empty"},
                                           {"A", "x", -1, -1, "Invalid direction"},
                                           {"A", "i_owe", 0, -1, "Amount must be greater than 0"},
                                           {"A", "i_owe", std::nullopt, 0, "Amount must be greater than 0"},
                                           {"A", "i_owe", 5, -1, "Interest rate cannot be negative"},
                                           {"A", "i_owe", 5, std::nullopt, "Interest rate cannot be negative"},
                                           {std::string(101, 'P'), "i_owe", 5, 0,
                                            "Person name is too long (at most 100 characters)"}})
        EXPECT_EQ(error_of([&] { add_debt(c.person, c.direction, c.amount, std::nullopt, std::nullopt, std::nullopt, c.rate); }),
                  c.error);
    // None of the refused calls left a row behind.
    EXPECT_TRUE(get_debts().empty());

    // The surrounding spaces are trimmed, and the defaults show up in the record: "Ks", unpaid,
    // the clock's time 2024-03-15 14:30:05, and today's date.
    auto id = add_debt("  Aung ", "owed_to_me", 1000.0);
    EXPECT_EQ(debt(id), (DebtRecord{id, "Aung", "owed_to_me", 1000, "Ks", std::nullopt, std::nullopt, "unpaid",
                                    std::nullopt, std::nullopt, "2024-03-15 14:30:05", 0, "2024-03-15"}));
}

TEST_F(LedgerTest, DebtsListDatedFirstThenNewest) {
    auto mk = [](const char *due) {
        return add_debt("P", "i_owe", 1.0, std::nullopt, due ? std::optional<std::string>(due) : std::nullopt);
    };
    mk(nullptr);       // 1
    mk("2024-03-01");  // 2
    mk(nullptr);       // 3
    mk("2024-05-01");  // 4
    mk(nullptr);       // 5
    mk("2024-03-01");  // 6
    std::vector<std::int64_t> order;
    for (const auto &d : get_debts()) order.push_back(d.id);
    // Dated debts come first, by due date, with the newer id ahead on a tie (6 before 2); the
    // undated follow, newest first (5, 3, 1).
    EXPECT_EQ(order, (std::vector<std::int64_t>{6, 2, 4, 5, 3, 1}));
    EXPECT_EQ(get_debts(std::string("owed_to_me")).size(), 0u);
    EXPECT_EQ(get_debts(std::string("i_owe"), std::string("unpaid")).size(), 6u);
}

TEST_F(LedgerTest, UpdateDebtChangesOnlyGivenFields) {
    auto id = add_debt("P", "i_owe", 100.0, std::string("USD"), std::string("2024-04-01"), std::string("old"), 2.0,
                       std::string("2024-01-01"));
    DebtRecord before = debt(id);
    update_debt(id, {.note = "new"});
    DebtRecord want = before;
    want.note = "new";
    EXPECT_EQ(debt(id), want);
    // An empty string clears a date field rather than storing empty text, and the person is
    // trimmed.
    update_debt(id, {.person = " Q ", .due_date = "", .start_date = ""});
    want.person = "Q";
    want.due_date.reset();
    want.start_date.reset();
    EXPECT_EQ(debt(id), want);
    EXPECT_EQ(error_of([&] { update_debt(id, {.person = " "}); }), "Person name is empty");
    EXPECT_EQ(error_of([&] { update_debt(id, {.amount = 0.0}); }), "Amount must be greater than 0");
    EXPECT_EQ(error_of([&] { update_debt(id, {.interest_rate = -1.0}); }), "Interest rate cannot be negative");
    EXPECT_EQ(error_of([&] { update_debt(id, {.person = std::string(101, 'P')}); }),
              "Person name is too long (at most 100 characters)");
    // An empty update and an update of a missing id raise no error and change nothing; the refused
    // updates above changed nothing either.
    update_debt(id, {});
    update_debt(999, {.note = "x"});
    EXPECT_EQ(debt(id), want);
}

TEST_F(LedgerTest, SettlementAddsOneRepaymentAndMarksPaid) {
    auto id = add_debt("P", "owed_to_me", 100.0, std::string("USD"), std::nullopt, std::string("rent"), 2.0,
                       std::string("2024-01-01"));
    settle_debt(id, "KPay", "2024-04-05");
    auto rows = get_all_transactions();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].type, "Income");
    EXPECT_EQ(rows[0].category, "Debt Repayment");
    EXPECT_EQ(rows[0].wallet, "KPay");
    EXPECT_EQ(rows[0].currency, "USD");
    // 100 at 2 % a month from 2024-01-01 to 2024-04-05 is 3 whole months, so the interest is 100 ×
    // 0.02 × 3 = 6 and the repayment is 106.
    EXPECT_DOUBLE_EQ(rows[0].amount, 106);
    EXPECT_EQ(rows[0].note, "P \u2014 rent (incl. 3mo interest 6)");
    DebtRecord d = debt(id);
    EXPECT_EQ(d.status, "paid");
    EXPECT_EQ(d.wallet, "KPay");
    EXPECT_EQ(d.settled_tx_id, rows[0].id);

    EXPECT_EQ(error_of([&] { settle_debt(id, "Cash", "2024-04-06"); }), "Debt already settled");
    EXPECT_EQ(error_of([] { settle_debt(999, "Cash", "2024-04-06"); }), "Debt not found");
    // Both refusals left the single repayment as it was.
    EXPECT_EQ(get_all_transactions().size(), 1u);

    auto owe = add_debt("Q", "i_owe", 50000.0, std::nullopt, std::nullopt, std::string("loan"), 3.0,
                        std::string("2024-01-10"));
    settle_debt(owe, "Cash", "2024-04-09");
    auto r = get_transaction_by_id(*debt(owe).settled_tx_id);
    EXPECT_EQ(r->type, "Expense");
    // 50000 at 3 % from 2024-01-10 to 2024-04-09: the day 10 is not reached in April, so 2 months,
    // 3000 in interest and 53000 in all; the note writes the interest with a thousands separator.
    EXPECT_DOUBLE_EQ(r->amount, 53000);
    EXPECT_EQ(r->note, "Q \u2014 loan (incl. 2mo interest 3,000)");
}

TEST_F(LedgerTest, FailedSettlementLeavesNoHalfWrite) {
    auto id = add_debt("P", "i_owe", 10.0);
    {
        // Make the status update fail after the repayment insert.
        Db db;
        // The trigger is created on a separate connection, so it only makes the status update
        // abort; the repayment insert that runs before it must be undone as well.
        db.exec("CREATE TRIGGER fail_paid BEFORE UPDATE OF status ON debts BEGIN SELECT RAISE(ABORT, 'disk gone'); END");
    }
    EXPECT_THROW(settle_debt(id, "Cash", "2024-03-15"), DbError);
    EXPECT_TRUE(get_all_transactions().empty());
    EXPECT_EQ(debt(id).status, "unpaid");
}

TEST_F(LedgerTest, DebtTotalsIncludeInterestToTodayInKyat) {
    add_debt("A", "owed_to_me", 100.0, std::string("USD"));
    add_debt("B", "i_owe", 50000.0);
    auto paid = add_debt("C", "i_owe", 999.0);
    settle_debt(paid, "Cash", "2024-03-15");
    EXPECT_EQ(get_debt_totals(), (std::pair<double, double>{440000, 50000}));
    add_debt("D", "i_owe", 1000.0, std::nullopt, std::nullopt, std::nullopt, 10.0, std::string("2024-01-15"));
    // 1000 at 10 % over two whole months adds 200, so D counts as 1200.
    EXPECT_EQ(get_debt_totals().second, 50000 + 1200);  // two whole months to 2024-03-15
    EXPECT_EQ(months_elapsed_until(std::string("2024-01-15")), 2);
    // A month counts only once its day is reached: 01-15 to 02-14 is 0.
    EXPECT_EQ(months_elapsed_until(std::string("2024-01-15"), std::string("2024-02-14")), 0);
}

TEST_F(LedgerTest, FiguresBeyondWhatTheLedgerHoldsAreRefused) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case { std::optional<double> amount, rate; const char *error; };
    for (const auto &c : std::vector<Case>{{1e308, 0.0, "Amount is too large"},
                                           {inf, 0.0, "Amount is too large"},
                                           {2e15, 0.0, "Amount is too large"},
                                           {5.0, 1e16, "Interest rate is too large"},
                                           {5.0, inf, "Interest rate is too large"},
                                           {5.0, std::nan(""), "Interest rate is too large"}}) {
        EXPECT_EQ(error_of([&] { add_debt("A", "i_owe", c.amount, std::nullopt, std::nullopt, std::nullopt, c.rate); }),
                  c.error) << *c.amount << " " << *c.rate;
    }
    EXPECT_TRUE(get_debts().empty());

    auto id = add_debt("A", "i_owe", 1e15, std::nullopt, std::nullopt, std::nullopt, 1.0, std::string("2024-01-15"));
    const DebtRecord before = debt(id);
    EXPECT_EQ(error_of([&] { update_debt(id, {.amount = 1e300}); }), "Amount is too large");
    EXPECT_EQ(error_of([&] { update_debt(id, {.interest_rate = 1e300}); }), "Interest rate is too large");
    // The note given with the bad rate is not saved either: a refused update changes no field.
    EXPECT_EQ(error_of([&] { update_debt(id, {.note = "x", .interest_rate = -inf}); }), "Interest rate cannot be negative");
    EXPECT_EQ(debt(id), before);

    // 1e15 and two months of 1 % is beyond the limit: no repayment, still unpaid.
    EXPECT_EQ(error_of([&] { settle_debt(id, "Cash", "2024-03-15"); }), "Amount with interest is too large");
    EXPECT_TRUE(get_all_transactions().empty());
    EXPECT_EQ(debt(id), before);
    // No whole month has passed by 02-14, so there is no interest and the amount stays at 1e15,
    // which is accepted.
    settle_debt(id, "Cash", "2024-02-14");  // no whole month yet: exactly the limit
    EXPECT_DOUBLE_EQ(get_all_transactions().front().amount, 1e15);
}

// Interest with no end date runs to today (the fixed clock: 2024-03-15).
TEST_F(LedgerTest, AbsentEndDateMeansToday) {
    // An absent end date, an empty one, and one of only spaces (including a no-break space) all
    // mean the clock's today, 2024-03-15.
    for (const std::optional<std::string> &end : {std::optional<std::string>(), std::optional<std::string>(""),
                                                   std::optional<std::string>(" \u00a0")}) {
        EXPECT_EQ(months_elapsed_until(std::string("2024-01-15"), end), 2) << end.value_or("<none>");
        EXPECT_DOUBLE_EQ(debt_interest_until(1000, 10.0, std::string("2024-01-15"), end).interest, 200);
    }
    // An end date that cannot be read, or an absent start date, gives no months, and so no
    // interest.
    EXPECT_EQ(months_elapsed_until(std::string("2024-01-15"), std::string("bad")), 0);
    EXPECT_EQ(months_elapsed_until(std::nullopt), 0);

    auto id = add_debt("P", "owed_to_me", 1000.0, std::nullopt, std::nullopt, std::nullopt, 10.0,
                       std::string("2024-01-15"));
    // An empty settlement date becomes today's date, and a debt with no note gets just the person
    // and the interest in the repayment note.
    settle_debt(id, "Cash", "");
    auto r = get_transaction_by_id(*debt(id).settled_tx_id);
    EXPECT_EQ(r->date, "2024-03-15");
    EXPECT_DOUBLE_EQ(r->amount, 1200);
    EXPECT_EQ(r->note, "P (incl. 2mo interest 200)");
}
