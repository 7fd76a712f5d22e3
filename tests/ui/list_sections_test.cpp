// The filter bar and the transaction list built alone, without the main
// window: what each emits, and that the list sorts the rows it was handed.
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "app/task_runner.h"
#include "app/window_context.h"
#include "store/ledger_rows.h"
#include "tests/ui/ui_fixture.h"
#include "ui/main/filter_bar.h"
#include "ui/main/transaction_list.h"
#include "ui/main/transaction_model.h"
#include "ui/main/transaction_table.h"

using namespace korvi;
using korvi::testing::UiTest;

namespace {

class NoToasts : public ToastSink {
public:
    void show_toast(const QString &, std::function<void()>, int) override {}
    void hide_toast() override {}
};

// A section's context without a main window. The fixture's ledger, clock and
// boxes are set up, but no window is ever built.
class SectionTest : public UiTest {
protected:
    QWidget host;
    TaskRunner runner{&host};
    NoToasts toasts;
    WindowContext ctx{&host, runner, toasts};
};

TransactionRow row(std::int64_t id, const char *date, const char *type, double amount, const char *note) {
    TransactionRow r;
    r.id = id;
    r.date = date;
    r.type = type;
    r.category = "Food";
    r.wallet = "Cash";
    r.amount = amount;
    r.note = note;
    return r;
}

}  // namespace

TEST_F(SectionTest, FilterBarEmitsOnceAfterTheTypingPauses) {
    FilterBar bar(ctx);
    bar.show();
    std::vector<TxFilter> emitted;
    QObject::connect(&bar, &FilterBar::filter_changed, &bar, [&](const TxFilter &f) { emitted.push_back(f); });
    bar.set_categories({"Salary", "Gift"}, {"Food", "Gift"});
    bar.findChild<QComboBox *>("filter_category_menu")->setCurrentText("Gift");

    QTest::keyClicks(bar.findChild<QLineEdit *>("search_entry"), " grab ");
    EXPECT_TRUE(emitted.empty());  // not at every key
    ASSERT_TRUE(wait_until([&] { return !emitted.empty(); }, 2000));
    EXPECT_FALSE(bar.findChild<QTimer *>("search_debounce")->isActive());  // nothing more pending
    ASSERT_EQ(emitted.size(), 1u);
    EXPECT_EQ(emitted[0].keyword, "grab");
    EXPECT_EQ(emitted[0].category, "Gift");
    EXPECT_EQ(emitted[0].wallet, "All");
    EXPECT_EQ(emitted[0].type_filter, "All");

    // A bad amount: one box over the context's window, nothing emitted.
    bar.findChild<QLineEdit *>("max_entry")->setText("lots");
    bar.apply_filter();
    EXPECT_EQ(emitted.size(), 1u);
    ASSERT_EQ(boxes_->boxes.size(), 1u);
    EXPECT_EQ(boxes_->boxes[0].text, "Amount must be a number.");

    // Clearing resets every field and asks for the whole list at once.
    bar.clear_filter();
    ASSERT_EQ(emitted.size(), 2u);
    EXPECT_FALSE(emitted[1].keyword);
    EXPECT_FALSE(emitted[1].amount_max);
    EXPECT_EQ(emitted[1].category, "All");
    const QStringList expect_cats{"All", "Salary", "Gift", "Food"};
    QStringList cats;
    auto *menu = bar.findChild<QComboBox *>("filter_category_menu");
    for (int i = 0; i < menu->count(); ++i) cats << menu->itemText(i);
    EXPECT_EQ(cats, expect_cats);
}

TEST_F(SectionTest, ListSortsTheRowsItWasHandedAndReportsTheSelection) {
    // None of these rows is in the ledger: whatever the list shows, it did not read.
    LedgerRows rows;
    for (const auto &r : {row(1, "2024-03-14", "Expense", 300, "b"), row(2, "2024-03-15", "Income", 100, "c"),
                          row(3, "2024-03-15", "Expense", 200, "a")})
        rows.put(r);
    TransactionList list;
    list.resize(1000, 700);
    list.show();
    auto *table = list.findChild<TransactionTable *>("tx_table");
    auto *model = static_cast<TransactionModel *>(table->model());
    auto ids = [&] {
        std::vector<std::int64_t> out;
        for (int r = 0; r < model->rowCount(); ++r)
            if (auto id = model->row_id(r)) out.push_back(*id);
        return out;
    };
    TxFilter f;
    f.type_filter = "All";
    list.show_rows(&rows, f);
    EXPECT_EQ(ids(), (std::vector<std::int64_t>{3, 2, 1}));  // newest day first, then the newest entry
    EXPECT_TRUE(model->is_header(0));

    // A click on the Amount heading: largest first, no date headers.
    QHeaderView *head = table->horizontalHeader();
    const QPoint at(head->sectionViewportPosition(COL_AMOUNT) + 10, head->height() / 2);
    QTest::mouseClick(head->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(ids(), (std::vector<std::int64_t>{1, 3, 2}));
    EXPECT_EQ(model->rowCount(), 3);
    list.on_sort_column("Note");
    EXPECT_EQ(ids(), (std::vector<std::int64_t>{3, 1, 2}));

    // Back to the grouped order; the selection names a header row as none.
    list.on_sort_column("Time");
    auto *sel = table->selectionModel();
    for (int r : {0, 2}) sel->select(model->index(r, 1), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(list.selected(), (std::vector<std::optional<std::int64_t>>{std::nullopt, 2}));

    std::vector<std::int64_t> edits;
    int delete_keys = 0;
    QObject::connect(&list, &TransactionList::edit_requested, &list, [&](std::int64_t id) { edits.push_back(id); });
    QObject::connect(&list, &TransactionList::delete_key_pressed, &list, [&] { ++delete_keys; });
    for (int r : {1, 0}) {  // a header row asks for nothing
        const QPoint p = table->visualRect(model->index(r, COL_TYPE)).center();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, p);  // a real double click starts as a click
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, p);
    }
    EXPECT_EQ(edits, std::vector<std::int64_t>{3});
    QTest::keyClick(table, Qt::Key_Delete);
    EXPECT_EQ(delete_keys, 1);

    // Before the rows go, the list lets go of them.
    list.clear();
    EXPECT_EQ(model->rowCount(), 0);
    list.on_sort_column("Amount");
    EXPECT_EQ(model->rowCount(), 0);
}
