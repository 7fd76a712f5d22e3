// The filter on compact rows selects exactly what the filter on full rows
// selects, for every filter of a table against rows chosen to sit on the
// edges (texts in any case, a keyword across note and category, transfers,
// currencies, odd dates), also for rows added after it was prepared.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/ledger_rows.h"
#include "store/row_filter.h"
#include "store/tx_filter.h"

using namespace korvi;

namespace {

// Builds one row field by field; note and currency are optional so a case can hold std::nullopt
// apart from an empty string, and rows 4 and 10 differ from row 6 exactly that way.
TransactionRow tx(std::int64_t id, const char *date, const char *type, const char *category, const char *wallet,
                  double amount, std::optional<std::string> note, std::optional<std::string> currency) {
    TransactionRow r;
    r.id = id;
    r.date = date;
    r.type = type;
    r.category = category;
    r.wallet = wallet;
    r.amount = amount;
    r.note = std::move(note);
    r.currency = std::move(currency);
    return r;
}

// Edge rows: three on one day, transfers whose wallet reads "A -> B", a lowercase type and an
// uppercase category (row 11), an empty date, an unpadded date, non-date text, currencies other
// than Ks with null and empty ones, and wallets such as "Cashbox" and "MyCash" that contain "Cash"
// without being it.
std::vector<TransactionRow> first_rows() {
    return {
        tx(1, "2024-03-15", "Expense", "Food", "Cash", 5000, "Lunch at Shop", "Ks"),
        tx(2, "2024-03-15", "Income", "Salary", "KPay", 100, std::nullopt, "USD"),
        tx(3, "2024-03-15", "Transfer", "Wallet Transfer", "Cash -> KPay", 2000, std::nullopt, "Ks"),
        tx(4, "2024-03-14", "Transfer", "Wallet Transfer", "KPay -> Cash", 1000, "back", std::nullopt),
        tx(5, "2024-03-14", "Expense", "Lunch", "AYAPay", 40, "noodles", "THB"),
        tx(6, "2024-02-29", "Expense", "Transport", "Cashbox", 300000, "GRAB ride", ""),
        tx(7, "2023-12-31", "Income", "Bonus", "Banking", 7000, "lunch money", "SGD"),
        tx(8, "", "Expense", "shop", "Cash", 1, "", "Ks"),
        tx(9, "2024-3-5", "Expense", "Food", "Cash", 2, "at", "Ks"),
        tx(10, "garbage", "Income", "Food", "MyCash", 3000, "lunch at", std::nullopt),
        tx(11, "2024-03-16", "expense", "FOOD", "cash", 3400, "Sh", "Ks"),
        tx(15, "2024-03-10", "Expense", "Shop", "Cash", 10, "lunch at", "Ks"),
    };
}

// Rows that bring texts the filters were prepared without.
std::vector<TransactionRow> later_rows() {
    // These bring the wallet "Wave" and the category "Gift", which the "never seen" filters name,
    // so those filters first match nothing and must still agree once such rows arrive.
    return {
        tx(12, "2024-03-15", "Expense", "Gift", "Wave", 4000, "for at", "Ks"),
        tx(13, "2024-04-01", "Expense", "Shopping", "Wave -> Cash", 5, "dinner AT", "USD"),
        tx(14, "2024-03-20", "Income", "Gift", "Cash", 900, "new lunch", std::nullopt),
    };
}

// The braced list fills TxFilter in this order, so the arguments must follow it: from, to,
// keyword, wallet, category, min, max, type.
TxFilter filter(std::optional<std::string> from, std::optional<std::string> to, std::optional<std::string> keyword,
                std::optional<std::string> wallet, std::optional<std::string> category,
                std::optional<double> min, std::optional<double> max, std::optional<std::string> type) {
    return {std::move(from), std::move(to), std::move(keyword), std::move(wallet),
            std::move(category), min, max, std::move(type)};
}

}  // namespace

// Compares the compact-row filter against tx_passes_filter on the full rows as the reference, both
// before and after the store changes.
TEST(RowFilter, SelectsWhatTheRowFilterSelects) {
    const auto none = std::nullopt;
    // Each pair carries a name for SCOPED_TRACE, so a failure shows which filter broke.
    const std::vector<std::pair<const char *, TxFilter>> filters = {
        {"nothing", filter(none, none, none, none, none, none, none, none)},
        {"all menus at All", filter("", "", "  ", "All", "All", none, none, "All")},
        {"date range", filter("2024-03-01", "2024-03-15", none, none, none, none, none, none)},
        {"from only, an odd bound", filter("2024-3", none, none, none, none, none, none, none)},
        {"to only", filter(none, "2024-02-29", none, none, none, none, none, none)},
        {"keyword in note or category", filter(none, none, "lunch", none, none, none, none, none)},
        {"keyword upper case, trimmed", filter(none, none, " LUNCH ", none, none, none, none, none)},
        {"keyword across the joining space", filter(none, none, "at sh", none, none, none, none, none)},
        {"keyword ending in the category", filter(none, none, "shop food", none, none, none, none, none)},
        {"keyword of a space inside", filter(none, none, "t f", none, none, none, none, none)},
        {"keyword spanning a null note", filter(none, none, " salary", none, none, none, none, none)},
        {"keyword of many spaces", filter(none, none, std::string(70, ' ') + "x" + std::string(70, ' ') + "a b",
                                          none, none, none, none, none)},
        {"wallet with transfers", filter(none, none, none, "Cash", none, none, none, none)},
        {"wallet never seen", filter(none, none, none, "Wave", none, none, none, none)},
        {"category", filter(none, none, none, none, "Food", none, none, none)},
        {"category never seen", filter(none, none, none, none, "Gift", none, none, none)},
        {"type", filter(none, none, none, none, none, none, none, "Expense")},
        {"amount range in kyat", filter(none, none, none, none, none, 1000.0, 5000.0, none)},
        {"minimum only", filter(none, none, none, none, none, 3400.0, none, none)},
        {"everything at once", filter("2024-01-01", "2024-12-31", "a", "Cash", "Food", 1.0, 10000.0, "Expense")},
    };
    // Both sides get the same fixed rates, so the amount bounds, which are in kyat, convert
    // foreign rows the same way.
    const Rates rates{85, 3300, 4400};
    for (const auto &[what, f] : filters) {
        SCOPED_TRACE(what);
        // A fresh store for each filter keeps the rows put by one round out of the next.
        LedgerRows rows;
        for (const auto &r : first_rows()) rows.put(r);
        // The RowFilter is prepared against the rows as they stand here, before the later rows
        // exist.
        RowFilter rf(rows, f, rates);
        // Walks every slot and compares rf.passes on the compact row with the reference on the
        // full row at that slot; the id in the message names the row that differs.
        auto check = [&] {
            // slot_count is read on each call, so the second check also covers the slots the later
            // puts add.
            for (std::uint32_t s = 0; s < rows.slot_count(); ++s)
                EXPECT_EQ(rf.passes(rows.at(s)), tx_passes_filter(rows.row(s), f, rates)) << "id " << rows.at(s).id;
        };
        check();
        // Rows put after the filter was prepared, some slots changed in place.
        for (const auto &r : later_rows()) rows.put(r);
        // Putting id 5 again changes an existing slot in place and gives it a new date, category,
        // wallet, note and currency.
        rows.put(tx(5, "2024-03-18", "Expense", "Gift", "Wave", 50, "lunch at Gift", "USD"));
        // Must still agree with the reference for new and rewritten slots alike.
        check();
    }
}
