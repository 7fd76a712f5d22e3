// The transaction form: validation order, the four writes and their toasts,
// editing with missing categories and wallets, the date entry and picker.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/strings.h"
#include "store/clock.h"
#include "store/ledger.h"
#include "tests/ui/ui_fixture.h"

using namespace korvi;
using korvi::testing::UiTest;

namespace {

void fill(KorviWallet &w, const QString &type, const QString &date, const QString &amount,
          const QString &from = "Cash", const QString &to = "KPay") {
    w.type_menu->setCurrentText(type);
    w.date_entry->setText(date);
    w.amount_entry->setText(amount);
    w.wallet_menu->setCurrentText(from);
    if (type == "Transfer") w.to_wallet_menu->setCurrentText(to);
}

}  // namespace

TEST_F(UiTest, OnAddChecksInOrder) {
    struct Case {
        const char *type, *date, *amount, *from, *to;
        const char *error;  // nullptr: saved
    };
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
    };
    auto &w = window();
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.date + " " + c.amount);
        boxes_->boxes.clear();
        const auto before = get_all_transactions().size();
        fill(w, c.type, c.date, c.amount, c.from, c.to);
        w.on_add();
        if (c.error) {
            ASSERT_EQ(boxes_->boxes.size(), 1u);
            EXPECT_EQ(boxes_->boxes[0].text, c.error);
            EXPECT_EQ(get_all_transactions().size(), before);
            EXPECT_EQ(w.amount_entry->text(), c.amount);  // the form keeps what was typed
        } else {
            EXPECT_TRUE(boxes_->boxes.empty());
            EXPECT_EQ(get_all_transactions().size(), before + 1);
        }
    }
    // The ISO date is stored like its DD/MM/YYYY form.
    TxFilter f;
    f.date_from = f.date_to = "2024-03-05";
    EXPECT_EQ(get_all_transactions(f).size(), 1u);
}

TEST_F(UiTest, WritesShowTheirToastsAndKeepChoices) {
    auto &w = window();
    fill(w, "Expense", "15/03/2024", "5000");
    w.currency_menu->setCurrentText("THB");
    w.category_menu->setCurrentText("Rent");
    w.note_entry->setText("  rent  ");
    w.on_add();
    EXPECT_EQ(toasts()->current_text(), "✓ Expense saved  ·  5,000 THB");
    EXPECT_EQ(w.currency_menu->currentText(), "THB");
    EXPECT_EQ(w.category_menu->currentText(), "Rent");
    EXPECT_EQ(w.amount_entry->text(), "");
    auto rows = get_all_transactions();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].note.value_or(""), "rent");

    fill(w, "Transfer", "15/03/2024", "2500", "Cash", "KPay");
    EXPECT_FALSE(w.currency_menu->isEnabled());
    EXPECT_EQ(w.add_btn->text(), "Move");
    w.on_add();
    EXPECT_EQ(toasts()->current_text(), "✓ Moved 2,500 Ks   Cash → KPay");

    const auto tid = get_all_transactions().front().id;
    w.start_edit(tid);
    EXPECT_EQ(w.form_title->text(), QString("Edit transaction #%1").arg(tid));
    EXPECT_EQ(w.amount_entry->text(), "2500");
    EXPECT_FALSE(w.currency_menu->isEnabled());
    w.amount_entry->setText("12.5");
    w.on_add();
    EXPECT_EQ(toasts()->current_text(), QString("✓ Transfer #%1 updated").arg(tid));
    auto row = get_transaction_by_id(tid);
    EXPECT_EQ(row->category, "Wallet Transfer");
    EXPECT_EQ(row->wallet, "Cash -> KPay");
    EXPECT_DOUBLE_EQ(row->amount, 12.5);
    EXPECT_FALSE(w.editing_id.has_value());

    const auto eid = rows[0].id;
    w.start_edit(eid);
    w.amount_entry->setText("6000");
    w.on_add();
    EXPECT_EQ(toasts()->current_text(), QString("✓ Transaction #%1 updated").arg(eid));
    EXPECT_DOUBLE_EQ(get_transaction_by_id(eid)->amount, 6000);
}

TEST_F(UiTest, EditingWithDeletedCategoryOrWallet) {
    auto &w = window();
    const auto inc = add_transaction("2024-03-10", "Income", "Bonus", 100, std::nullopt, "Cash", "Ks");
    delete_category("Income", "Bonus");
    w.start_edit(inc);
    QStringList items;
    for (int i = 0; i < w.category_menu->count(); ++i) items << w.category_menu->itemText(i);
    EXPECT_EQ(items, QStringList({"Salary", "Other Income", "Bonus"}));
    EXPECT_EQ(w.category_menu->currentText(), "Bonus");
    EXPECT_EQ(w.date_entry->text(), "10/03/2024");
    w.cancel_edit();

    do_transfer("Cash", "WavePay", 300, std::nullopt, "2024-03-11");
    const auto tr_id = get_all_transactions().front().id;
    delete_wallet("WavePay");
    w.start_edit(tr_id);
    ASSERT_FALSE(boxes_->boxes.empty());
    EXPECT_EQ(boxes_->boxes.back().title, "Cannot edit transfer");
    EXPECT_TRUE(boxes_->boxes.back().text.contains("'Cash -> WavePay'"));
    EXPECT_FALSE(w.editing_id.has_value());
    EXPECT_EQ(w.add_btn->text(), "Move");
    EXPECT_TRUE(w.cancel_btn->isHidden());
}

TEST_F(UiTest, OnlyOneWalletRefusesEveryTransfer) {
    auto &w = window();
    for (const char *name : {"KPay", "AYAPay", "CBPay", "WavePay", "Banking"}) delete_wallet(name);
    w.refresh_wallet_menus();
    EXPECT_EQ(w.to_wallet_menu->count(), 1);
    EXPECT_EQ(w.to_wallet_menu->currentText(), "Cash");
    fill(w, "Transfer", "15/03/2024", "100", "Cash", "Cash");
    w.on_add();
    ASSERT_EQ(boxes_->boxes.size(), 1u);
    EXPECT_EQ(boxes_->boxes[0].title, "Invalid amount");
    EXPECT_EQ(boxes_->boxes[0].text, "From and To wallet must be different.");
}

TEST_F(UiTest, DateEntryBorderFollowsText) {
    auto &w = window();
    struct Case {
        QLineEdit *entry;
        const char *text;
        bool invalid;
    };
    const Case cases[] = {{w.date_entry, "31/02/2024", true},       {w.date_entry, "29/02/2024", false},
                          {w.date_entry, "", true},                 {w.filter_from_entry, "", false},
                          {w.filter_from_entry, "2024-03-05", false}, {w.filter_from_entry, "5/13/2024", true}};
    for (const auto &c : cases) {
        c.entry->setText(QStringLiteral("x"));
        c.entry->setText(c.text);
        EXPECT_EQ(c.entry->property("invalid").toBool(), c.invalid) << c.entry->objectName().toStdString() << " "
                                                                     << c.text;
    }
}

TEST_F(UiTest, DatePickerMonthsTodayAndPicking) {
    auto &w = window();
    w.date_entry->setText("5/3/2024");
    w.open_date_picker(w.date_entry, w.date_entry);
    QWidget *p = w._date_picker_win;
    ASSERT_NE(p, nullptr);
    auto title = [&] { return p->findChild<QLabel *>("picker_title")->text(); };
    EXPECT_EQ(title(), "March 2024");
    EXPECT_TRUE(p->findChild<QPushButton *>("picker_day_15")->property("today").toBool());
    EXPECT_FALSE(p->findChild<QPushButton *>("picker_day_14")->property("today").toBool());
    // Friday 1 March 2024 sits in the fifth column (Monday first).
    for (int i = 0; i < 12; ++i) QTest::mouseClick(p->findChild<QPushButton *>("picker_prev"), Qt::LeftButton);
    EXPECT_EQ(title(), "March 2023");
    EXPECT_FALSE(p->findChild<QPushButton *>("picker_day_15")->property("today").toBool());
    QTest::mouseClick(p->findChild<QPushButton *>("picker_prev"), Qt::LeftButton);
    QTest::mouseClick(p->findChild<QPushButton *>("picker_prev"), Qt::LeftButton);
    QTest::mouseClick(p->findChild<QPushButton *>("picker_prev"), Qt::LeftButton);
    EXPECT_EQ(title(), "December 2022");
    QTest::mouseClick(p->findChild<QPushButton *>("picker_next"), Qt::LeftButton);
    EXPECT_EQ(title(), "January 2023");
    // A second picker replaces the first.
    w.date_entry->setText("2024-03-05");
    w.open_date_picker(w.date_entry, w.date_entry);
    pump();
    QWidget *p2 = w._date_picker_win;
    ASSERT_NE(p2, nullptr);
    EXPECT_NE(p2, p);
    int visible = 0;
    for (auto *tl : QApplication::topLevelWidgets())
        if (tl->objectName() == "date_picker" && tl->isVisible()) ++visible;
    EXPECT_EQ(visible, 1);
    EXPECT_EQ(p2->findChild<QLabel *>("picker_title")->text(), "March 2024");
    QTest::mouseClick(p2->findChild<QPushButton *>("picker_day_7"), Qt::LeftButton);
    EXPECT_EQ(w.date_entry->text(), "07/03/2024");
    EXPECT_EQ(w._date_picker_win, nullptr);
}
