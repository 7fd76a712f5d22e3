// The category and wallet managers and the budget limits window, opened from
// the main window as the user does, over a real ledger.
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "cloud/session.h"
#include "store/ledger.h"
#include "store/settings.h"
#include "tests/ui/ui_fixture.h"
#include "ui/main/filter_bar.h"
#include "ui/main/transaction_form.h"
#include "ui/windows/budget_limits.h"
#include "ui/windows/list_manager.h"

using namespace korvi;
using korvi::testing::UiTest;

namespace {

// The managers are opened through the main window's buttons, and the window they produced is read
// from windows().open(); it stays null when the button declines to open one.
class ManagerTest : public UiTest {
protected:
    ListManagerWindow *open_categories(const QString &type) {
        // The type menu is set first because the category manager opens for the form's current
        // type.
        find<QComboBox>("type_menu")->setCurrentText(type);
        click(find<QPushButton>("manage_categories_btn"));
        return window().windows().open().category_manager;
    }
    ListManagerWindow *open_wallets() {
        click(find<QPushButton>("manage_wallets_btn"));
        return window().windows().open().wallet_manager;
    }
    static std::vector<QFrame *> rows(QWidget *win) {
        // pump lets a re-render settle before reading; frames that are not visible are left out of
        // the result.
        pump();
        std::vector<QFrame *> out;
        for (auto *r : win->findChildren<QFrame *>("manager_row"))
            if (r->isVisible()) out.push_back(r);
        return out;
    }
    static QStringList row_texts(QWidget *win, const char *child) {
        QStringList out;
        for (auto *r : rows(win)) out << r->findChild<QLabel *>(child)->text();
        return out;
    }
    // Matches on the entry_name property, not the label, since wallet labels put an icon before
    // the name.
    static QFrame *row_named(QWidget *win, const QString &name) {
        for (auto *r : rows(win))
            if (r->property("entry_name").toString() == name) return r;
        return nullptr;
    }
    QStringList menu_items(const char *name) {
        QStringList out;
        auto *m = find<QComboBox>(name);
        for (int i = 0; i < m->count(); ++i) out << m->itemText(i);
        return out;
    }
    // Presses on `row`'s handle and lets go at the screen height `y`.
    static void drag(QFrame *row, int y) {
        auto *handle = row->findChild<QLabel *>("drag_handle");
        QTest::mousePress(handle, Qt::LeftButton, {}, handle->rect().center());
        // y is a global screen height; it is mapped into the handle's coordinates, 5 px right of
        // its left edge, so the release lands at that height whichever row sits there.
        const QPoint at = handle->mapFromGlobal(QPoint(handle->mapToGlobal(QPoint(0, 0)).x() + 5, y));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, at);
        pump();
    }
    // Global y of the row's vertical middle, the reference for every drop height in the drag
    // cases.
    static int mid(QFrame *row) { return row->mapToGlobal(QPoint(0, 0)).y() + row->height() / 2; }
};

}  // namespace

TEST_F(ManagerTest, CategoryManagerOpensOnlyForIncomeOrExpense) {
    // In Transfer mode no window opens and one box explains why.
    EXPECT_EQ(open_categories("Transfer"), nullptr);
    ASSERT_EQ(boxes_->boxes.size(), 1u);
    EXPECT_EQ(boxes_->boxes[0].title, "Transfer mode");
    EXPECT_EQ(boxes_->boxes[0].text, "Switch to Income or Expense to manage categories.");

    add_transaction("2024-03-01", "Expense", "Food", 100, std::nullopt, "Cash");
    add_transaction("2024-03-02", "Expense", "Food", 100, std::nullopt, "Cash");
    ListManagerWindow *win = open_categories("Expense");
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(win->windowTitle(), "Manage categories");
    EXPECT_EQ(win->shown_type(), "Expense");
    QStringList names;
    for (const auto &n : get_categories_for_type("Expense")) names << QString::fromStdString(n);
    EXPECT_EQ(row_texts(win, "row_name"), names);
    // used_label counts the transactions on the category: the two Food expenses give "2 used".
    EXPECT_EQ(row_named(win, "Food")->findChild<QLabel *>("used_label")->text(), "2 used");
    EXPECT_EQ(win->findChild<QLabel *>("cloud_reorder_note"), nullptr);  // local: no cloud note
    // The type switch changes what the manager shows, not the form.
    click(win->findChild<QPushButton *>("type_income_btn"));
    EXPECT_EQ(win->shown_type(), "Income");
    EXPECT_EQ(row_texts(win, "row_name").size(), qsizetype(get_categories_for_type("Income").size()));
    EXPECT_EQ(find<QComboBox>("type_menu")->currentText(), "Expense");
    // Wallets show their icon before the name.
    ListManagerWindow *wallets = open_wallets();
    ASSERT_NE(wallets, nullptr);
    EXPECT_EQ(row_texts(wallets, "row_name").front(), QString::fromUtf8("💵 Cash"));
}

TEST_F(ManagerTest, DraggingARowFollowsTheWorkedExample) {
    // Four custom categories are added, then every name longer than one character is deleted,
    // leaving exactly A, B, C and D.
    for (const char *n : {"A", "B", "C", "D"}) add_custom_category("Income", n);
    for (const auto &n : get_categories_for_type("Income"))
        if (n.size() > 1) delete_category("Income", n);
    ListManagerWindow *win = open_categories("Income");
    ASSERT_NE(win, nullptr);
    using V = std::vector<std::string>;
    struct Case { const char *what; const char *moved; std::function<int(ManagerTest &, QWidget *)> y; V order; };
    auto at = [](const char *name, int dy) {
        return [name, dy](ManagerTest &, QWidget *w) { return mid(row_named(w, name)) + dy; };
    };
    // Drops are measured from a target row's middle: 5 px below C's middle puts B after C, 5 px
    // below A's puts it back after A, 5 px above A's puts it first, 40 px below D's puts it last.
    // Small moves over itself, or the last row dropped below itself, change nothing.
    const Case cases[] = {
        {"between C and D", "B", at("C", 5), {"A", "C", "B", "D"}},
        {"between A and C", "B", at("A", 5), {"A", "B", "C", "D"}},
        {"onto itself", "B", at("B", 2), {"A", "B", "C", "D"}},
        {"below D", "B", at("D", 40), {"A", "C", "D", "B"}},
        {"above A", "B", at("A", -5), {"B", "A", "C", "D"}},
        {"the last below itself", "D", at("D", 60), {"A", "B", "C", "D"}},
    };
    for (const auto &c : cases) {
        // Each case starts from A, B, C, D re-rendered, so rows sit where the offsets expect.
        reorder_categories("Income", {"A", "B", "C", "D"});
        win->render_list();
        pump();
        drag(row_named(win, c.moved), c.y(*this, win));
        EXPECT_EQ(get_categories_for_type("Income"), c.order) << c.what;
        QStringList shown;
        for (const auto &n : c.order) shown << QString::fromStdString(n);
        EXPECT_EQ(row_texts(win, "row_name"), shown) << c.what;
    }
    // A release without a press, and a press on the count, move nothing.
    reorder_categories("Income", {"A", "B", "C", "D"});
    win->render_list();
    QFrame *b = row_named(win, "B");
    // A release with no press before it, and a press on used_label rather than the handle, both
    // leave the order as it was.
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(5, b->height() + 200));
    auto *count = row_named(win, "B")->findChild<QLabel *>("used_label");
    QTest::mousePress(count, Qt::LeftButton, {}, count->rect().center());
    QTest::mouseRelease(count, Qt::LeftButton, {}, QPoint(5, 400));
    pump();
    EXPECT_EQ(get_categories_for_type("Income"), (V{"A", "B", "C", "D"}));
}

TEST_F(ManagerTest, RefusalsShowUnderTheirTitlesAndKeepTheText) {
    ListManagerWindow *cats = open_categories("Expense");
    ASSERT_NE(cats, nullptr);
    auto *entry = cats->findChild<QLineEdit *>("new_name_entry");
    const auto before = get_categories_for_type("Expense");
    const QString long_name(300, QLatin1Char('x'));
    struct Case { QString typed; QString message; };
    // Names are trimmed before checks: blanks count as empty, " Food " clashes with Food, and 300
    // characters pass the 100 limit. Each refusal shows one "Cannot add" box, keeps the typed text
    // and leaves the store's list as it was.
    for (const auto &c : {Case{"", "Category name is empty"}, Case{"   ", "Category name is empty"},
                          Case{" Food ", "Category already exists"},
                          Case{long_name, "Category name is too long (at most 100 characters)"}}) {
        boxes_->boxes.clear();
        entry->setText(c.typed);
        click(cats->findChild<QPushButton *>("manager_add_btn"));
        ASSERT_EQ(boxes_->boxes.size(), 1u) << c.typed.toStdString();
        EXPECT_EQ(boxes_->boxes[0].title, "Cannot add");
        EXPECT_EQ(boxes_->boxes[0].text, c.message);
        EXPECT_EQ(entry->text(), c.typed);
        EXPECT_EQ(get_categories_for_type("Expense"), before);
    }
    // Another letter case is another name; emoji and Myanmar are names like any.
    for (const QString &name : {QStringLiteral("food"), QStringLiteral("🍜 ခေါက်ဆွဲ")}) {
        boxes_->boxes.clear();
        entry->setText(name);
        QTest::keyClick(entry, Qt::Key_Return);  // Enter is the button
        pump();
        EXPECT_TRUE(boxes_->boxes.empty());
        EXPECT_EQ(entry->text(), "");
        EXPECT_EQ(get_categories_for_type("Expense").back(), name.toStdString());
        EXPECT_EQ(row_texts(cats, "row_name").back(), name);
        // The form (same type) selects it; the filter menu offers it.
        EXPECT_EQ(find<QComboBox>("category_menu")->currentText(), name);
        EXPECT_TRUE(menu_items("filter_category_menu").contains(name));
    }

    ListManagerWindow *wallets = open_wallets();
    ASSERT_NE(wallets, nullptr);
    auto *wentry = wallets->findChild<QLineEdit *>("new_name_entry");
    // "->" is refused in wallet names because transfers show their wallets as "from -> to", as in
    // "Cash -> K Pay" below.
    for (const auto &c : {Case{" ", "Wallet name is empty"}, Case{"Cash->KPay", "Wallet name cannot contain '->' (used for transfers)"},
                          Case{"Cash", "Wallet already exists"}}) {
        boxes_->boxes.clear();
        wentry->setText(c.typed);
        click(wallets->findChild<QPushButton *>("manager_add_btn"));
        ASSERT_EQ(boxes_->boxes.size(), 1u);
        EXPECT_EQ(boxes_->boxes[0].title, "Cannot add");
        EXPECT_EQ(boxes_->boxes[0].text, c.message);
        EXPECT_EQ(wentry->text(), c.typed);
    }
    // A rename to a taken name is refused under its own title.
    boxes_->boxes.clear();
    // prompt_answer is what the rename prompt returns; the prompt itself is the first recorded
    // box, the refusal the second.
    boxes_->prompt_answer = "KPay";
    click(row_named(wallets, "Cash")->findChild<QPushButton *>("edit_btn"));
    ASSERT_EQ(boxes_->boxes.size(), 2u);
    EXPECT_EQ(boxes_->boxes[0].title, "Edit wallet");
    EXPECT_EQ(boxes_->boxes[0].text, "Rename \"Cash\" to:");
    EXPECT_EQ(boxes_->boxes[1].title, "Cannot rename");
    EXPECT_EQ(boxes_->boxes[1].text, "Wallet already exists");
}

TEST_F(ManagerTest, RenamesCarryIntoRowsTransfersBudgetsMenusAndTiles) {
    add_transaction("2024-03-10", "Expense", "Food", 5000, std::nullopt, "KPay");
    do_transfer("Cash", "KPay", 2000, std::nullopt, "2024-03-11");
    set_budget("Food", 90000);
    window().refresh_all();
    ListManagerWindow *cats = open_categories("Expense");
    ASSERT_NE(cats, nullptr);
    // Cancelling changes nothing; an emptied name is refused.
    boxes_->prompt_answer.reset();
    click(row_named(cats, "Food")->findChild<QPushButton *>("edit_btn"));
    boxes_->prompt_answer = "  ";
    click(row_named(cats, "Food")->findChild<QPushButton *>("edit_btn"));
    EXPECT_EQ(boxes_->boxes.back().text, "Category name is empty");
    EXPECT_EQ(count_category_usage("Expense", "Food"), 1);

    // " Meals " is trimmed, and the rename reaches the expense, the budget, both menus and the
    // table's stored rows.
    boxes_->prompt_answer = " Meals ";
    click(row_named(cats, "Food")->findChild<QPushButton *>("edit_btn"));
    EXPECT_EQ(count_category_usage("Expense", "Meals"), 1);
    EXPECT_EQ(get_budgets(), (std::vector<std::pair<std::string, double>>{{"Meals", 90000}}));
    EXPECT_NE(row_named(cats, "Meals"), nullptr);
    EXPECT_EQ(find<QComboBox>("category_menu")->currentText(), "Meals");
    EXPECT_TRUE(menu_items("filter_category_menu").contains("Meals"));
    EXPECT_FALSE(menu_items("filter_category_menu").contains("Food"));
    EXPECT_EQ(window().view().rows->all_rows().front().category, "Meals");  // the table's rows were read again

    // The list was filtered by the wallet about to be renamed: its menu falls
    // back to "All", and so does the filter.
    find<QComboBox>("filter_wallet_menu")->setCurrentText("KPay");
    find<FilterBar>("filter_bar")->apply_filter();
    ASSERT_EQ(window().view().filter.wallet, "KPay");
    ListManagerWindow *wallets = open_wallets();
    ASSERT_NE(wallets, nullptr);
    boxes_->prompt_answer = "K Pay";
    click(row_named(wallets, "KPay")->findChild<QPushButton *>("edit_btn"));
    EXPECT_EQ(toasts()->current_text(), "✓ Wallet renamed to K Pay");
    TxFilter transfers;
    transfers.type_filter = "Transfer";
    // The stored transfer now reads "Cash -> K Pay", so renames reach both sides of transfers.
    EXPECT_EQ(get_all_transactions(transfers).front().wallet, "Cash -> K Pay");
    EXPECT_TRUE(menu_items("wallet_menu").contains("K Pay"));
    EXPECT_TRUE(menu_items("filter_wallet_menu").contains("K Pay"));
    EXPECT_EQ(find<QComboBox>("filter_wallet_menu")->currentText(), "All");
    EXPECT_FALSE(window().view().filter.wallet.has_value());
    QStringList tiles;
    for (auto *l : find<QWidget>("dashboard")->findChildren<QLabel *>("wallet_name")) tiles << l->text();
    EXPECT_TRUE(tiles.contains(QString::fromUtf8("💳 K Pay"))) << tiles.join(", ").toStdString();
    // Renaming to its own name changes nothing and still says so.
    boxes_->prompt_answer = "K Pay";
    click(row_named(wallets, "K Pay")->findChild<QPushButton *>("edit_btn"));
    EXPECT_EQ(toasts()->current_text(), "✓ Wallet renamed to K Pay");
}

TEST_F(ManagerTest, DeleteQuestionsCarryTheUsageLinesOnlyWhenUsed) {
    // Three Food expenses on KPay plus a transfer from KPay give Food 3 uses and KPay 4;
    // "Shopping" has none, so its question has no usage lines.
    for (int i = 0; i < 3; ++i) add_transaction("2024-03-10", "Expense", "Food", 100, std::nullopt, "KPay");
    do_transfer("KPay", "Cash", 50, std::nullopt, "2024-03-10");
    ListManagerWindow *cats = open_categories("Expense");
    ASSERT_NE(cats, nullptr);
    struct Case { QWidget *win; QString name; QString title; QString text; };
    ListManagerWindow *wallets = open_wallets();
    ASSERT_NE(wallets, nullptr);
    const Case cases[] = {
        {cats, "Food", "Delete category",
         "Delete category \"Food\"?\n\nIt is used on 3 transaction(s).\nOld transactions keep this label in history,\n"
         "but it will disappear from the dropdown."},
        {cats, "Shopping", "Delete category", "Delete category \"Shopping\"?"},
        {wallets, "KPay", "Delete wallet",
         "Delete wallet \"KPay\"?\n\nIt is used on 4 transaction(s)/transfer(s).\nOld transactions keep this label in "
         "history,\nbut it will disappear from the dropdown."},
    };
    for (const auto &c : cases) {
        boxes_->boxes.clear();
        // The answer to the question is set before each click: "no" keeps the row, "yes" removes
        // it.
        boxes_->yes = false;
        ASSERT_NE(row_named(c.win, c.name), nullptr) << c.name.toStdString();
        click(row_named(c.win, c.name)->findChild<QPushButton *>("delete_btn"));
        ASSERT_EQ(boxes_->boxes.size(), 1u);
        EXPECT_EQ(boxes_->boxes[0].title, c.title);
        EXPECT_EQ(boxes_->boxes[0].text, c.text);
        EXPECT_NE(row_named(c.win, c.name), nullptr);  // "no" keeps it
        boxes_->yes = true;
        click(row_named(c.win, c.name)->findChild<QPushButton *>("delete_btn"));
        EXPECT_EQ(row_named(c.win, c.name), nullptr);
    }
    EXPECT_FALSE(menu_items("category_menu").contains("Food"));
    EXPECT_FALSE(menu_items("wallet_menu").contains("KPay"));
    // Deleting names takes them off the dropdowns, yet all four transactions stay.
    EXPECT_EQ(get_all_transactions().size(), 4u);  // history keeps its labels
    // The last entry of a list stays.
    for (const auto &n : get_wallets())
        if (n != "Cash") delete_wallet(n);
    wallets->render_list();
    boxes_->boxes.clear();
    click(row_named(wallets, "Cash")->findChild<QPushButton *>("delete_btn"));
    ASSERT_EQ(boxes_->boxes.size(), 2u);
    EXPECT_EQ(boxes_->boxes[1].title, "Cannot delete");
    EXPECT_EQ(boxes_->boxes[1].text, "Keep at least one wallet");
}

TEST_F(ManagerTest, CloudModeShowsTheNoteAndRowsThatCannotBeDragged) {
    auto &w = window();
    // A saved cloud session switches the manager into cloud mode; it is cleared at the end.
    save_cloud_session("me@example.com", "token", true);
    auto *win = new ListManagerWindow(w.context(), ListManagerWindow::Kind::Categories, "Expense", &w);
    win->setAttribute(Qt::WA_DeleteOnClose);
    win->show();
    // The window fetches its list through the runner, so the test waits until no task runs before
    // inspecting it.
    ASSERT_TRUE(wait_until([&] { return w.runner().running_tasks() == 0; }));  // its list fetch ends
    auto *note = win->findChild<QLabel *>("cloud_reorder_note");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), "Drag-to-reorder isn't available while synced to cloud (server has no reorder API yet).");
    EXPECT_EQ(note->property("tone").toString(), "gold_dark");
    // paint_list draws the given names and counts directly; in cloud mode rows get no handle and
    // no pointing-hand cursor, and a press-and-drag on one shows nothing.
    win->paint_list({"A", "B"}, {3, 0});
    ASSERT_EQ(rows(win).size(), 2u);
    EXPECT_EQ(win->findChild<QLabel *>("drag_handle"), nullptr);
    QFrame *a = rows(win).front();
    EXPECT_NE(a->cursor().shape(), Qt::PointingHandCursor);
    boxes_->boxes.clear();
    QTest::mousePress(a, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(a, Qt::LeftButton, {}, QPoint(5, 200));
    pump();
    EXPECT_TRUE(boxes_->boxes.empty());  // no row reacts
    // Called directly, apply_reorder still refuses, with a "Cloud sync" box repeating the note.
    win->apply_reorder(0, 2);
    ASSERT_EQ(boxes_->boxes.size(), 1u);
    EXPECT_EQ(boxes_->boxes[0].title, "Cloud sync");
    EXPECT_EQ(boxes_->boxes[0].text, note->text());
    win->close();
    clear_cloud_session();
}

TEST_F(UiTest, BudgetLimitsPrefillValidateAndFeedTheDashboard) {
    set_budget("Food", 1500.75);
    add_transaction("2024-03-10", "Expense", "Transport", 9000, std::nullopt, "Cash");
    window().refresh_all();
    click(find<QPushButton>("budget_btn"));
    BudgetLimitsWindow *win = window().windows().open().budget_limits;
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(win->windowTitle(), "Budget");
    // Each budget field is found by its category property; there is one per Expense category.
    auto field = [win](const QString &cat) -> QLineEdit * {
        for (auto *f : win->findChildren<QLineEdit *>("budget_entry"))
            if (f->property("category").toString() == cat) return f;
        return nullptr;
    };
    auto save = [&](const QString &cat, const QString &typed) {
        boxes_->boxes.clear();
        field(cat)->setText(typed);
        // Each field's save button sits in the same parent row, so the click saves that category
        // alone.
        click(field(cat)->parentWidget()->findChild<QPushButton *>("budget_save_btn"));
    };
    EXPECT_EQ(win->findChildren<QLineEdit *>("budget_entry").size(), qsizetype(get_categories_for_type("Expense").size()));
    ASSERT_NE(field("Food"), nullptr);
    // A stored 1500.75 prefills as "1500", whole part only.
    EXPECT_EQ(field("Food")->text(), "1500");
    EXPECT_EQ(field("Rent")->text(), "");
    EXPECT_EQ(field("Rent")->placeholderText(), "Limit (Ks)");

    // Separators, letters, 1e400 (past double's range), negatives, an empty field and Myanmar
    // digits with a comma are each refused with one box, keeping the typed text and the stored
    // 1500.75.
    for (const QString &bad : {QStringLiteral("2,000"), QStringLiteral("abc"), QStringLiteral("1e400"),
                              QStringLiteral("-5"), QStringLiteral(""), QStringLiteral("၂,၀၀၀")}) {
        save("Food", bad);
        ASSERT_EQ(boxes_->boxes.size(), 1u) << bad.toStdString();
        EXPECT_EQ(boxes_->boxes[0].title, "Invalid amount");
        EXPECT_EQ(boxes_->boxes[0].text, "Enter a valid budget limit.");
        EXPECT_EQ(field("Food")->text(), bad);
    }
    EXPECT_EQ(get_budgets(), (std::vector<std::pair<std::string, double>>{{"Food", 1500.75}}));

    save("Food", "၁၅၀၀");  // Myanmar digits read as 0-9
    EXPECT_EQ(get_budgets(), (std::vector<std::pair<std::string, double>>{{"Food", 1500}}));
    // Spaces around the number are ignored when it is read, while the field keeps them.
    save("Food", " 2000 ");
    EXPECT_EQ(get_budgets(), (std::vector<std::pair<std::string, double>>{{"Food", 2000}}));
    EXPECT_EQ(toasts()->current_text(), "✓ Budget for Food: 2,000 Ks");
    EXPECT_EQ(field("Food")->text(), " 2000 ");  // the field keeps what was typed
    // Over the limit at once: the dashboard's bar and the alert follow the save.
    save("Transport", "8000");
    ASSERT_EQ(boxes_->boxes.size(), 1u);
    EXPECT_EQ(boxes_->boxes[0].title, "Budget alert");
    auto bar_categories = [this] {
        QStringList out;
        for (auto *l : find<QWidget>("dashboard")->findChildren<QLabel *>("budget_category")) out << l->text();
        return out;
    };
    EXPECT_EQ(bar_categories(), (QStringList{"Food", "Transport"}));
    // "-0" is accepted as 0, unlike "-5", and a zero limit removes the category's bar.
    save("Transport", "-0");
    EXPECT_EQ(get_budgets().back(), (std::pair<std::string, double>{"Transport", 0}));
    EXPECT_EQ(toasts()->current_text(), "✓ Budget for Transport: 0 Ks");
    EXPECT_EQ(bar_categories(), (QStringList{"Food"}));  // 0 works as "no budget"
}
