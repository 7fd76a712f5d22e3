// The transaction form: validation order, the four writes and their toasts,
// editing with missing categories and wallets, the date entry and picker, and
// the form built alone handing its writes over.
#include <algorithm>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/strings.h"
#include "app/task_runner.h"
#include "app/window_context.h"
#include "store/clock.h"
#include "store/ledger.h"
#include "tests/ui/ui_fixture.h"
#include "ui/main/date_picker.h"
#include "ui/main/transaction_form.h"

using namespace korvi;
using korvi::testing::UiTest;

namespace {

// Searches all descendants of root, not only direct children, for a T with that object name.
// findChild returns nullptr when nothing matches, and the callers dereference the result without
// checking.
template <typename T>
T *child(QWidget &root, const char *name) {
    return root.findChild<T *>(QString::fromLatin1(name));
}

// Sets the fields an entry needs through their object names. The to-wallet menu is only set for a
// Transfer, so other types leave its selection as it was. The two default wallets differ, so a
// transfer passes the wallet check unless a case passes the same name twice.
void fill(QWidget &form, const QString &type, const QString &date, const QString &amount,
          const QString &from = "Cash", const QString &to = "KPay") {
    child<QComboBox>(form, "type_menu")->setCurrentText(type);
    child<QLineEdit>(form, "date_entry")->setText(date);
    child<QLineEdit>(form, "amount_entry")->setText(amount);
    child<QComboBox>(form, "wallet_menu")->setCurrentText(from);
    if (type == "Transfer") child<QComboBox>(form, "to_wallet_menu")->setCurrentText(to);
}

// Keeps the text of every toast and ignores the action and the duration, so the standalone form
// test can prove nothing was toasted.
class RecordingToasts : public ToastSink {
public:
    QStringList shown;
    void show_toast(const QString &text, std::function<void()>, int) override { shown << text; }
    void hide_toast() override {}
};

}  // namespace

// The table's cases show the order of the checks. "31/02/2024" with "abc" gets the date message,
// not the number one, so the date is checked first. For a transfer from Cash to Cash, "0" and
// "1e308" both get the wallet message, so equal wallets are caught before the amount's size.
// "-1e308" gets the sign message, so the sign is checked before the upper bound.
TEST_F(UiTest, OnAddChecksInOrder) {
    // A stored value of 0 means the saved amount is not compared. Only the cases that set it check
    // the parsed number, for example "2.5 lakh" → 2.5 × 100,000 = 250000.
    struct Case {
        const char *type, *date, *amount, *from, *to;
        const char *error;  // nullptr: saved
        double stored = 0;  // when set: the amount the new row holds
    };
    // " 5000 " is accepted, so spaces around the amount are ignored, while "5,000" is refused. The
    // limit is inclusive: 1000000000000000 saves, but one more is refused.
    const Case cases[] = {
        {"Expense", "15/03/2024", "5,000", "Cash", "", "Amount must be a number."},
        {"Expense", "15/03/2024", " 5000 ", "Cash", "", nullptr},
        {"Expense", "15/03/2024", "12.5", "Cash", "", nullptr},
        {"Expense", "15/03/2024", "0", "Cash", "", "Amount must be greater than 0."},
        {"Income", "15/03/2024", "-3", "Cash", "", "Amount must be greater than 0."},
        {"Transfer", "15/03/2024", "-3", "Cash", "KPay", "Transfer amount must be greater than 0."},
        {"Transfer", "15/03/2024", "0", "Cash", "Cash", "From and To wallet must be different."},
        {"Expense", "", "5000", "Cash", "", "Use format DD/MM/YYYY."},
        {"Expense", "31/02/2024", "abc", "Cash", "", "Use format DD/MM/YYYY."},
        {"Expense", "2024-03-05", "7", "Cash", "", nullptr},
        // Beyond what the ledger holds exactly, after the other checks.
        {"Expense", "15/03/2024", "1e308", "Cash", "", "Amount must be at most 1,000,000,000,000,000."},
        {"Income", "15/03/2024", "1000000000000001", "Cash", "", "Amount must be at most 1,000,000,000,000,000."},
        {"Transfer", "15/03/2024", "2e15", "Cash", "KPay", "Amount must be at most 1,000,000,000,000,000."},
        {"Income", "15/03/2024", "-1e308", "Cash", "", "Amount must be greater than 0."},
        {"Transfer", "15/03/2024", "1e308", "Cash", "Cash", "From and To wallet must be different."},
        {"Expense", "", "1e308", "Cash", "", "Use format DD/MM/YYYY."},
        {"Income", "15/03/2024", "1000000000000000", "Cash", "", nullptr},
        // Myanmar digits read as 0-9; a lakh is 100,000.
        {"Expense", "၁၅/၀၃/၂၀၂၄", "၅၀၀၀", "Cash", "", nullptr, 5000},
        {"Expense", "15/03/2024", "၅,၀၀၀", "Cash", "", "Amount must be a number."},
        {"Income", "15/03/2024", "2.5 lakh", "Cash", "", nullptr, 250000},
        {"Income", "15/03/2024", "၅ သိန်း", "Cash", "", nullptr, 500000},
        {"Income", "15/03/2024", "lakh", "Cash", "", "Amount must be a number."},
    };
    auto *form = find<TransactionForm>("transaction_form");
    auto *amount = find<QLineEdit>("amount_entry");
    // All cases share one form and one ledger, and saved rows pile up. So each case compares
    // against the count taken just before it, and clears the boxes so only its own box is counted.
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.date + " " + c.amount);
        boxes_->boxes.clear();
        const auto before = get_all_transactions().size();
        fill(*form, c.type, c.date, c.amount, c.from, c.to);
        form->on_add();
        if (c.error) {
            ASSERT_EQ(boxes_->boxes.size(), 1u);
            EXPECT_EQ(boxes_->boxes[0].text, c.error);
            EXPECT_EQ(get_all_transactions().size(), before);
            EXPECT_EQ(amount->text(), c.amount);  // the form keeps what was typed
        } else {
            EXPECT_TRUE(boxes_->boxes.empty());
            const auto rows = get_all_transactions();
            EXPECT_EQ(rows.size(), before + 1);
            if (c.stored) {
                // any_of is used because the rows of earlier cases are still present. Exact
                // equality holds here because every checked value is a whole number.
                EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const auto &r) { return r.amount == c.stored; }));
            }
        }
    }
    // The ISO date is stored like its DD/MM/YYYY form.
    TxFilter f;
    // Only one case used 5 March 2024. Setting both bounds to that day must therefore find exactly
    // one row.
    f.date_from = f.date_to = "2024-03-05";
    EXPECT_EQ(get_all_transactions(f).size(), 1u);
}

// Runs one form through the four writes, each with its toast: adding an expense, adding a
// transfer, updating that transfer and updating the expense.
TEST_F(UiTest, WritesShowTheirToastsAndKeepChoices) {
    window();
    auto *form = find<TransactionForm>("transaction_form");
    auto *currency = find<QComboBox>("currency_menu");
    auto *category = find<QComboBox>("category_menu");
    auto *amount = find<QLineEdit>("amount_entry");
    fill(*form, "Expense", "15/03/2024", "5000");
    currency->setCurrentText("THB");
    category->setCurrentText("Rent");
    find<QLineEdit>("note_entry")->setText("  rent  ");
    form->on_add();
    // The toast writes 5000 with a thousands separator and uses the currency that was chosen.
    EXPECT_EQ(toasts()->current_text(), "✓ Expense saved  ·  5,000 THB");
    EXPECT_EQ(currency->currentText(), "THB");
    EXPECT_EQ(category->currentText(), "Rent");
    // After a save the amount is cleared, but the currency and the category stay. The note is
    // stored trimmed.
    EXPECT_EQ(amount->text(), "");
    auto rows = get_all_transactions();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].note.value_or(""), "rent");

    fill(*form, "Transfer", "15/03/2024", "2500", "Cash", "KPay");
    // Choosing Transfer disables the currency menu. The transfer toast then shows Ks, not the THB
    // still selected in that menu.
    EXPECT_FALSE(currency->isEnabled());
    EXPECT_EQ(find<QPushButton>("add_btn")->text(), "Move");
    form->on_add();
    EXPECT_EQ(toasts()->current_text(), "✓ Moved 2,500 Ks   Cash → KPay");

    // This relies on the newest row coming first in get_all_transactions.
    const auto tid = get_all_transactions().front().id;
    form->start_edit(tid);
    EXPECT_EQ(text_of("form_title"), QString("Edit transaction #%1").arg(tid));
    // Editing loads the stored amount back as plain digits, with no separator.
    EXPECT_EQ(amount->text(), "2500");
    EXPECT_FALSE(currency->isEnabled());
    amount->setText("12.5");
    form->on_add();
    EXPECT_EQ(toasts()->current_text(), QString("✓ Transfer #%1 updated").arg(tid));
    auto row = get_transaction_by_id(tid);
    // The update keeps the transfer's fixed category and the joined "from -> to" wallet text, and
    // it ends edit mode.
    EXPECT_EQ(row->category, "Wallet Transfer");
    EXPECT_EQ(row->wallet, "Cash -> KPay");
    EXPECT_DOUBLE_EQ(row->amount, 12.5);
    EXPECT_FALSE(form->editing_id().has_value());

    // rows was read before the transfer was added, so rows[0] is still the expense. Its update
    // gets the plain "Transaction" toast.
    const auto eid = rows[0].id;
    form->start_edit(eid);
    amount->setText("6000");
    form->on_add();
    EXPECT_EQ(toasts()->current_text(), QString("✓ Transaction #%1 updated").arg(eid));
    EXPECT_DOUBLE_EQ(get_transaction_by_id(eid)->amount, 6000);
}

// A category deleted after use still edits. It is appended after the current income categories so
// the menu can select it, and the ISO date shows as DD/MM/YYYY.
TEST_F(UiTest, EditingWithDeletedCategoryOrWallet) {
    auto *form = find<TransactionForm>("transaction_form");
    auto *category = find<QComboBox>("category_menu");
    const auto inc = add_transaction("2024-03-10", "Income", "Bonus", 100, std::nullopt, "Cash", "Ks");
    delete_category("Income", "Bonus");
    form->start_edit(inc);
    QStringList items;
    for (int i = 0; i < category->count(); ++i) items << category->itemText(i);
    EXPECT_EQ(items, QStringList({"Salary", "Other Income", "Bonus"}));
    EXPECT_EQ(category->currentText(), "Bonus");
    EXPECT_EQ(find<QLineEdit>("date_entry")->text(), "10/03/2024");
    // This returns the form to adding before the transfer part begins.
    form->cancel_edit();

    // A transfer whose wallet was deleted cannot be edited. start_edit shows a box quoting the
    // stored wallet text and opens no edit, so the button reads Move and cancel stays hidden.
    do_transfer("Cash", "WavePay", 300, std::nullopt, "2024-03-11");
    const auto tr_id = get_all_transactions().front().id;
    delete_wallet("WavePay");
    form->start_edit(tr_id);
    ASSERT_FALSE(boxes_->boxes.empty());
    EXPECT_EQ(boxes_->boxes.back().title, "Cannot edit transfer");
    EXPECT_TRUE(boxes_->boxes.back().text.contains("'Cash -> WavePay'"));
    EXPECT_FALSE(form->editing_id().has_value());
    EXPECT_EQ(find<QPushButton>("add_btn")->text(), "Move");
    EXPECT_TRUE(find<QPushButton>("cancel_btn")->isHidden());
}

TEST_F(UiTest, OnlyOneWalletRefusesEveryTransfer) {
    auto &w = window();
    for (const char *name : {"KPay", "AYAPay", "CBPay", "WavePay", "Banking"}) delete_wallet(name);
    // The wallets are deleted in the store directly, so the menus must be refreshed before the
    // to-menu shows the single remaining wallet.
    w.refresh_wallet_menus();
    auto *to = find<QComboBox>("to_wallet_menu");
    EXPECT_EQ(to->count(), 1);
    EXPECT_EQ(to->currentText(), "Cash");
    auto *form = find<TransactionForm>("transaction_form");
    // With one wallet, every transfer has equal wallets and is refused under the "Invalid amount"
    // title.
    fill(*form, "Transfer", "15/03/2024", "100", "Cash", "Cash");
    form->on_add();
    ASSERT_EQ(boxes_->boxes.size(), 1u);
    EXPECT_EQ(boxes_->boxes[0].title, "Invalid amount");
    EXPECT_EQ(boxes_->boxes[0].text, "From and To wallet must be different.");
}

// Ctrl+N from anywhere leaves an edit for a fresh entry with the amount
// focused, also after a rebuild (one shortcut per build, none left over).
TEST_F(UiTest, CtrlNStartsAFreshEntry) {
    // The row exists before the window is built. The second pass toggles the theme, which rebuilds
    // the widgets, so the form and the fields are looked up again on each pass.
    const auto id = add_transaction("2024-03-10", "Expense", "Food", 100, "lunch", "Cash", "Ks");
    auto &w = window();
    for (int build = 0; build < 2; ++build) {
        SCOPED_TRACE(build);
        if (build) {
            w.toggle_dark_mode();
            // pump processes the pending events so the rebuilt widgets exist before they are
            // found.
            pump();
        }
        auto *form = find<TransactionForm>("transaction_form");
        form->start_edit(id);
        ASSERT_EQ(find<QLineEdit>("note_entry")->text(), "lunch");
        QTest::keyClick(&w, Qt::Key_N, Qt::ControlModifier);
        pump();
        EXPECT_FALSE(form->editing_id().has_value());
        EXPECT_EQ(find<QLineEdit>("note_entry")->text(), "");
        // The date is reset to 15/03/2024, the same day the picker test finds marked as today.
        EXPECT_EQ(find<QLineEdit>("date_entry")->text(), "15/03/2024");
        EXPECT_TRUE(find<QLineEdit>("amount_entry")->hasFocus());
    }
}

// Checks the "invalid" property that drives the entry's border. The date entry refuses empty text
// and 31 February, and accepts 29 February 2024, a leap day. The filter entry accepts empty text
// and ISO dates, and refuses month 13.
TEST_F(UiTest, DateEntryBorderFollowsText) {
    window();
    auto *date = find<QLineEdit>("date_entry");
    struct Case {
        QLineEdit *entry;
        const char *text;
        bool invalid;
    };
    QLineEdit *filter_from = find<QLineEdit>("filter_from_entry");
    const Case cases[] = {{date, "31/02/2024", true},  {date, "29/02/2024", false},
                          {date, "", true},            {filter_from, "", false},
                          {filter_from, "2024-03-05", false},  {filter_from, "5/13/2024", true}};
    for (const auto &c : cases) {
        // Setting "x" first makes the case text always arrive as a change, so the property comes
        // from this text and not from an earlier case.
        c.entry->setText(QStringLiteral("x"));
        c.entry->setText(c.text);
        EXPECT_EQ(c.entry->property("invalid").toBool(), c.invalid) << c.entry->objectName().toStdString() << " "
                                                                     << c.text;
    }
}

TEST_F(UiTest, DatePickerMonthsTodayAndPicking) {
    auto *date = find<QLineEdit>("date_entry");
    // A day and month without leading zeros are still read, which opens the picker on March 2024.
    date->setText("5/3/2024");
    DatePicker::open(date, date);
    QWidget *p = DatePicker::current();
    ASSERT_NE(p, nullptr);
    auto title = [&] { return p->findChild<QLabel *>("picker_title")->text(); };
    EXPECT_EQ(title(), "March 2024");
    EXPECT_TRUE(p->findChild<QPushButton *>("picker_day_15")->property("today").toBool());
    EXPECT_FALSE(p->findChild<QPushButton *>("picker_day_14")->property("today").toBool());
    // Friday 1 March 2024 sits in the fifth column (Monday first).
    for (int i = 0; i < 12; ++i) QTest::mouseClick(p->findChild<QPushButton *>("picker_prev"), Qt::LeftButton);
    EXPECT_EQ(title(), "March 2023");
    // The today mark follows the full date, so the 15th of March 2023 is not marked.
    EXPECT_FALSE(p->findChild<QPushButton *>("picker_day_15")->property("today").toBool());
    QTest::mouseClick(p->findChild<QPushButton *>("picker_prev"), Qt::LeftButton);
    QTest::mouseClick(p->findChild<QPushButton *>("picker_prev"), Qt::LeftButton);
    QTest::mouseClick(p->findChild<QPushButton *>("picker_prev"), Qt::LeftButton);
    EXPECT_EQ(title(), "December 2022");
    QTest::mouseClick(p->findChild<QPushButton *>("picker_next"), Qt::LeftButton);
    EXPECT_EQ(title(), "January 2023");
    // A second picker replaces the first.
    date->setText("2024-03-05");
    // Opening again while a picker is open must replace it. The check is that the new one is a
    // different object and that only one top-level widget named date_picker is visible.
    DatePicker::open(date, date);
    pump();
    QWidget *p2 = DatePicker::current();
    ASSERT_NE(p2, nullptr);
    EXPECT_NE(p2, p);
    int visible = 0;
    for (auto *tl : QApplication::topLevelWidgets())
        if (tl->objectName() == "date_picker" && tl->isVisible()) ++visible;
    EXPECT_EQ(visible, 1);
    EXPECT_EQ(p2->findChild<QLabel *>("picker_title")->text(), "March 2024");
    // Picking a day writes the date zero-padded as DD/MM/YYYY and closes the picker, so current()
    // is null afterwards.
    QTest::mouseClick(p2->findChild<QPushButton *>("picker_day_7"), Qt::LeftButton);
    EXPECT_EQ(date->text(), "07/03/2024");
    EXPECT_EQ(DatePicker::current(), nullptr);
}

// Without a window: the form checks the entry and describes it, and writes
// nothing itself; the write, the toast and the way back to adding are its owner's.
TEST_F(UiTest, FormAloneHandsItsWritesOver) {
    // The form runs on a bare host with its own runner and recording toasts, with no main window.
    // Its categories come only from set_categories.
    QWidget host;
    TaskRunner runner(&host);
    RecordingToasts toasts;
    WindowContext ctx(&host, runner, toasts);
    TransactionForm form(ctx);
    form.set_wallets({"Cash", "KPay"});
    form.set_categories({"Salary"}, {"Food", "Rent"});
    std::vector<std::pair<std::function<void()>, QString>> asked;
    // write_requested carries the pending write and its toast text. The lambda stores both without
    // running them, so the ledger can be checked before and after each write.
    QObject::connect(&form, &TransactionForm::write_requested,
                     [&](const std::function<void()> &write, const QString &toast) { asked.emplace_back(write, toast); });
    auto *amount = child<QLineEdit>(form, "amount_entry");

    fill(form, "Expense", "15/03/2024", "5000");
    auto *category = child<QComboBox>(form, "category_menu");
    QStringList cats;
    for (int i = 0; i < category->count(); ++i) cats << category->itemText(i);
    EXPECT_EQ(cats, QStringList({"Food", "Rent"}));  // the lists handed over, not the store's
    fill(form, "Transfer", "15/03/2024", "2500", "Cash", "KPay");
    // The request writes nothing and shows no toast, and the amount keeps "2500" because clearing
    // it is left to the owner.
    form.on_add();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].second, "✓ Moved 2,500 Ks   Cash → KPay");
    EXPECT_TRUE(get_all_transactions().empty());
    EXPECT_TRUE(toasts.shown.isEmpty());
    EXPECT_EQ(amount->text(), "2500");
    // Calling the stored function performs the transfer, which appears as one row with the joined
    // wallet text.
    asked[0].first();
    const auto rows = get_all_transactions();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].wallet, "Cash -> KPay");

    // An edit stays open until the owner has written it.
    const auto id = rows[0].id;
    form.start_edit(id);
    amount->setText("300");
    // The request leaves the stored amount at 2500 and the edit still open. Only calling the
    // function writes 300, and the edit then has to be ended with cancel_edit.
    form.on_add();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].second, QString("✓ Transfer #%1 updated").arg(id));
    EXPECT_DOUBLE_EQ(get_transaction_by_id(id)->amount, 2500);
    EXPECT_EQ(form.editing_id(), id);
    asked[1].first();
    EXPECT_DOUBLE_EQ(get_transaction_by_id(id)->amount, 300);
    form.cancel_edit();
    EXPECT_FALSE(form.editing_id().has_value());

    // A refused entry: its box, and nothing asked.
    fill(form, "Income", "15/03/2024", "0");
    // A zero amount is refused through the fixture's message box, and no further write is
    // requested.
    form.on_add();
    EXPECT_EQ(asked.size(), 2u);
    ASSERT_EQ(boxes_->boxes.size(), 1u);
    EXPECT_EQ(boxes_->boxes[0].text, "Amount must be greater than 0.");
}
