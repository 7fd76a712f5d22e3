// The transaction list: filter rules against the store's query, quick
// ranges, sorting and grouping, summary and empty states.
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "store/clock.h"
#include "store/ledger.h"
#include "store/ledger_state.h"
#include "tests/ui/ui_fixture.h"
#include "ui/main/filter_bar.h"
#include "ui/main/transaction_list.h"
#include "ui/main/transaction_model.h"
#include "ui/main/transaction_table.h"

using namespace korvi;
using korvi::testing::UiTest;

namespace {

class ListTest : public UiTest {
protected:
    // Static cast: the tests assume the table keeps its own TransactionModel, since any other
    // model type here would make every later call through this reference undefined.
    TransactionModel &model() {
        return *static_cast<TransactionModel *>(find<TransactionTable>("tx_table")->model());
    }
    FilterBar &bar() { return *find<FilterBar>("filter_bar"); }
    QLineEdit *entry(const char *name) { return find<QLineEdit>(name); }
    QComboBox *menu(const char *name) { return find<QComboBox>(name); }
    // Ids of the data rows shown, in table order.
    std::vector<std::int64_t> shown_ids() {
        std::vector<std::int64_t> ids;
        for (int r = 0; r < model().rowCount(); ++r)
            if (auto id = model().row_id(r)) ids.push_back(*id);
        return ids;
    }
    // Reads a cell's display text, the same string the table paints, so checks compare formatted
    // values such as "+440,000 / -5,000" rather than raw numbers.
    QString cell(int row, int col) { return model().index(row, col).data().toString(); }
    // Date header rows are shown.
    bool grouped() { return model().rowCount() > int(model().data_row_count()); }

    // Seven entries across three months and two years, in four currencies, including two transfers
    // between Cash and KPay in opposite directions; counts later in this file (seven rows in all,
    // four touching Cash, one matching "grab") follow from this set.
    void seed() {
        add_transaction("2024-03-15", "Expense", "Food", 5000, "Lunch at shop", "Cash", "Ks");
        add_transaction("2024-03-15", "Income", "Salary", 100, std::nullopt, "KPay", "USD");
        do_transfer("Cash", "KPay", 2000, std::nullopt, "2024-03-15");
        do_transfer("KPay", "Cash", 1000, "back", "2024-03-14");
        add_transaction("2024-03-14", "Expense", "Lunch", 40, "noodles", "AYAPay", "THB");
        add_transaction("2024-02-29", "Expense", "Transport", 300000, "GRAB ride", "Cash", "Ks");
        add_transaction("2023-12-31", "Income", "Bonus", 7000, "lunch money", "Banking", "Ks");
        // Seeding goes through the store, and the tests read the table right after, so the window
        // is refreshed here.
        window().refresh_all();
    }
};

}  // namespace

// Each case sets the bar's fields and applies them, then compares the shown ids with
// get_all_transactions run on the exact TxFilter the bar emitted; both sides are sorted because
// the table groups by date while the query has its own order.
TEST_F(ListTest, FilterAgreesWithStoreQuery) {
    seed();
    TxFilter last;
    // Only the latest emitted filter is kept, so after apply_filter `last` holds what the list was
    // asked to show.
    QObject::connect(&bar(), &FilterBar::filter_changed, &bar(), [&](const TxFilter &f) { last = f; });
    struct Case {
        const char *what;
        const char *search, *wallet, *min, *max, *type;
    };
    const Case cases[] = {
        {"wallet with transfers", "", "Cash", "", "", "All"},
        {"keyword in note or category", "lunch", "All", "", "", "All"},
        {"amount range in kyat", "", "All", "1000", "5000", "All"},
        {"type", "", "All", "", "", "Expense"},
        {"everything", "", "All", "", "", "All"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        entry("search_entry")->setText(c.search);
        menu("filter_wallet_menu")->setCurrentText(c.wallet);
        entry("min_entry")->setText(c.min);
        entry("max_entry")->setText(c.max);
        menu("type_filter_menu")->setCurrentText(c.type);
        bar().apply_filter();
        auto ids = shown_ids();
        std::sort(ids.begin(), ids.end());
        std::vector<std::int64_t> expect;
        for (const auto &r : get_all_transactions(last)) expect.push_back(r.id);
        std::sort(expect.begin(), expect.end());
        EXPECT_EQ(ids, expect);
        // An empty result would match an empty query trivially, so every case must also show at
        // least one row.
        EXPECT_FALSE(ids.empty());
    }
    // Cash: the expense, both transfers, the ride.
    bar().clear_filter();
    menu("filter_wallet_menu")->setCurrentText("Cash");
    bar().apply_filter();
    // A transfer counts for a wallet on either side: Cash is the source of one transfer and the
    // target of the other, and both are among the four.
    EXPECT_EQ(shown_ids().size(), 4u);
    // 40 THB is 3,400 Ks at the default rate.
    bar().clear_filter();
    // Bounds are inclusive and compared in kyat: 1,000 and 5,000 both pass, with the 2,000
    // transfer and the 40 THB lunch, while 100 USD falls far above.
    entry("min_entry")->setText("1000");
    entry("max_entry")->setText("5000");
    bar().apply_filter();
    EXPECT_EQ(shown_ids().size(), 4u);
}

// A rejected filter leaves the table untouched; `before` is taken once and checked after every
// case.
TEST_F(ListTest, FilterErrorsKeepTheList) {
    seed();
    const auto before = shown_ids();
    struct Case {
        const char *from, *min;
        bool show;
        const char *error;
    };
    // "31/02/2024" is well formed but no real day and is refused; "5,000" fails because separators
    // are not parsed; "1e308" parses but passes the limit. The last case repeats the bad date with
    // show set to false: still refused, but silently.
    const Case cases[] = {{"31/02/2024", "", true, "Use format DD/MM/YYYY."},
                          {"", "5,000", true, "Amount must be a number."},
                          {"", "1e308", true, "Amount must be at most 1,000,000,000,000,000."},
                          {"31/02/2024", "", false, nullptr}};
    for (const auto &c : cases) {
        boxes_->boxes.clear();
        entry("filter_from_entry")->setText(c.from);
        entry("min_entry")->setText(c.min);
        bar().apply_filter(c.show);
        if (c.error) {
            ASSERT_EQ(boxes_->boxes.size(), 1u);
            EXPECT_EQ(boxes_->boxes[0].text, c.error);
        } else {
            EXPECT_TRUE(boxes_->boxes.empty());
        }
        EXPECT_EQ(shown_ids(), before);
    }
}

// keyClicks does not run the event loop long enough for the timer, so right after typing all seven
// rows remain and the 350 ms debounce is pending; once it fires, "grab" matches "GRAB ride" alone,
// so matching ignores case.
TEST_F(ListTest, SearchWaitsForTheDebounce) {
    seed();
    QTest::keyClicks(entry("search_entry"), "grab");
    EXPECT_EQ(shown_ids().size(), 7u);
    auto *debounce = find<QTimer>("search_debounce");
    ASSERT_NE(debounce, nullptr);
    EXPECT_TRUE(debounce->isActive());
    EXPECT_EQ(debounce->interval(), 350);
    EXPECT_TRUE(wait_until([&] { return shown_ids().size() == 1u; }, 2000));
}

// The clock is fixed at 9:00 on each day before asking for a range, so results never depend on the
// real date. A week runs from Monday to today, last_month covers the whole previous month
// (crossing the year in January), month runs from the 1st to today.
TEST_F(ListTest, QuickRanges) {
    QLineEdit *from = entry("filter_from_entry"), *to = entry("filter_to_entry");
    struct Case {
        QDate today;
        const char *range, *from, *to;
    };
    const Case cases[] = {
        {QDate(2024, 3, 11), "week", "11/03/2024", "11/03/2024"},      // a Monday
        {QDate(2024, 3, 17), "week", "11/03/2024", "17/03/2024"},      // a Sunday
        {QDate(2024, 1, 20), "last_month", "01/12/2023", "31/12/2023"},  // January
        {QDate(2024, 3, 20), "last_month", "01/02/2024", "29/02/2024"},  // March of a leap year
        {QDate(2024, 3, 20), "month", "01/03/2024", "20/03/2024"},
    };
    for (const auto &c : cases) {
        set_clock(std::make_shared<FixedClock>(QDateTime(c.today, QTime(9, 0))));
        bar().filter_quick_range(c.range);
        EXPECT_EQ(from->text(), c.from) << c.range;
        EXPECT_EQ(to->text(), c.to) << c.range;
    }
    // An unknown range name changes nothing: the from field keeps "x" instead of being cleared.
    from->setText("x");
    bar().filter_quick_range("decade");
    EXPECT_EQ(from->text(), "x");
}

TEST_F(ListTest, SortTogglesAndGrouping) {
    seed();
    auto *list = find<TransactionList>("transaction_list");
    // Default: grouped, newest first; headers carry the year when years differ.
    ASSERT_TRUE(model().is_header(0));
    EXPECT_EQ(cell(0, COL_TIME), "15 Mar 2024 (Fri)");
    EXPECT_EQ(cell(0, COL_ID), DATE_GROUP_MARKER);
    // 100 USD = 440,000 Ks income; a 5,000 expense; the transfer adds nothing.
    EXPECT_EQ(cell(0, COL_AMOUNT), "+440,000 / -5,000");
    // Row 1 is the newest entry of the first day, the transfer added last on 15 Mar. Rows under 14
    // Mar (header at 4) carry odd/even tags in place of "today".
    EXPECT_EQ(model().index(1, 0).data(TagsRole).toStringList(), QStringList({"today", "transfer"}));
    ASSERT_TRUE(model().is_header(4));
    EXPECT_EQ(model().index(5, 0).data(TagsRole).toStringList(), QStringList({"odd", "expense"}));
    EXPECT_EQ(model().index(6, 0).data(TagsRole).toStringList(), QStringList({"even", "transfer"}));

    // Column 0 is skipped, so index 4 is the Amount heading and 5 the Note heading.
    auto heads = [&] {
        QStringList h;
        for (int c = 1; c < COL_COUNT; ++c) h << model().headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        return h;
    };
    // The first click on a column sorts descending and drops the date headers; a second click
    // flips to ascending. Amounts compare in kyat, so 100 USD outranks 300,000 Ks and 1,000 Ks is
    // the smallest.
    list->on_sort_column("Amount");
    EXPECT_FALSE(grouped());
    EXPECT_EQ(heads()[4], "Amount  ▼");
    EXPECT_EQ(cell(0, COL_AMOUNT), "+100 USD");  // 440,000 Ks beats 300,000 Ks
    list->on_sort_column("Amount");
    EXPECT_EQ(heads()[4], "Amount  ▲");
    EXPECT_EQ(cell(0, COL_AMOUNT), "1,000 Ks");
    // Changing column clears the arrow on the old heading; Note starts ascending, and an empty
    // note, shown as "—", comes first.
    list->on_sort_column("Note");
    EXPECT_EQ(heads()[4], "Amount");
    EXPECT_EQ(heads()[5], "Note  ▲");
    EXPECT_EQ(cell(0, COL_NOTE), "—");
    // Time brings back the grouped, newest-first view; a second Time click drops the headers and
    // puts the oldest first, the 2023 bonus.
    list->on_sort_column("Time");
    EXPECT_TRUE(grouped());
    EXPECT_TRUE(model().is_header(0));
    list->on_sort_column("Time");
    EXPECT_FALSE(grouped());
    EXPECT_EQ(cell(0, COL_AMOUNT), "+7,000 Ks");
}

// Starts on an empty ledger: the no-data message shows and the summary is blank.
TEST_F(ListTest, SummaryAndEmptyStates) {
    auto &w = window();
    auto *table = find<TransactionTable>("tx_table");
    auto *empty = find<QLabel>("empty_label");
    auto *summary = find<QLabel>("summary_label");
    EXPECT_TRUE(empty->isVisibleTo(table));
    EXPECT_TRUE(empty->text().startsWith("📭  No transactions yet\n"));
    EXPECT_EQ(summary->text(), "");
    add_transaction("2024-03-15", "Income", "Salary", 1500, std::nullopt, "Cash", "Ks");
    add_transaction("2024-03-15", "Expense", "Food", 1500, std::nullopt, "Cash", "Ks");
    w.refresh_all();
    EXPECT_FALSE(empty->isVisibleTo(table));
    EXPECT_EQ(summary->text(), "2 entries   ·   In +1,500   ·   Out -1,500   ·   Net +0 Ks");
    // Equal income and expense net to zero, and a zero net still takes the "green" tone.
    EXPECT_EQ(summary->property("tone").toString(), "green");
    EXPECT_EQ(model().index(1, 0).data(TagsRole).toStringList(), QStringList({"today", "expense"}));
    // The type menu applies at once, with no apply_filter; nothing matches Transfer, so the
    // no-match message replaces the no-data one.
    menu("type_filter_menu")->setCurrentText("Transfer");
    EXPECT_TRUE(empty->isVisibleTo(table));
    EXPECT_TRUE(empty->text().startsWith("🔍  No matching transactions\n"));
}

// Changes made in the window reach the table and the dashboard from the
// changed rows alone, and what they show equals a window built afresh.
TEST_F(ListTest, ChangesReachTheTableWithoutAFullRead) {
    // An add, an update moving date, type, wallet and currency, a delete, a sort and another add
    // must leave full_reads unchanged. Then reopen builds the window afresh (a full read), and its
    // table, summary and balance text must equal the incremental result.
    seed();
    auto &w = window();
    LedgerState &state = ledger_state();
    auto table_text = [&] {
        QStringList out;
        for (int r = 0; r < model().rowCount(); ++r)
            for (int c = 0; c < COL_COUNT; ++c) out << model().index(r, c).data().toString();
        return out << text_of("summary_label") << text_of("balance_label");
    };
    const auto fulls = state.full_reads();
    const auto first = add_transaction("2024-03-15", "Expense", "Food", 1250, "tea", "Cash", "Ks");
    w.refresh_all();
    update_transaction(first, "2024-03-13", "Income", "Bonus", 99, "tea", "KPay", "SGD");
    w.refresh_all();
    const auto ids = shown_ids();
    // ids[2] is the third data row in table order at this point, so which entry goes depends on
    // the grouped order after the update.
    delete_transaction(ids[2]);
    w.refresh_all();
    find<TransactionList>("transaction_list")->on_sort_column("Amount");
    add_transaction("2024-03-01", "Expense", "Rent", 600000, std::nullopt, "Banking", "Ks");
    w.refresh_all();
    EXPECT_EQ(state.full_reads(), fulls);
    const QStringList incremental = table_text();
    reopen();
    // The fresh window opens in default order, so Amount is applied again to compare like with
    // like.
    find<TransactionList>("transaction_list")->on_sort_column("Amount");
    EXPECT_EQ(table_text(), incremental);
    EXPECT_GT(state.full_reads(), fulls);
}
