// The main column at the smallest window and with long texts and huge
// figures: every control stays within reach; the wheel, Ctrl+F and the look
// of the column's pieces.
#include <QAbstractButton>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include "app/look.h"
#include "app/strings.h"
#include "app/theme.h"
#include "store/ledger.h"
#include "store/settings.h"
#include "tests/ui/ui_fixture.h"
#include "ui/main/date_picker.h"
#include "ui/main/fit_label.h"
#include "ui/main/transaction_form.h"
#include "ui/main/transaction_model.h"
#include "ui/main/transaction_table.h"

using namespace korvi;
using korvi::testing::UiTest;

namespace {

// Buttons, line edits and drop-downs count as controls; labels and containers do not.
bool is_control(QWidget *w) {
    return qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w);
}

// Every visible control of the column lies wholly inside each of its
// ancestors up to the column (no card or row clips it), and the column is no
// wider than what the scroll area can show. Returns the offenders.
QStringList unreachable_controls(KorviWallet &w) {
    // Each offender is described by name, text, rectangle and the ancestor that clips it, so a
    // failure prints what went wrong.
    QStringList out;
    QScrollArea *area = w.findChild<QScrollArea *>("scrollable");
    QWidget *content = area->widget();
    const auto *table = w.findChild<TransactionTable *>("tx_table");
    // The column can be seen across the viewport plus whatever the horizontal bar scrolls, for
    // example 700 + 60 = 760 px when the bar shows with maximum 60.
    const int reachable = area->viewport()->width() +
                          (area->horizontalScrollBar()->isVisible() ? area->horizontalScrollBar()->maximum() : 0);
    if (content->width() > reachable)
        out << QStringLiteral("column %1 wider than reachable %2").arg(content->width()).arg(reachable);
    for (QWidget *c : content->findChildren<QWidget *>()) {
        // Cells inside the transaction table are skipped, since the table scrolls them itself.
        if (!is_control(c) || !c->isVisibleTo(content) || table->isAncestorOf(c)) continue;
        for (QWidget *a = c->parentWidget(); a; a = a->parentWidget()) {
            // The control's rectangle in the coordinates of ancestor a, tested against a's own
            // rectangle.
            const QRect r(c->mapTo(a, QPoint(0, 0)), c->size());
            if (!a->rect().contains(r)) {
                out << QStringLiteral("%1 '%2' at %3,%4 %5x%6 outside %7 (%8x%9)")
                           .arg(c->objectName(), c->property("text").toString())
                           .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())
                           .arg(a->objectName()).arg(a->width()).arg(a->height());
                // One line per control, naming the first ancestor that clips it.
                break;
            }
            // The walk stops at the column; the scroll area above it is handled by the width check
            // earlier.
            if (a == content) break;
        }
    }
    return out;
}

// A wheel turn as the window system delivers it: to the widget under the
// pointer first, then to its parents while nobody takes it.
void wheel(QWidget *target, int dy) {
    // The wheel is aimed at the centre of the target.
    const QPointF local(target->width() / 2.0, target->height() / 2.0);
    // Only the angle delta is set: -120 is one notch towards the bottom of the page, with no pixel
    // delta and no inversion.
    QWheelEvent ev(local, target->mapToGlobal(local), QPoint(), QPoint(0, dy), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    // Marked spontaneous so that the event is handled like one from the window system, not like
    // one sent by code.
    QSpontaneKeyEvent::setSpontaneous(&ev);
    // Sent through the application's notify, which hands an ignored wheel on to the parents.
    QCoreApplication::instance()->notify(target, &ev);
}

// The same huge amount in three wallets, a budget and debts in both directions, so that every big
// figure of the column gets long.
void add_huge_figures() {
    // 15 nines is below 2^53, so the double holds the number exactly.
    const double huge = 999999999999999;
    add_transaction("2024-03-15", "Income", "Salary", huge, "Largest", "Cash");
    add_transaction("2024-03-15", "Expense", "Food", huge, "Largest", "KPay");
    add_transaction("2024-03-14", "Income", "Bonus", huge, "Largest", "WavePay");
    set_budget("Food", huge);
    add_debt("Ko Aung", "owed_to_me", huge);
    add_debt("Ma Hla", "i_owe", huge);
}

}  // namespace

// Each case resizes a reopened window in a given language and theme, optionally in edit mode, and
// collects the controls that cannot be reached.
TEST_F(UiTest, EveryControlIsReachableAtTheSmallestWindowAndInEditMode) {
    struct Case {
        int width, height;
        const char *lang, *dark;
        // A type names the first row of that type to edit; null keeps the form in add mode.
        const char *type;  // edit a row of this type; null: add mode
        bool huge;
    };
    // The smallest window, 760 x 560, in both languages and themes and in both edit kinds, with
    // 1100 x 900 as a check at the default size.
    const Case cases[] = {
        {760, 560, "en", "0", nullptr, false}, {760, 560, "my", "1", nullptr, false},
        {760, 560, "my", "0", "Income", true}, {760, 560, "en", "1", "Transfer", true},
        {1100, 900, "en", "0", "Income", false}, {1100, 900, "my", "0", "Transfer", true},
        {1100, 900, "en", "0", nullptr, true},
    };
    // An income and a transfer, so each edit case finds a row of its type.
    add_transaction("2024-03-15", "Income", "Salary", 1500000, "March salary", "Banking");
    do_transfer("Banking", "WavePay", 100000, std::nullopt, "2024-03-15");
    bool huge_added = false;
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2 %3 dark=%4 edit=%5 huge=%6")
                         .arg(c.width).arg(c.height).arg(c.lang, c.dark, c.type ? c.type : "-")
                         .arg(c.huge).toStdString());
        // The huge rows are added once and stay, so every case after the third sees them even
        // where huge is false.
        if (c.huge && !huge_added) {
            add_huge_figures();
            huge_added = true;
        }
        set_setting("app_lang", c.lang);
        set_setting("dark_mode", c.dark);
        // Reopening rebuilds the window with the language and theme just written to the settings.
        reopen();
        auto &w = window();
        w.resize(c.width, c.height);
        if (c.type) {
            auto *form = find<TransactionForm>("transaction_form");
            // Edits the first row of the wanted type, in the order get_all_transactions returns
            // them.
            for (const auto &row : get_all_transactions())
                if (row.type == c.type) {
                    form->start_edit(row.id);
                    break;
                }
            // The form must have entered edit mode, showing Cancel, before it is measured.
            ASSERT_TRUE(form->editing_id().has_value());
            ASSERT_TRUE(find<QPushButton>("cancel_btn")->isVisible());
        }
        pump();
        // Compared with an empty list so that a failure prints every offender.
        EXPECT_EQ(unreachable_controls(w), QStringList());
        // Sideways scrolling stays a last resort: at these sizes nothing needs it.
        EXPECT_LE(find<QScrollArea>("scrollable")->widget()->width(), find<QScrollArea>("scrollable")->viewport()->width());
        // The big figures shrink rather than clip, and never below half size.
        for (auto *l : find<QScrollArea>("scrollable")->widget()->findChildren<QLabel *>()) {
            // Only FitLabel figures can shrink; other labels are skipped.
            auto *fig = dynamic_cast<ui::FitLabel *>(l);
            if (!fig || !fig->isVisibleTo(&w)) continue;
            // For example, a 24 pt figure may be drawn as small as 12 pt but no smaller.
            EXPECT_GE(fig->drawn_point_size(), fig->font().pointSizeF() / 2) << fig->text().toStdString();
            // The label's font at the size it was actually drawn, for measuring the drawn text.
            const QFont drawn = [&] {
                QFont f = fig->font();
                f.setPointSizeF(fig->drawn_point_size());
                return f;
            }();
            // One pixel of slack allows for rounding in the text measurement.
            EXPECT_LE(QFontMetrics(drawn).horizontalAdvance(fig->text()), fig->contentsRect().width() + 1)
                << fig->text().toStdString();
        }
    }
    // Resets the theme, which the dark cases changed, back to light for the tests that follow.
    apply_theme(false);
}

TEST_F(UiTest, SectionsShareALineWhenThereIsRoom) {
    auto &w = window();
    w.resize(1100, 900);
    pump();
    // Top edge of a named widget in window coordinates, so widgets in different cards can be
    // compared.
    auto top = [&](const char *name) { return find<QWidget>(name)->mapTo(&w, QPoint(0, 0)).y(); };
    // Header buttons beside the title; four stat cards and six wallet tiles in one row each.
    EXPECT_LT(top("settings_btn"), top("header_subtitle"));
    // The four stat labels share one top edge, meaning one row.
    for (const char *name : {"today_expense_label", "today_balance_label", "month_income_label"})
        EXPECT_EQ(top(name), top("today_income_label")) << name;
    const auto tiles = find("wallet_tiles")->findChildren<QWidget *>("wallet_tile");
    // Tiles are compared by their own y, which works because they share the wallet_tiles
    // container.
    for (auto *t : tiles) EXPECT_EQ(t->y(), tiles.front()->y());
    // Every form column on one line; in edit mode Save and Cancel stay a pair.
    EXPECT_LT(top("add_btn"), top("date_entry") + find<QLineEdit>("date_entry")->height());
    add_transaction("2024-03-15", "Expense", "Food", 5000, std::nullopt, "Cash");
    w.refresh_all();
    // Editing the row just added makes Cancel appear beside Add.
    find<TransactionForm>("transaction_form")->start_edit(get_all_transactions().front().id);
    pump();
    // A 2 px tolerance allows for differences in alignment between the two buttons.
    EXPECT_NEAR(top("cancel_btn"), top("add_btn"), 2);

    // At the smallest window the same sections wrap onto more lines.
    w.resize(760, 560);
    pump();
    // At 760 x 560 Cancel drops below the date field instead.
    EXPECT_GT(top("cancel_btn"), top("date_entry"));
}

TEST_F(UiTest, WheelOverADropDownScrollsThePageUnlessItHasTheFocus) {
    auto &w = window();
    w.resize(760, 560);
    pump();
    QScrollBar *page = find<QScrollArea>("scrollable")->verticalScrollBar();
    for (QComboBox *menu : {find<QComboBox>("currency_menu"), find<QComboBox>("type_filter_menu")}) {
        SCOPED_TRACE(menu->objectName().toStdString());
        // The drop-down is brought into view while the amount field has focus, so the wheel
        // reaches an unfocused drop-down.
        find<QScrollArea>("scrollable")->ensureWidgetVisible(menu);
        find<QLineEdit>("amount_entry")->setFocus();
        pump();
        const QString value = menu->currentText();
        int at = page->value();
        // One notch down over the unfocused drop-down should scroll the page and leave the choice
        // and the focus alone.
        wheel(menu, -120);
        pump();
        EXPECT_EQ(menu->currentText(), value);
        EXPECT_FALSE(menu->hasFocus());
        EXPECT_GT(page->value(), at);

        // Once focused, the drop-down takes the wheel itself: its value changes and the page stays
        // where it was.
        menu->setFocus();
        find<QScrollArea>("scrollable")->ensureWidgetVisible(menu);
        pump();
        at = page->value();
        wheel(menu, -120);
        pump();
        EXPECT_NE(menu->currentText(), value);
        EXPECT_EQ(page->value(), at);
        // Puts the value back so the next drop-down and later tests start from the same state.
        menu->setCurrentText(value);
    }
}

TEST_F(UiTest, CtrlFBringsTheSearchFieldIntoView) {
    auto &w = window();
    w.resize(760, 560);
    pump();
    // Starts from the top of the page before the shortcut is pressed.
    find<QScrollArea>("scrollable")->verticalScrollBar()->setValue(0);
    pump();
    QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier);
    pump();
    auto *search = find<QLineEdit>("search_entry");
    EXPECT_TRUE(search->hasFocus());
    // The search field's rectangle in viewport coordinates must lie wholly inside the viewport,
    // that is, fully scrolled into view.
    const QRect r(search->mapTo(find<QScrollArea>("scrollable")->viewport(), QPoint(0, 0)), search->size());
    EXPECT_TRUE(find<QScrollArea>("scrollable")->viewport()->rect().contains(r));
}

TEST_F(UiTest, TableCaptionHeadingsTransferTitleAndRegularChips) {
    auto &w = window();
    for (int width : {760, 1100}) {
        w.resize(width, 900);
        pump();
        auto *cap = find<QLabel>("tx_caption");
        ASSERT_NE(cap, nullptr);
        EXPECT_TRUE(cap->isVisible());
        // At both widths the caption is wider than 100 px and tall enough for every line it wraps
        // into.
        EXPECT_GT(cap->width(), 100) << width;
        EXPECT_GE(cap->height(), cap->heightForWidth(cap->width())) << width;  // every line of it shows
    }
    const QAbstractItemModel *model = find<TransactionTable>("tx_table")->model();
    // Every column heading from Time to Note is given in a bold font.
    for (int col = COL_TIME; col <= COL_NOTE; ++col)
        EXPECT_TRUE(model->headerData(col, Qt::Horizontal, Qt::FontRole).value<QFont>().bold()) << col;

    auto *form_title = find<QLabel>("form_title");
    auto *type_menu = find<QComboBox>("type_menu");
    // The title colour is read from the palette role the label paints its text with.
    auto title_colour = [&] { return form_title->palette().color(form_title->foregroundRole()); };
    type_menu->setCurrentText("Transfer");
    // Transfer turns the form title purple; Income brings back the normal dark text.
    EXPECT_EQ(title_colour(), QColor(theme().PURPLE));
    type_menu->setCurrentText("Income");
    EXPECT_EQ(title_colour(), QColor(theme().TEXT_DARK));

    // The date-range chips use regular weight.
    for (const char *chip : {"this_week_chip", "this_month_chip", "last_month_chip"})
        EXPECT_FALSE(find<QPushButton>(chip)->font().bold()) << chip;
    auto *date = find<QLineEdit>("date_entry");
    // The picker is opened on the date field; in it day 15 is expected bold and day 14 not.
    DatePicker::open(date, date);
    pump();
    ASSERT_TRUE(DatePicker::current());
    auto *today = DatePicker::current()->findChild<QPushButton *>("picker_day_15");
    auto *other = DatePicker::current()->findChild<QPushButton *>("picker_day_14");
    EXPECT_TRUE(today->font().bold());
    EXPECT_FALSE(other->font().bold());
    // Closed so that no picker stays open into later tests.
    DatePicker::close_open();
}

TEST_F(UiTest, ToastUndoButtonFitsItsText) {
    // Burmese is set before the window is asked for, so the toast shows the Burmese Undo caption.
    set_setting("app_lang", "my");
    auto &w = window();
    // An undo callback, even an empty one, is what gives the toast its Undo button.
    w.show_toast("x", [] {});
    pump();
    QPushButton *undo = toasts()->current()->undo_button();
    EXPECT_EQ(undo->text(), ui_string("my", "undo"));
    EXPECT_GE(undo->width(), undo->sizeHint().width());
    // Beyond fitting its text, the button is at least 60 px wide.
    EXPECT_GE(undo->width(), 60);
}

// White text on the blue, green and purple buttons and the text of disabled
// gold buttons, in both themes.
TEST_F(UiTest, ButtonTextReachesAAContrast) {
    struct Case {
        const char *name;
        bool enabled;
    };
    // Twelve buttons, each expected to be enabled; enabled decides which palette group is read.
    const Case cases[] = {{"apply_filter_btn", true}, {"today_only_btn", true}, {"backup_btn", true},
                          {"restore_btn", true},      {"edit_selected_btn", true}, {"budget_btn", true},
                          {"debts_btn", true},        {"excel_export_btn", true}, {"pdf_export_btn", true},
                          {"rpt_stats_btn", true},    {"cloud_export_btn", true}, {"sign_in_btn", true}};
    for (const char *dark : {"0", "1"}) {
        // Each theme is written to the settings and the window reopened so that its palette is
        // rebuilt.
        set_setting("dark_mode", dark);
        reopen();
        for (const auto &c : cases) {
            auto *b = find<QPushButton>(c.name);
            ASSERT_NE(b, nullptr) << c.name;
            EXPECT_EQ(b->isEnabled(), c.enabled) << c.name;
            const auto group = c.enabled ? QPalette::Active : QPalette::Disabled;
            const QString text = b->palette().color(group, QPalette::ButtonText).name();
            const QString fill = b->palette().color(group, QPalette::Button).name();
            // 4.5:1 is the WCAG AA minimum contrast for normal-size text.
            EXPECT_GE(contrast_ratio(text, fill), 4.5) << c.name << " dark=" << dark << " " << text.toStdString()
                                                        << " on " << fill.toStdString();
        }
    }
    // Resets the theme to light after the dark pass.
    apply_theme(false);
}

TEST(Look, ScrollBarHandleStandsOutFromTheWindow) {
    for (const ThemeColors *c : {&LIGHT_THEME, &DARK_THEME}) {
        // 3:1 against the window background, the WCAG minimum for non-text elements, and the
        // colour must appear in the generated style sheet so it is actually used.
        EXPECT_GE(contrast_ratio(scroll_handle_color(*c), c->BG_MAIN), 3.0) << c->BG_MAIN.toStdString();
        EXPECT_TRUE(generate_style_sheet(*c).contains(scroll_handle_color(*c)));
    }
}

// What lies below the insight line and the transfer hint keeps its place when
// they appear: the form while the user saves, the filter while the type changes.
TEST_F(UiTest, FormAndFilterStayPutWhenTheInsightLineOrTheHintAppears) {
    auto &w = window();
    w.resize(1100, 900);
    pump();
    // Top edge relative to the scrolling column, so the check is not affected by scrolling.
    auto top = [&](const char *name) { return find<QWidget>(name)->mapTo(find<QScrollArea>("scrollable")->widget(), QPoint(0, 0)).y(); };
    for (int width : {1100, 760}) {
        w.resize(width, 900);
        pump();
        // With no transactions yet, the insight line does not exist.
        ASSERT_EQ(find<QLabel>("insight_top_label"), nullptr);
        // Positions of the form and filter cards before either line appears.
        const int form = top("form_card"), filter = top("filter_card");
        // Choosing Transfer shows the hint, and the filter card below it must not move.
        find<QComboBox>("type_menu")->setCurrentText("Transfer");
        pump();
        EXPECT_TRUE(find<QLabel>("transfer_hint")->isVisible());
        EXPECT_EQ(top("filter_card"), filter) << width;
        find<QComboBox>("type_menu")->setCurrentText("Expense");
        find<QLineEdit>("amount_entry")->setText("5000");
        // The month's first expense brings the top-category line in.
        find<TransactionForm>("transaction_form")->on_add();
        pump();
        ASSERT_NE(find<QLabel>("insight_top_label"), nullptr);
        // The insight line is now present, yet the form card is at the same height as before.
        EXPECT_EQ(top("form_card"), form) << width;
        // Removes the added row and refreshes, so the next width starts again without the insight
        // line that the first assert of the loop requires.
        delete_transaction(get_all_transactions().front().id);
        w.refresh_all();
        pump();
    }
}
