// Delete without a question, undo by the toast and Ctrl+Z, budget alerts
// once per threshold and month, the actions panel, backup and restore.
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "store/clock.h"
#include "store/ledger.h"
#include "store/paths.h"
#include "tests/ui/ui_fixture.h"
#include "ui/main/filter_bar.h"
#include "ui/main/transaction_form.h"
#include "ui/main/transaction_model.h"
#include "ui/main/transaction_table.h"

using namespace korvi;
using korvi::testing::UiTest;

namespace {

// Finds the transactions table by its object name.
TransactionTable *table_of(KorviWallet &w) { return w.findChild<TransactionTable *>("tx_table"); }

// Replaces the selection with whole rows, given as model row indices. In these tests row 0 is a
// header row and data rows start at 1.
void select_rows(KorviWallet &w, const std::vector<int> &rows) {
    auto *sel = table_of(w)->selectionModel();
    sel->clearSelection();
    for (int r : rows) sel->select(sel->model()->index(r, 1), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

}  // namespace

// Checks that deleting asks no question and can be undone from the toast, that only the latest
// deletion can be undone, and that header rows are ignored.
TEST_F(UiTest, DeleteThreeRowsAndHeaderThenUndo) {
    auto &w = window();
    std::vector<TransactionRow> before;
    // Four expenses of 100 to 103 Ks on the fixed day.
    for (int i = 0; i < 4; ++i) add_transaction("2024-03-15", "Expense", "Food", 100 + i, std::nullopt, "Cash", "Ks");
    w.refresh_all();
    before = get_all_transactions();
    // Nothing selected: the key is silent, the button warns.
    w.on_delete(true);
    EXPECT_TRUE(boxes_->boxes.empty());
    w.on_delete(false);
    ASSERT_EQ(boxes_->boxes.size(), 1u);
    EXPECT_EQ(boxes_->boxes[0].text, "Select a row to delete.");
    boxes_->boxes.clear();

    auto *form = find<TransactionForm>("transaction_form");
    // The first transaction is being edited, so deleting it must end the edit.
    form->start_edit(before.front().id);
    select_rows(w, {0, 1, 2, 3});  // the header and three rows
    table_of(w)->setFocus();
    QTest::keyClick(table_of(w), Qt::Key_Delete);
    EXPECT_TRUE(boxes_->boxes.empty());  // no question
    // Four rows are selected, but the header is skipped, so 3 are deleted and 1 is left.
    EXPECT_EQ(get_all_transactions().size(), 1u);
    EXPECT_FALSE(form->editing_id().has_value());
    ASSERT_TRUE(toasts()->current());
    EXPECT_EQ(toasts()->current_text(), "Deleted 3 transaction(s)");
    ASSERT_NE(toasts()->current()->undo_button(), nullptr);
    // The toast stays up at least 5 seconds so Undo can be reached.
    EXPECT_GE(toasts()->current_duration_ms(), 5000);
    QTest::mouseClick(toasts()->current()->undo_button(), Qt::LeftButton);
    EXPECT_EQ(toasts()->current_text(), "Restored 3 transaction(s)");
    // The restored rows compare equal to the originals field for field.
    EXPECT_EQ(get_all_transactions(), before);  // same ids and entry times

    // Two deletions, then Ctrl+Z twice: only the second comes back.
    select_rows(w, {1});
    w.on_delete();
    select_rows(w, {1});
    // A second deletion replaces the pending one as the target of undo.
    w.on_delete();
    EXPECT_EQ(get_all_transactions().size(), 2u);
    toasts()->hide_toast();
    QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(get_all_transactions().size(), 3u);
    QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
    // The second Ctrl+Z finds nothing pending, so the first deletion stays gone.
    EXPECT_EQ(get_all_transactions().size(), 3u);

    // Header rows are ignored by edit too.
    select_rows(w, {0});
    // A header-only selection does not start an edit.
    w.start_edit();
    EXPECT_FALSE(form->editing_id().has_value());
    select_rows(w, {1, 2});
    w.start_edit();
    // Two data rows is too many to edit.
    EXPECT_EQ(boxes_->boxes.back().text, "Select only one transaction to edit.");
}

// Ctrl+Z in a text field undoes a pending deletion, not the typing; once
// nothing is pending the field's own undo has the key again.
TEST_F(UiTest, CtrlZInATextFieldUndoesThePendingDeletion) {
    add_transaction("2024-03-15", "Expense", "Food", 100, std::nullopt, "Cash", "Ks");
    add_transaction("2024-03-15", "Expense", "Food", 200, std::nullopt, "Cash", "Ks");
    auto &w = window();
    // Runs once for the form's note field and once for the filter bar's search field.
    for (QLineEdit *field : {find<QLineEdit>("note_entry"), find<QLineEdit>("search_entry")}) {
        SCOPED_TRACE(field->objectName().toStdString());
        select_rows(w, {1});
        w.on_delete();
        ASSERT_EQ(get_all_transactions().size(), 1u);
        field->setFocus();
        QTest::keyClicks(field, "abc");
        // While a deletion is pending, Ctrl+Z restores it and leaves the typed "abc" alone.
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(get_all_transactions().size(), 2u);
        EXPECT_EQ(field->text(), "abc");
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);  // nothing pending: the field's own undo
        EXPECT_EQ(field->text(), "");
        EXPECT_EQ(get_all_transactions().size(), 2u);
        // The search text filtered the table, so the filter is cleared before the next pass
        // selects row 1.
        find<FilterBar>("filter_bar")->clear_filter();
    }
}

// Checks that budget alerts fire once when a threshold is first crossed in a month, and that a new
// month starts over.
TEST_F(UiTest, BudgetAlertsOncePerThresholdAndMonth) {
    auto &w = window();
    set_budget("Food", 50000);
    set_budget("Rent", 1000);
    struct Step {
        double food, rent;
        QString expect;  // empty: no box
    };
    const QString head = "Budget warning for this month:\n\n";
    // Food's running totals are 40,000, 45,000, 50,000 and 50,100 against 50,000. Boxes appear at
    // 80% and at 100%, none at 90% or after over budget was already shown. Rent reaches 200% in
    // one step and gets a single OVER BUDGET line.
    const Step steps[] = {
        {40000, 0, head + "Food: 80% used (40,000 / 50,000 Ks)"},
        {5000, 0, ""},
        {5000, 0, head + "Food: 100% used (50,000 / 50,000 Ks) — OVER BUDGET"},
        {100, 0, ""},
        {0, 2000, head + "Rent: 200% used (2,000 / 1,000 Ks) — OVER BUDGET"},
    };
    for (const auto &s : steps) {
        boxes_->boxes.clear();
        if (s.food > 0) add_transaction("2024-03-15", "Expense", "Food", s.food, std::nullopt, "Cash", "Ks");
        if (s.rent > 0) add_transaction("2024-03-15", "Expense", "Rent", s.rent, std::nullopt, "Cash", "Ks");
        w.check_budget_alerts();
        if (s.expect.isEmpty()) {
            EXPECT_TRUE(boxes_->boxes.empty());
        } else {
            ASSERT_EQ(boxes_->boxes.size(), 1u);
            EXPECT_EQ(boxes_->boxes[0].title, "Budget alert");
            EXPECT_EQ(boxes_->boxes[0].text, s.expect);
        }
    }
    // A new month: both categories cross with one save, one box with two lines.
    set_clock(std::make_shared<FixedClock>(QDateTime(QDate(2024, 4, 2), QTime(9, 0))));
    boxes_->boxes.clear();
    add_transaction("2024-04-02", "Expense", "Food", 41000, std::nullopt, "Cash", "Ks");
    add_transaction("2024-04-02", "Expense", "Rent", 900, std::nullopt, "Cash", "Ks");
    w.check_budget_alerts();
    ASSERT_EQ(boxes_->boxes.size(), 1u);
    // 41,000 of 50,000 is 82% and 900 of 1,000 is 90%. Both lines go into a single box.
    EXPECT_EQ(boxes_->boxes[0].text,
              head + "Food: 82% used (41,000 / 50,000 Ks)\nRent: 90% used (900 / 1,000 Ks)");
}

// Checks the actions panel's buttons at start and their warnings when no row is selected.
TEST_F(UiTest, ActionsPanelButtons) {
    auto *excel = find<QPushButton>("excel_export_btn");
    auto *sign_in = find<QPushButton>("sign_in_btn");
    auto *sync = find<QPushButton>("sync_to_cloud_btn");
    ASSERT_TRUE(excel && find<QPushButton>("pdf_export_btn") && sign_in && sync);
    EXPECT_EQ(sign_in->text(), "☁ Sign in (Paid users)");
    // The sync button starts hidden.
    EXPECT_TRUE(sync->isHidden());
    EXPECT_TRUE(excel->isEnabled());
    click(find<QPushButton>("edit_selected_btn"));
    ASSERT_EQ(boxes_->boxes.size(), 1u);
    EXPECT_EQ(boxes_->boxes[0].text, "Select a transaction to edit.");
    click(find<QPushButton>("delete_selected_btn"));
    EXPECT_EQ(boxes_->boxes.back().text, "Select a row to delete.");
}

// Checks that a backup is written, that a non-database file is refused with no change, that
// restoring a good backup reloads every view, and that declining restores nothing.
TEST_F(UiTest, BackupAndRestore) {
    auto &w = window();
    add_transaction("2024-03-15", "Income", "Salary", 1234, std::nullopt, "Cash", "Ks");
    w.refresh_all();
    const QString dir = QFileInfo(db_file()).absolutePath();
    // save_answer is the path the save dialog returns.
    boxes_->save_answer = dir + "/mine.db";
    click(find<QPushButton>("backup_btn"));
    ASSERT_EQ(boxes_->boxes.back().title, "Backup complete");
    // The backup name carries the fixed day, 20240315.
    EXPECT_TRUE(boxes_->boxes[0].text.startsWith("korviwallet_backup_20240315_"));

    // A second transaction after the backup makes the restore visible as 2 going back to 1.
    add_transaction("2024-03-15", "Income", "Salary", 1, std::nullopt, "Cash", "Ks");
    // A file that is no database is refused, and nothing changes.
    QFile junk(dir + "/junk.db");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a database");
    junk.close();
    boxes_->boxes.clear();
    boxes_->yes = true;
    boxes_->open_answer = junk.fileName();
    click(find<QPushButton>("restore_btn"));
    // The junk file is refused, and both transactions remain.
    EXPECT_EQ(boxes_->boxes.back().title, "Restore failed");
    EXPECT_EQ(get_all_transactions().size(), 2u);

    boxes_->open_answer = dir + "/mine.db";
    click(find<QPushButton>("restore_btn"));
    EXPECT_EQ(boxes_->boxes.back().title, "Restore complete");
    EXPECT_EQ(get_all_transactions().size(), 1u);
    // The table model and the balance label are reloaded from the restored file.
    EXPECT_EQ(static_cast<TransactionModel *>(table_of(w)->model())->data_row_count(), 1u);
    EXPECT_EQ(text_of("balance_label"), "1,234 Ks");

    // Declining changes nothing.
    boxes_->yes = false;
    boxes_->boxes.clear();
    click(find<QPushButton>("restore_btn"));
    // With restore declined, the confirmation is the only box shown.
    EXPECT_EQ(boxes_->boxes.size(), 1u);
}
