// The debt ledger with its edit and settle windows, and the first-run tour,
// opened from the main window over a real ledger on a fixed day (15/03/2024).
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QApplication>
#include <QTest>

#include "store/clock.h"
#include "store/ledger.h"
#include "store/settings.h"
#include "tests/ui/ui_fixture.h"
#include "ui/main/date_picker.h"
#include "ui/windows/debt_edit.h"
#include "ui/windows/debt_ledger.h"
#include "ui/windows/debt_settle.h"
#include "ui/windows/onboarding_tour.h"
#include "ui/windows/pin.h"
#include "ui/windows/pin_lock.h"

using namespace korvi;
using korvi::testing::UiTest;

namespace {

// Adds helpers for opening the debt ledger, reading its visible rows and finding the edit and
// settle windows it opens.
class DebtTest : public UiTest {
protected:
    // Clicks the dashboard's debts button, then returns the ledger the window registry reports as
    // open. Returns null if no ledger opened, so each caller asserts on the result first.
    DebtLedgerWindow *open_ledger() {
        click(find<QPushButton>("debts_btn"));
        return window().windows().open().debt_ledger;
    }
    // Pumps events first so that rows rebuilt by the last action exist. Keeps only the frames
    // named debt_row that are visible, so a hidden row does not count as shown.
    static std::vector<QFrame *> rows(QWidget *win) {
        pump();
        std::vector<QFrame *> out;
        for (auto *r : win->findChildren<QFrame *>("debt_row"))
            if (r->isVisible()) out.push_back(r);
        return out;
    }
    // Matches the debt_id property, read as a 64-bit integer, among the visible rows. Returns null
    // when no shown row carries the id, which is how the tests check that a row is gone.
    static QFrame *row_of(QWidget *win, std::int64_t id) {
        for (auto *r : rows(win))
            if (r->property("debt_id").toLongLong() == id) return r;
        return nullptr;
    }
    static QString label(QWidget *row, const char *name) {
        auto *l = row ? row->findChild<QLabel *>(name) : nullptr;
        return l ? l->text() : QStringLiteral("<none>");
    }
    // setText emits textChanged just as typing does, so the windows' live checks and totals react
    // to these calls.
    static void set(QWidget *win, const char *entry, const QString &text) {
        win->findChild<QLineEdit *>(entry)->setText(text);
    }
    // Searches the stored debts by id. If the id is missing, it records a non-fatal failure and
    // returns a default record, so the test goes on.
    DebtRecord debt(std::int64_t id) {
        for (const auto &d : get_debts())
            if (d.id == id) return d;
        ADD_FAILURE() << "no debt " << id;
        return {};
    }
    // Pumps so that a window opened by the last click is shown, then returns the first visible
    // child of type W with this name. Returns null once the window has closed, which the tests use
    // to see that save or confirm succeeded.
    template <typename W>
    W *child_window(QWidget *ledger, const char *name) {
        pump();
        for (auto *w : ledger->findChildren<W *>(name))
            if (w->isVisible()) return w;
        return nullptr;
    }
};

}  // namespace

// Checks an empty ledger's empty-state labels in both sections, that a field caption focuses its
// entry, and that the due-date calendar and its validity flag work.
TEST_F(DebtTest, AnEmptyLedgerShowsBothSectionsAndTheCaptionsFocusTheirEntries) {
    DebtLedgerWindow *win = open_ledger();
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(win->windowTitle(), "Debt Ledger");
    EXPECT_EQ(win->findChildren<QLabel *>("no_debts").size(), 2);
    // The caption label is found as a sibling of the rate entry inside the entry's parent widget.
    auto *caption = win->findChild<QLineEdit *>("debt_rate_entry")->parentWidget()->findChild<QLabel *>("field_caption");
    ASSERT_NE(caption, nullptr);
    // The window is activated first because QApplication::focusWidget only reports focus inside
    // the active window.
    win->activateWindow();
    QTest::mouseClick(caption, Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), win->findChild<QLineEdit *>("debt_rate_entry"));
    // The due date's calendar belongs to this window and writes into its field.
    auto *due = win->findChild<QLineEdit *>("debt_due_entry");
    click(due->parentWidget()->findChild<QPushButton *>("date_picker_btn"));
    ASSERT_NE(DatePicker::current(), nullptr);
    // The popup's parent must be the ledger itself, not the main window it was opened from.
    EXPECT_EQ(DatePicker::current()->parentWidget(), win);
    // With the fixed day 15/03/2024, picking day 20 writes 20/03/2024 into the due field.
    click(DatePicker::current()->findChild<QPushButton *>("picker_day_20"));
    EXPECT_EQ(due->text(), "20/03/2024");
    EXPECT_FALSE(due->property("invalid").toBool());
    // Day 32 and month 13 both fail, so the field's "invalid" property is set.
    due->setText("32/13/2024");
    EXPECT_TRUE(due->property("invalid").toBool());
    due->setText("");
    EXPECT_FALSE(due->property("invalid").toBool());  // empty is allowed here
}

// A row's buttons have the room their captions need, in Myanmar too.
TEST_F(DebtTest, RowButtonsFitTheirCaptionsInBothLanguages) {
    // One 200,000 Ks debt, so the ledger has a row with buttons to measure.
    add_debt("Ko Aung", "owed_to_me", 200000, "Ks", std::nullopt, std::nullopt, 0.0, std::nullopt);
    for (const char *lang : {"en", "my"}) {
        // The language is toggled only when it differs, so each pass runs in the language it
        // names.
        if (window().language() != lang) window().toggle_language();
        DebtLedgerWindow *win = open_ledger();
        ASSERT_NE(win, nullptr);
        pump();
        // A button narrower than its size hint would cut off its caption.
        for (auto *b : rows(win).front()->findChildren<QPushButton *>())
            EXPECT_GE(b->width(), b->sizeHint().width()) << lang << " " << b->text().toStdString();
        // The ledger is closed after each pass, so the next pass opens a new one in the other
        // language.
        win->close();
        pump();
    }
}

// Checks that the add form reports only the first bad field, keeps what was typed, and stores
// nothing until the input is valid.
TEST_F(DebtTest, AddChecksRunInOrderAndBadInputChangesNothing) {
    DebtLedgerWindow *win = open_ledger();
    ASSERT_NE(win, nullptr);
    // The direction and currency are set once, before the cases. They stay set through every case
    // and the good add at the end.
    click(win->findChild<QPushButton *>("dir_owe_btn"));
    win->findChild<QComboBox *>("debt_currency_menu")->setCurrentText("USD");
    struct Case { QString person, amount, rate, due, start; QString title, text; };
    const QString bad_amount = "Invalid amount", bad_date = "Invalid date";
    // In each case, every field before the one under test is valid, so the message shows which
    // check runs first. The order is name, amount, rate, due date, start date, then the range and
    // length checks. Format failures are titled by their kind; range and length failures are
    // titled "Error". "5,000", "1e400" and an empty amount all count as not a number.
    const Case cases[] = {
        {"   ", "abc", "-1", "x", "x", "Error", "Enter the person's name."},
        {"Ko Aung", "5,000", "-1", "x", "x", bad_amount, "Amount must be a number."},
        {"Ko Aung", "abc", "", "", "", bad_amount, "Amount must be a number."},
        {"Ko Aung", "1e400", "", "", "", bad_amount, "Amount must be a number."},
        {"Ko Aung", "", "", "", "", bad_amount, "Amount must be a number."},
        {"Ko Aung", "5000", "-1", "x", "x", bad_amount, "Interest rate cannot be negative."},
        {"Ko Aung", "5000", "abc", "", "", bad_amount, "Interest rate cannot be negative."},
        {"Ko Aung", "5000", "2", "31/02/2024", "x", bad_date, "Use format DD/MM/YYYY."},
        {"Ko Aung", "5000", "2", "", "2024-13-01", bad_date, "Use format DD/MM/YYYY."},
        {"Ko Aung", "0", "", "", "", "Error", "Amount must be greater than 0"},
        {"Ko Aung", "-5", "", "", "", "Error", "Amount must be greater than 0"},
        {"Ko Aung", "-0", "", "", "", "Error", "Amount must be greater than 0"},
        {QString(300, QLatin1Char('P')), "5000", "", "", "", "Error", "Person name is too long (at most 100 characters)"},
    };
    for (const auto &c : cases) {
        // Clearing the recorded boxes lets each case require exactly one box.
        boxes_->boxes.clear();
        set(win, "debt_person_entry", c.person);
        set(win, "debt_amount_entry", c.amount);
        set(win, "debt_rate_entry", c.rate);
        set(win, "debt_due_entry", c.due);
        set(win, "debt_start_entry", c.start);
        click(win->findChild<QPushButton *>("debt_add_btn"));
        ASSERT_EQ(boxes_->boxes.size(), 1u) << c.amount.toStdString();
        EXPECT_EQ(boxes_->boxes[0].title, c.title) << c.amount.toStdString();
        EXPECT_EQ(boxes_->boxes[0].text, c.text) << c.amount.toStdString();
        // A failed add leaves the amount field exactly as typed.
        EXPECT_EQ(win->findChild<QLineEdit *>("debt_amount_entry")->text(), c.amount);  // kept as typed
    }
    // None of the bad cases created a debt.
    EXPECT_TRUE(get_debts().empty());

    // A good one: Myanmar name, no rate, start in the past; the form empties
    // but keeps the direction and the currency.
    boxes_->boxes.clear();
    set(win, "debt_person_entry", QStringLiteral("မောင်မောင် 🙂"));
    set(win, "debt_amount_entry", "100");
    set(win, "debt_rate_entry", "");
    set(win, "debt_due_entry", "01/05/2024");
    set(win, "debt_start_entry", "15/12/2023");
    set(win, "debt_note_entry", "  lunch  ");
    click(win->findChild<QPushButton *>("debt_add_btn"));
    EXPECT_TRUE(boxes_->boxes.empty());
    ASSERT_EQ(get_debts().size(), 1u);
    const DebtRecord d = get_debts().front();
    EXPECT_EQ(d.person, "မောင်မောင် 🙂");
    EXPECT_EQ(d.direction, "i_owe");
    EXPECT_EQ(d.currency, "USD");
    // The note is stored without its surrounding spaces.
    EXPECT_EQ(d.note, "lunch");
    // Dates are typed as DD/MM/YYYY but stored as YYYY-MM-DD.
    EXPECT_EQ(d.due_date, "2024-05-01");
    EXPECT_EQ(d.start_date, "2023-12-15");
    // An empty rate is stored as 0.
    EXPECT_EQ(d.interest_rate, 0);
    EXPECT_EQ(toasts()->current_text(), "✓ Debt added");
    for (const char *e : {"debt_person_entry", "debt_amount_entry", "debt_due_entry", "debt_rate_entry", "debt_note_entry"})
        EXPECT_EQ(win->findChild<QLineEdit *>(e)->text(), "") << e;
    // The start field is reset to today's date rather than emptied.
    EXPECT_EQ(win->findChild<QLineEdit *>("debt_start_entry")->text(), "15/03/2024");
    EXPECT_EQ(win->direction(), "i_owe");
    EXPECT_EQ(win->findChild<QComboBox *>("debt_currency_menu")->currentText(), "USD");
    QFrame *row = row_of(win, d.id);
    ASSERT_NE(row, nullptr);
    // An i_owe debt is placed in the owe section.
    EXPECT_EQ(row->parentWidget()->objectName(), "debt_section_owe");
    EXPECT_EQ(label(row, "debt_total"), "100 USD");
    // With a zero rate, the row has no breakdown label.
    EXPECT_EQ(label(row, "debt_breakdown"), "<none>");
    EXPECT_EQ(label(row, "debt_status_line"), "01/05/2024  ·  Unpaid");
    // The dashboard's debts card follows at once: 100 USD at 4,400.
    EXPECT_EQ(text_of("debt_owe_label"), "I owe: 440,000 Ks");
}

// Checks interest accrued to today in the row, the edit window's checks, that clearing dates
// clears them in the store, that untouched amounts round-trip, and that deletion asks first.
TEST_F(DebtTest, RowsShowInterestToTodayAndEditStandsForTheWholeState) {
    // From 15/12/2023 to 15/03/2024 is 3 months. 100,000 × 2.5% × 3 = 7,500 interest, for a total
    // of 107,500 Ks.
    const auto id = add_debt("Ma Hla", "owed_to_me", 100000.0, std::nullopt, std::string("2024-04-01"),
                             std::string("rent"), 2.5, std::string("2023-12-15"));
    const auto big = add_debt("Big", "owed_to_me", 1234567.0);
    DebtLedgerWindow *win = open_ledger();
    ASSERT_NE(win, nullptr);
    QFrame *row = row_of(win, id);
    EXPECT_EQ(label(row, "debt_total"), "107,500 Ks");
    EXPECT_EQ(label(row, "debt_breakdown"), "3 mo × 2.5%  =  7,500 Ks interest");

    click(row->findChild<QPushButton *>("debt_edit_btn"));
    auto *edit = child_window<DebtEditWindow>(win, "debt_edit_window");
    ASSERT_NE(edit, nullptr);
    // The edit form shows the stored amount without grouping separators.
    EXPECT_EQ(edit->findChild<QLineEdit *>("edit_amount_entry")->text(), "100000");
    EXPECT_EQ(edit->findChild<QLineEdit *>("edit_rate_entry")->text(), "2.5");
    EXPECT_EQ(edit->findChild<QLineEdit *>("edit_start_entry")->text(), "15/12/2023");
    EXPECT_EQ(edit->findChild<QLineEdit *>("edit_due_entry")->text(), "01/04/2024");
    // Parse failures are reported by the window under a format title. Values that parse but break
    // a rule, such as amount 0, rate -1 or a blank name, are refused under "Cannot update" with
    // that window's own wording.
    struct Case { const char *field; QString typed; QString title, text; };
    const Case cases[] = {
        {"edit_amount_entry", "5,000", "Invalid amount", "Amount must be a number."},
        {"edit_amount_entry", "0", "Cannot update", "Amount must be greater than 0"},
        {"edit_rate_entry", "abc", "Invalid amount", "Interest rate cannot be negative."},
        {"edit_rate_entry", "-1", "Cannot update", "Interest rate cannot be negative"},  // the store's, at edit
        {"edit_start_entry", "32/01/2024", "Invalid date", "Use format DD/MM/YYYY."},
        {"edit_due_entry", "soon", "Invalid date", "Use format DD/MM/YYYY."},
        {"edit_person_entry", "  ", "Cannot update", "Person name is empty"},
    };
    for (const auto &c : cases) {
        // The field's old value is kept and restored after each case, so exactly one field is bad
        // each time.
        const QString was = edit->findChild<QLineEdit *>(c.field)->text();
        boxes_->boxes.clear();
        set(edit, c.field, c.typed);
        click(edit->findChild<QPushButton *>("edit_save_btn"));
        ASSERT_EQ(boxes_->boxes.size(), 1u) << c.field;
        EXPECT_EQ(boxes_->boxes[0].title, c.title) << c.field;
        EXPECT_EQ(boxes_->boxes[0].text, c.text) << c.field;
        // A refused save leaves the edit window open.
        EXPECT_TRUE(edit->isVisible());
        set(edit, c.field, was);
    }
    // None of the refused saves reached the store.
    EXPECT_EQ(debt(id).amount, 100000);
    // Emptied dates and note clear; the rate stays and accrues nothing.
    set(edit, "edit_start_entry", "");
    set(edit, "edit_due_entry", "");
    set(edit, "edit_note_entry", "");
    set(edit, "edit_rate_entry", "2");
    click(edit->findChild<QPushButton *>("edit_save_btn"));
    // A successful save closes the edit window.
    EXPECT_EQ(child_window<DebtEditWindow>(win, "debt_edit_window"), nullptr);
    const DebtRecord d = debt(id);
    EXPECT_EQ(d.start_date, std::nullopt);
    EXPECT_EQ(d.due_date, std::nullopt);
    EXPECT_EQ(d.note, "");
    EXPECT_EQ(toasts()->current_text(), "✓ Debt updated");
    row = row_of(win, id);
    // With no start date, the total is back to the bare principal.
    EXPECT_EQ(label(row, "debt_total"), "100,000 Ks");
    EXPECT_EQ(label(row, "debt_breakdown"), "0 mo × 2%  =  0 Ks interest");
    // An emptied due date reads "No due date" in the status line.
    EXPECT_EQ(label(row, "debt_status_line"), "No due date  ·  Unpaid");

    // Saved untouched, an amount keeps every digit.
    click(row_of(win, big)->findChild<QPushButton *>("debt_edit_btn"));
    edit = child_window<DebtEditWindow>(win, "debt_edit_window");
    ASSERT_NE(edit, nullptr);
    // A debt added without a rate opens with "0" in the rate field.
    EXPECT_EQ(edit->findChild<QLineEdit *>("edit_rate_entry")->text(), "0");
    // Saving with nothing changed must turn the text back into exactly 1,234,567.
    click(edit->findChild<QPushButton *>("edit_save_btn"));
    EXPECT_EQ(debt(big).amount, 1234567);

    // Delete asks first.
    boxes_->boxes.clear();
    // The yes flag answers confirmation boxes; false declines, so the first click removes nothing.
    boxes_->yes = false;
    click(row_of(win, big)->findChild<QPushButton *>("debt_delete_btn"));
    ASSERT_EQ(boxes_->boxes.size(), 1u);
    EXPECT_EQ(boxes_->boxes[0].title, "Delete");
    EXPECT_EQ(boxes_->boxes[0].text, "Debt Ledger?");
    EXPECT_EQ(get_debts().size(), 2u);
    boxes_->yes = true;
    // The second click is confirmed and the debt is deleted.
    click(row_of(win, big)->findChild<QPushButton *>("debt_delete_btn"));
    EXPECT_EQ(get_debts().size(), 1u);
    EXPECT_EQ(row_of(win, big), nullptr);
    EXPECT_EQ(toasts()->current_text(), "Debt deleted");
}

// Checks that the settle window recomputes interest from the typed date by whole months, and that
// confirming records a repayment and marks the row paid.
TEST_F(DebtTest, SettleTotalsFollowTheTypedDateAcrossMonthEnds) {
    // The debt is 2% a month on 100,000, so each complete month adds 2,000.
    const auto id = add_debt("Ko Aung", "owed_to_me", 100000.0, std::nullopt, std::nullopt, std::nullopt, 2.0,
                             std::string("2024-01-31"));
    DebtLedgerWindow *win = open_ledger();
    ASSERT_NE(win, nullptr);
    click(row_of(win, id)->findChild<QPushButton *>("debt_settle_btn"));
    auto *settle = child_window<DebtSettleWindow>(win, "debt_settle_window");
    ASSERT_NE(settle, nullptr);
    // The wallet menu starts on Cash.
    EXPECT_EQ(settle->findChild<QComboBox *>("settle_wallet_menu")->currentText(), "Cash");
    struct Case { QString date; QString total; QString breakdown; };
    // From 31 January: no month is complete in February; one from 1 March, two from 31 March.
    for (const auto &c : {Case{"15/03/2024", "Total: 102,000 Ks", "Principal 100,000 + Interest 2,000"},
                          Case{"29/02/2024", "Total: 100,000 Ks", "Principal 100,000 + Interest 0"},
                          Case{"01/03/2024", "Total: 102,000 Ks", "Principal 100,000 + Interest 2,000"},
                          Case{"31/03/2024", "Total: 104,000 Ks", "Principal 100,000 + Interest 4,000"},
                          Case{"soon", "Total: 102,000 Ks", "Principal 100,000 + Interest 2,000"}}) {
        set(settle, "settle_date_entry", c.date);
        // An unreadable date such as "soon" is totalled as of today, 15/03/2024. That gives
        // 102,000 rather than keeping the 31/03 figure.
        EXPECT_EQ(label(settle, "settle_total"), c.total) << c.date.toStdString();
        EXPECT_EQ(label(settle, "settle_breakdown"), c.breakdown) << c.date.toStdString();
    }
    boxes_->boxes.clear();
    // Confirming with "soon" still in the date field is refused with an Invalid date box, and the
    // window stays open.
    click(settle->findChild<QPushButton *>("settle_confirm_btn"));
    ASSERT_EQ(boxes_->boxes.size(), 1u);
    EXPECT_EQ(boxes_->boxes[0].title, "Invalid date");
    EXPECT_TRUE(settle->isVisible());

    set(settle, "settle_date_entry", "31/03/2024");
    settle->findChild<QComboBox *>("settle_wallet_menu")->setCurrentText("KPay");
    // Two complete months to 31/03 make the repayment 104,000, taken from the chosen wallet.
    click(settle->findChild<QPushButton *>("settle_confirm_btn"));
    EXPECT_EQ(child_window<DebtSettleWindow>(win, "debt_settle_window"), nullptr);
    EXPECT_EQ(toasts()->current_text(), "✓ Debt settled");
    const auto tx = get_all_transactions();
    ASSERT_EQ(tx.size(), 1u);
    EXPECT_EQ(tx[0].category, "Debt Repayment");
    EXPECT_EQ(tx[0].amount, 104000);
    EXPECT_EQ(tx[0].wallet, "KPay");
    // The main window's view already holds the new transaction, so no manual refresh is needed.
    EXPECT_EQ(window().view().rows->live_count(), 1u);  // the main window read the new row
    // A paid row: no Settle, no breakdown, "Paid".
    QFrame *row = row_of(win, id);
    // A paid row loses its Settle button but keeps Edit.
    EXPECT_EQ(row->findChild<QPushButton *>("debt_settle_btn"), nullptr);
    EXPECT_EQ(label(row, "debt_breakdown"), "<none>");
    EXPECT_EQ(label(row, "debt_status_line"), "No due date  ·  Paid");
    // The "tone" property of "muted" marks the paid status line.
    EXPECT_EQ(row->findChild<QLabel *>("debt_status_line")->property("tone").toString(), "muted");
    EXPECT_NE(row->findChild<QPushButton *>("debt_edit_btn"), nullptr);
}

// ---- the first-run tour

namespace {

// Polls for up to ms milliseconds until the tour is registered and visible. Whatever is registered
// when polling stops is returned, so tests that expect no tour pass a shorter wait.
OnboardingTour *wait_for_tour(KorviWallet &w, int ms = 3000) {
    (void)QTest::qWaitFor([&] { return w.windows().open().onboarding && w.windows().open().onboarding->isVisible(); }, ms);
    return w.windows().open().onboarding;
}

}  // namespace

// Checks that the tour walks through three pages, that Get started marks it done and resets and
// focuses the entry form, and that it does not return.
TEST_F(UiTest, TourWalksThreePagesAndGetStartedFocusesAFreshForm) {
    // Clearing onboarding_done lets the tour appear.
    set_setting("onboarding_done", "");
    OnboardingTour *tour = wait_for_tour(window());
    ASSERT_NE(tour, nullptr);
    EXPECT_EQ(tour->windowTitle(), "Welcome");
    EXPECT_EQ(tour->findChild<QLabel *>("tour_title")->text(), "Welcome to Korvi Wallet");
    EXPECT_EQ(tour->findChild<QLabel *>("tour_progress")->text(), "Step 1 of 3");
    auto *forward = tour->findChild<QPushButton *>("tour_forward_btn");
    EXPECT_EQ(forward->text(), "Next");
    click(forward);
    EXPECT_EQ(tour->findChild<QLabel *>("tour_title")->text(), "Secure your app (optional)");
    click(forward);
    EXPECT_EQ(tour->findChild<QLabel *>("tour_progress")->text(), "Step 3 of 3");
    EXPECT_EQ(forward->text(), "Get started");
    // Text typed before Get started shows whether the form gets reset.
    find<QLineEdit>("amount_entry")->setText("123");
    click(forward);
    // Get started stores "1", which stops the tour at the next start.
    EXPECT_EQ(get_setting("onboarding_done").value_or(""), "1");
    EXPECT_FALSE(window().windows().open().onboarding);
    EXPECT_EQ(find<QLineEdit>("amount_entry")->text(), "");
    // The date field resets to the fixed today.
    EXPECT_EQ(find<QLineEdit>("date_entry")->text(), "15/03/2024");
    EXPECT_EQ(QApplication::focusWidget(), find<QLineEdit>("amount_entry"));
    // After reopening with the flag set, no tour appears within the shorter wait.
    reopen();
    EXPECT_EQ(wait_for_tour(window(), 1200), nullptr);
}

// Checks that the tour waits until the PIN is entered, that closing it by the title bar leaves it
// pending, and that Skip marks it done.
TEST_F(UiTest, TourWaitsBehindThePinAndOnlyTheTitleBarCloseBringsItBack) {
    set_setting("onboarding_done", "");
    // A stored PIN hash makes the next start open locked.
    set_setting("pin_hash", hash_pin("1234").toStdString());
    reopen();
    EXPECT_EQ(wait_for_tour(window(), 1200), nullptr);  // still locked
    auto *lock = window().lock_window();
    ASSERT_NE(lock, nullptr);
    lock->findChild<QLineEdit *>("pin_entry")->setText("1234");
    click(lock->findChild<QPushButton *>("pin_unlock_btn"));
    OnboardingTour *tour = wait_for_tour(window());
    ASSERT_NE(tour, nullptr);
    // A plain close does not set onboarding_done, so the tour comes back at the next start.
    tour->close();  // the title-bar button
    pump();
    EXPECT_EQ(get_setting("onboarding_done").value_or(""), "");

    // Clearing the hash lets the next start open unlocked.
    set_setting("pin_hash", "");
    reopen();
    tour = wait_for_tour(window());
    ASSERT_NE(tour, nullptr);
    // Skip stores "1" just as Get started does.
    click(tour->findChild<QPushButton *>("tour_skip_btn"));
    EXPECT_EQ(get_setting("onboarding_done").value_or(""), "1");
    reopen();
    EXPECT_EQ(wait_for_tour(window(), 1200), nullptr);
}
