// The transaction list kept up to date change by change shows exactly what a
// list painted afresh from the same rows shows: seeded random adds, edits,
// deletes and re-adds under several filters and every order, checked after
// every step row by row, with the day headers, the summary and the empty state.
#include <QLabel>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "store/ledger_rows.h"
#include "tests/ui/ui_fixture.h"
#include "ui/main/transaction_list.h"
#include "ui/main/transaction_model.h"
#include "ui/main/transaction_table.h"

using namespace korvi;
using korvi::testing::UiTest;

namespace {

// Everything the list shows, as text.
struct Shown {
    std::vector<QStringList> rows;
    QStringList headings;
    QString summary, empty_text;
    bool empty_visible = false;
    double in = 0, out = 0;

    bool operator==(const Shown &) const = default;
};

Shown shown(TransactionList &list) {
    auto *model = static_cast<TransactionModel *>(list.findChild<TransactionTable *>("tx_table")->model());
    Shown s;
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < COL_COUNT; ++c) cells << model->index(r, c).data().toString();
        cells << model->index(r, 0).data(TagsRole).toStringList().join(',');
        s.rows.push_back(cells);
    }
    for (int c = 0; c < COL_COUNT; ++c) s.headings << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    s.summary = list.findChild<QLabel *>("summary_label")->text();
    auto *empty = list.findChild<QLabel *>("empty_label");
    s.empty_text = empty->text();
    s.empty_visible = !empty->isHidden();
    s.in = model->income_total();
    s.out = model->expense_total();
    return s;
}

std::string describe(const Shown &s) {
    std::string out = s.summary.toStdString() + "\n";
    for (const auto &r : s.rows) out += r.join(" | ").toStdString() + "\n";
    return out;
}

// Random rows from small sets of values, so that days, categories and keys
// collide; new notes and a new category bring texts the list has not seen.
class RowMaker {
public:
    explicit RowMaker(unsigned seed) : m_rng(seed) {}

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }

    TransactionRow make(std::int64_t id) {
        static const char *const dates[] = {"2024-03-15", "2024-03-14", "2024-03-14", "2024-02-29",
                                            "2023-12-31", "2024-3-5",   "2024-03-16"};
        static const char *const types[] = {"Income", "Expense", "Expense", "Transfer"};
        static const char *const categories[] = {"Food", "food", "Salary", "Lunch", "Shop"};
        static const char *const wallets[] = {"Cash", "KPay", "cash"};
        static const double amounts[] = {0.1, 0.2, 0.3, 2.5, 1500, 1e15, 40, 3.3};
        TransactionRow r;
        r.id = id;
        r.date = dates[pick(7)];
        r.type = types[pick(4)];
        r.category = r.type == "Transfer" ? "Wallet Transfer" : (pick(12) ? categories[pick(5)] : "New " + std::to_string(id));
        r.wallet = r.type == "Transfer" ? (pick(2) ? "Cash -> KPay" : "KPay -> Cash") : wallets[pick(3)];
        r.amount = amounts[pick(8)];
        switch (pick(5)) {
        case 0: break;
        case 1: r.note = ""; break;
        case 2: r.note = "lunch at"; break;
        case 3: r.note = " Lunch "; break;
        default: r.note = "note " + std::to_string(pick(1000)); break;
        }
        static const char *const currencies[] = {"Ks", "USD", "THB", ""};
        if (pick(5)) r.currency = currencies[pick(4)];
        if (pick(4)) r.created_at = "2024-03-15 0" + std::to_string(pick(10)) + ":30:00";
        return r;
    }

private:
    std::mt19937 m_rng;
};

TxFilter filter_named(int which) {
    TxFilter f;
    f.type_filter = "All";
    switch (which) {
    case 1: f.keyword = "lunch"; break;
    case 2:
        f.type_filter = "Expense";
        f.wallet = "Cash";
        break;
    case 3:
        f.amount_min = 1;
        f.amount_max = 200000;
        break;
    case 4:
        f.date_from = "2024-03-01";
        f.category = "Food";
        break;
    case 5: f.type_filter = "Transfer"; break;  // often empty
    default: break;
    }
    return f;
}

// Heading clicks from the default order: none, or columns (twice to turn round).
const std::vector<std::vector<const char *>> ORDERS = {
    {}, {"Time"}, {"Time", "Time"}, {"Type"}, {"Category", "Category"}, {"Wallet"}, {"Amount"}, {"Amount", "Amount"}, {"Note"}};

}  // namespace

TEST_F(UiTest, ListChangedRowByRowEqualsListPaintedAfresh) {
    for (std::size_t order = 0; order < ORDERS.size(); ++order) {
        for (int which = 0; which <= 5; ++which) {
            const unsigned seed = unsigned(order * 10 + which);
            SCOPED_TRACE("order " + std::to_string(order) + ", filter " + std::to_string(which));
            RowMaker maker(seed);
            const TxFilter f = filter_named(which);
            LedgerRows rows;
            std::int64_t next_id = 1;
            std::vector<std::int64_t> live, deleted;
            for (; next_id <= 12; ++next_id) {
                rows.put(maker.make(next_id));
                live.push_back(next_id);
            }
            TransactionList kept;
            for (const char *col : ORDERS[order]) kept.on_sort_column(col);
            kept.show_rows(&rows, f);
            for (int step = 0; step < 30; ++step) {
                // One to three changes on different rows, then one update.
                std::vector<RowChange> changes;
                std::vector<std::int64_t> touched;
                auto edit = [&](std::int64_t id) {
                    auto put = rows.put(maker.make(id));
                    ASSERT_FALSE(put.moved_slots);
                    changes.push_back({put.slot, put.before});
                    touched.push_back(id);
                };
                const int n = 1 + maker.pick(3);
                for (int k = 0; k < n; ++k) {
                    std::vector<std::int64_t> free_live, free_deleted;
                    for (auto id : live)
                        if (std::find(touched.begin(), touched.end(), id) == touched.end()) free_live.push_back(id);
                    for (auto id : deleted)
                        if (std::find(touched.begin(), touched.end(), id) == touched.end()) free_deleted.push_back(id);
                    const int op = maker.pick(10);
                    if (op < 3 || free_live.empty()) {
                        edit(next_id++);  // a new row
                    } else if (op < 6) {
                        edit(free_live[std::size_t(maker.pick(int(free_live.size())))]);  // date, amount, type... change
                    } else if (op < 9) {  // a delete
                        const std::int64_t id = free_live[std::size_t(maker.pick(int(free_live.size())))];
                        changes.push_back(*rows.remove(id));
                        touched.push_back(id);
                    } else if (!free_deleted.empty()) {
                        edit(free_deleted.back());  // undo: the same id back in its slot
                    }
                }
                if (step % 13 == 6 && !live.empty()) {
                    // The same row twice in one update: painted afresh, as the
                    // list cannot tell which old version it shows.
                    edit(live.front());
                    edit(live.front());
                }
                kept.apply_changes(changes);
                // Now and then the kept list re-sorts or re-filters what it holds.
                if (step % 7 == 3) kept.set_filter(f);
                if (step % 11 == 5 && !ORDERS[order].empty()) {
                    kept.on_sort_column(ORDERS[order].front());
                    kept.on_sort_column(ORDERS[order].front());
                }
                live.clear();
                deleted.clear();
                for (std::uint32_t s = 0; s < rows.slot_count(); ++s)
                    (rows.at(s).live ? live : deleted).push_back(rows.at(s).id);

                TransactionList fresh;
                for (const char *col : ORDERS[order]) fresh.on_sort_column(col);
                fresh.show_rows(&rows, f);
                const Shown want = shown(fresh), got = shown(kept);
                ASSERT_EQ(got, want) << "step " << step << "\nkept:\n" << describe(got) << "fresh:\n" << describe(want);
            }
        }
    }
}
